#pragma once

#include <cstdint>

namespace tess {

/// Game time: scaled seconds since start; frame time: the last frame's duration × the time scale.
/// A time scale of 0 stops game time and makes the frame time 0, but frames still run.
class Time {
 public:
  float gameTime() const { return gameTime_; }
  float frameTime() const { return frameTime_; }
  float unscaledFrameTime() const { return unscaledFrameTime_; }
  float realTime() const { return realTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  std::uint64_t frameCount() const { return frameCount_; }

  /// Called by the engine at the start of every frame.
  void advance(float unscaledSeconds) {
    unscaledFrameTime_ = unscaledSeconds;
    frameTime_ = unscaledSeconds * timeScale_;
    gameTime_ += frameTime_;
    realTime_ += unscaledSeconds;
    ++frameCount_;
  }

 private:
  float gameTime_ = 0;
  float frameTime_ = 0;
  float unscaledFrameTime_ = 0;
  float realTime_ = 0;
  float timeScale_ = 1;
  std::uint64_t frameCount_ = 0;
};

}  // namespace tess
