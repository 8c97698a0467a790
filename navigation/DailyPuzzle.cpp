#include "navigation/DailyPuzzle.h"

#include <numeric>

namespace tess {

namespace {

/// A fixed mix of the day's number: the same on every device and in every build.
std::uint64_t mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

void DailyPuzzle::SidesOn(std::int32_t _weekday, std::int32_t& _long, std::int32_t& _short) {
  // 48, 70, 99, 130, 168, 221, 300 pieces.
  static constexpr std::int32_t sides[7][2] = {{8, 6}, {10, 7}, {11, 9}, {13, 10}, {14, 12}, {17, 13}, {20, 15}};
  const std::int32_t i = _weekday >= 1 && _weekday <= 7 ? _weekday - 1 : 0;
  _long = sides[i][0];
  _short = sides[i][1];
}

DailyPuzzle DailyPuzzle::Of(CivilDate _date, std::int32_t _pictureCount) {
  DailyPuzzle p;
  p.date = _date;
  const std::int64_t day = _date.days();
  const std::uint64_t h = mixed(static_cast<std::uint64_t>(day));
  const std::int64_t n = _pictureCount > 0 ? _pictureCount : 1;
  // The pictures go round in steps of seven: two days running, and the days of one week, never share one
  // while there are enough pictures; where the step and the count share a factor, one step at a time.
  const std::int64_t step = std::gcd(std::int64_t{7}, n) == 1 ? 7 : 1;
  p.picture = static_cast<std::int32_t>((((day * step) % n) + n) % n);
  SidesOn(_date.weekday(), p.longSide, p.shortSide);
  // Turned pieces on about one day in four, never on a Monday, the gentlest day.
  p.rotate = _date.weekday() != 1 && (h >> 40) % 4 == 0;
  p.seed = static_cast<std::int32_t>(h & 0x7FFFFFFFu);
  return p;
}

}  // namespace tess
