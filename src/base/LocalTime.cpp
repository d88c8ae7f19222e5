#include "base/LocalTime.h"

#include <ctime>

namespace quillet::base {
namespace {

std::tm localParts(std::chrono::system_clock::time_point instant) {
    const std::time_t t = std::chrono::system_clock::to_time_t(instant);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

std::string formatLocalTime(std::chrono::system_clock::time_point instant, const char* layout) {
    const std::tm tm = localParts(instant);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, layout, &tm);
    return std::string(text, n);
}

DateTime localDateTime(std::chrono::system_clock::time_point instant) {
    const std::tm tm = localParts(instant);
    return DateTime::fromParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                tm.tm_sec == 60 ? 59 : tm.tm_sec, 0})
        .value_or(DateTime());
}

} // namespace quillet::base
