#include "base/DateTime.h"

#include <cmath>
#include <cstdio>

namespace quillet::base {
namespace {

constexpr long long kMsPerDay = 86'400'000;

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, so the leap day falls at
    // the end of the counted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within a year that starts on 1 March. The 153-based term gives the days before each
    // month: April is index 1, and (153 + 2) / 5 is 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil. Day 0 becomes 719468, which is era 4, year 369 of it and day 306 from
// March, so the last step moves 1969 on to 1970-01-01.
void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Equals -25569. Subtracting it turns a 1970-based day number into a DateTime day; adding it goes
// back.
const long long kEpoch = daysFromCivil(1899, 12, 30);

bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, since it indexes the table.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `n` digits, so signs and blanks fail. `out` is written only on success.
bool digitsAt(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Joins a whole day count and a time fraction the way negative dates store them.
double join(double days, double fraction) {
    return days < 0 ? days - fraction : days + fraction;
}

} // namespace

std::optional<DateTime> DateTime::fromDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }
    return DateTime(
        static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch));
}

std::optional<DateTime> DateTime::fromTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        return std::nullopt;
    }
    // At most 86,399,999, so the fraction stays below one day.
    const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return DateTime(static_cast<double>(ms) / kMsPerDay);
}

std::optional<DateTime> DateTime::fromParts(const Parts& p) {
    const auto date = fromDate(p.year, p.month, p.day);
    const auto time = fromTime(p.hour, p.minute, p.second, p.millisecond);
    if (!date || !time) return std::nullopt;
    // For 1899-12-29 06:00 the parts are -1 and 0.25, and join gives -1.25 rather than -0.75.
    return DateTime(join(date->value(), time->value()));
}

DateTime DateTime::datePart() const {
    return DateTime(std::trunc(m_value));
}

DateTime DateTime::timePart() const {
    return DateTime(std::fabs(m_value - std::trunc(m_value)));
}

DateTime DateTime::withTimeOf(DateTime time) const {
    return DateTime(join(std::trunc(m_value), time.timePart().value()));
}

DateTime DateTime::withDateOf(DateTime date) const {
    return DateTime(join(std::trunc(date.value()), timePart().value()));
}

std::optional<DateTime::Parts> DateTime::decode() const {
    // The coarse bound keeps the cast to an integer in range. It reaches past year 9999, so the
    // exact year test follows the conversion.
    if (!std::isfinite(m_value) || std::fabs(m_value) > 3'000'000) return std::nullopt;
    auto days = static_cast<long long>(std::trunc(m_value));
    // The fraction is taken as a magnitude because negative days also store a positive time.
    // Rounding recovers milliseconds that a double holds inexactly.
    long long ms = std::llround(std::fabs(m_value - std::trunc(m_value)) * kMsPerDay);
    if (ms >= kMsPerDay) ms = kMsPerDay - 1; // a fraction a hair below one day stays on its day
    Parts p;
    civilFromDays(days + kEpoch, p.year, p.month, p.day);
    if (p.year < 1 || p.year > 9999) return std::nullopt;
    p.hour = static_cast<int>(ms / 3'600'000);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

std::string DateTime::toIso() const {
    const auto p = decode();
    // Milliseconds are cut, not rounded: 10:00:59.999 is written as 10:00:59.
    if (!p) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p->year, p->month, p->day, p->hour, p->minute,
                  p->second);
    return buf;
}

std::optional<DateTime> DateTime::parseIso(std::string_view text) {
    Parts p;
    if (!digitsAt(text, 0, 4, p.year) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2, p.month) ||
        text[7] != '-' || !digitsAt(text, 8, 2, p.day)) {
        return std::nullopt;
    }
    if (text.size() != 10) {
        if (text.size() != 19 || (text[10] != 'T' && text[10] != ' ') || !digitsAt(text, 11, 2, p.hour) ||
            text[13] != ':' || !digitsAt(text, 14, 2, p.minute) || text[16] != ':' ||
            !digitsAt(text, 17, 2, p.second)) {
            return std::nullopt;
        }
    }
    return fromParts(p);
}

} // namespace quillet::base
