#pragma once

#include <functional>

namespace tess {

/// The local wall clock as far as the game needs it: the millisecond part (0..999) of the current time.
class Clock {
 public:
  /// From the real clock unless a host or test has set a fixed value.
  int millisecond() const;
  void setMillisecond(int ms) { fixed_ = ms; }
  void useRealClock() { fixed_ = -1; }

 private:
  int fixed_ = -1;
};

}  // namespace tess
