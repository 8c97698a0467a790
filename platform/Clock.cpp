/*
 * Returns the fixed value modulo 1000 when one is set (1234 gives 234), else the system clock's
 * milliseconds.
 */
#include "platform/Clock.h"

#include <chrono>

namespace tess {

int Clock::millisecond() const {
  if (fixed_ >= 0) return fixed_ % 1000;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

}  // namespace tess
