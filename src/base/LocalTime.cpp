#include "base/LocalTime.h"

#include "base/Sistema.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillet::base {
namespace {

std::tm localParts(std::chrono::system_clock::time_point instant) {
    return so::horaLocal(std::chrono::system_clock::to_time_t(instant));
}

} // namespace

std::string formatLocalTime(std::chrono::system_clock::time_point instant, const char* layout) {
    const std::tm tm = localParts(instant);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, layout, &tm);
    return std::string(text, n);
}

std::string formatRfc5322Time(std::chrono::system_clock::time_point instant) {
    // Not strftime's %a and %b: they follow the locale, and a message header does not.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = localParts(instant);
    const long offset = so::deslocamentoLocal(std::chrono::system_clock::to_time_t(instant)); // minutes east of UTC
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec == 60 ? 59 : tm.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

DateTime localDateTime(std::chrono::system_clock::time_point instant) {
    const std::tm tm = localParts(instant);
    return DateTime::fromParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                tm.tm_sec == 60 ? 59 : tm.tm_sec, 0})
        .value_or(DateTime());
}

} // namespace quillet::base
