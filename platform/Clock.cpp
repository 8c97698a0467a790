#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace tess {

int Clock::millisecond() const {
  if (fixed_ >= 0) return fixed_ % 1000;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

std::int64_t Clock::unixSeconds() const {
  if (fixedSeconds_) return *fixedSeconds_;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::int32_t Clock::utcOffsetMinutes() const {
  if (fixedOffset_) return *fixedOffset_;
  const std::time_t now = static_cast<std::time_t>(unixSeconds());
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  // Whatever the zone's rules say at this moment, summer time included.
  return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

std::int64_t Clock::localDay() const {
  const std::int64_t local = unixSeconds() + static_cast<std::int64_t>(utcOffsetMinutes()) * 60;
  // Whole days, rounded down, so that the small hours before 1970 still fall on the day before.
  return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

}  // namespace tess
