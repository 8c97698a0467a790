#pragma once

#include <cstdint>
#include <string>

namespace tess {

/// A day of the calendar the player lives by: year, month (1..12) and day of the month (1..31). Days are
/// also counted as whole days since 1970-01-01 (negative before), which makes "the day after" and "how
/// many days between" plain arithmetic.
struct CivilDate {
  std::int32_t year = 1970;
  std::int32_t month = 1;
  std::int32_t day = 1;

  /// The date `_days` days after 1970-01-01, in the proleptic Gregorian calendar.
  static constexpr CivilDate fromDays(std::int64_t _days) {
    const std::int64_t z = _days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<std::int32_t>(y), static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
  }

  /// Days since 1970-01-01.
  constexpr std::int64_t days() const {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  /// 1 for Monday … 7 for Sunday.
  constexpr std::int32_t weekday() const {
    const std::int64_t d = days();
    // 1970-01-01 was a Thursday.
    const std::int64_t fromMonday = ((d + 3) % 7 + 7) % 7;
    return static_cast<std::int32_t>(fromMonday + 1);
  }

  /// Days in this date's month.
  constexpr std::int32_t daysInMonth() const {
    constexpr std::int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[(month - 1 + 12) % 12];
  }

  /// A real date: the month within 1..12 and the day within that month.
  constexpr bool valid() const { return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(); }

  /// "2027-01-05".
  std::string text() const {
    auto two = [](std::int32_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(year) + "-" + two(month) + "-" + two(day);
  }

  friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

}  // namespace tess
