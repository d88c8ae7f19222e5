#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet::base {

// A calendar date and time as documents hold it: the whole part counts days from 1899-12-30,
// the fraction is the time of day. Zero means "no date". Dates before 1899-12-30 are negative
// days with a positive time fraction (-1.25 is 1899-12-29 06:00). Years 1 to 9999.
class DateTime {
public:
    struct Parts {
        int year = 1899, month = 12, day = 30;
        int hour = 0, minute = 0, second = 0, millisecond = 0;
    };

    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_value(days) {}

    // std::nullopt for a date that does not exist (2015-02-29, month 13, year 0) or a time
    // beyond 23:59:59.999.
    [[nodiscard]] static std::optional<DateTime> fromParts(const Parts& p);
    [[nodiscard]] static std::optional<DateTime> fromDate(int year, int month, int day);
    [[nodiscard]] static std::optional<DateTime> fromTime(int hour, int minute, int second, int millisecond = 0);

    [[nodiscard]] constexpr double value() const { return m_value; }
    [[nodiscard]] constexpr bool isZero() const { return m_value == 0; }
    // The whole days only (time 00:00:00), and the time only (day 1899-12-30).
    [[nodiscard]] DateTime datePart() const;
    [[nodiscard]] DateTime timePart() const;
    // This date with the time of `time`, and this time on the date of `date`.
    [[nodiscard]] DateTime withTimeOf(DateTime time) const;
    [[nodiscard]] DateTime withDateOf(DateTime date) const;

    // Calendar parts, milliseconds rounded; std::nullopt outside years 1 to 9999 or for a value
    // that is not finite.
    [[nodiscard]] std::optional<Parts> decode() const;

    // "yyyy-mm-ddThh:nn:ss"; empty text when decode() fails.
    [[nodiscard]] std::string toIso() const;
    // Reads "yyyy-mm-dd", "yyyy-mm-ddThh:nn:ss" or "yyyy-mm-dd hh:nn:ss"; std::nullopt otherwise.
    [[nodiscard]] static std::optional<DateTime> parseIso(std::string_view text);

    friend constexpr bool operator==(DateTime, DateTime) = default;

private:
    double m_value = 0;
};

} // namespace quillet::base
