#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace tess::server {

/// How much one connection may send: buckets that fill at a steady rate up to a burst.
class RateCap {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr double kMessagesBurst = 200, kMessagesPerSecond = 100;
  static constexpr double kMovesBurst = 120, kMovesPerSecond = 60;
  static constexpr double kBytesBurst = 4 << 20, kBytesPerSecond = 1 << 20;

  /// False when this message is over the cap (a move or a turn counts against both message caps).
  bool take(std::size_t bytes, bool isMove, Clock::time_point now = Clock::now()) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    messages_ = std::min(kMessagesBurst, messages_ + seconds * kMessagesPerSecond) - 1;
    bytes_ = std::min(kBytesBurst, bytes_ + seconds * kBytesPerSecond) - static_cast<double>(bytes);
    moves_ = std::min(kMovesBurst, moves_ + seconds * kMovesPerSecond) - (isMove ? 1 : 0);
    return messages_ >= 0 && bytes_ >= 0 && moves_ >= 0;
  }

 private:
  double messages_ = kMessagesBurst, moves_ = kMovesBurst, bytes_ = kBytesBurst;
  Clock::time_point last_ = Clock::now();
};

}  // namespace tess::server
