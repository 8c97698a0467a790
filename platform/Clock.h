#pragma once

#include "core/CivilDate.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tess {

/// The local wall clock as far as the game needs it: the millisecond part (0..999) of the current time,
/// and the date of the device's own calendar (its clock and its time zone), by which the daily puzzle
/// goes. Hosts and tests may fix either part.
class Clock {
 public:
  /// From the real clock unless a host or test has set a fixed value.
  int millisecond() const;
  void setMillisecond(int ms) { fixed_ = ms; }
  void useRealClock() {
    fixed_ = -1;
    fixedSeconds_.reset();
    fixedOffset_.reset();
  }

  /// Seconds since 1970-01-01 00:00 UTC.
  std::int64_t unixSeconds() const;
  /// How far the device's time zone is ahead of UTC now, minutes (60 for UTC+1, −300 for UTC−5).
  std::int32_t utcOffsetMinutes() const;
  /// Today in the device's calendar: the clock's time moved by the time zone's offset.
  CivilDate today() const { return CivilDate::fromDays(localDay()); }
  /// Today as days since 1970-01-01 of the local calendar.
  std::int64_t localDay() const;

  void setUnixSeconds(std::int64_t seconds) { fixedSeconds_ = seconds; }
  void setUtcOffsetMinutes(std::int32_t minutes) { fixedOffset_ = minutes; }
  /// Sets the clock to noon of `_date` in a time zone `_offsetMinutes` ahead of UTC.
  void setLocalNoon(CivilDate _date, std::int32_t _offsetMinutes = 0) {
    fixedOffset_ = _offsetMinutes;
    fixedSeconds_ = _date.days() * 86400 + 12 * 3600 - static_cast<std::int64_t>(_offsetMinutes) * 60;
  }

 private:
  int fixed_ = -1;
  std::optional<std::int64_t> fixedSeconds_;
  std::optional<std::int32_t> fixedOffset_;
};

}  // namespace tess
