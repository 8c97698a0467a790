#pragma once

#include "core/Vec2.h"
#include "platform/Input.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tess::sdl {

/// Turns pointer events (fingers, mouse buttons, wheel) and key releases into the engine's per-frame
/// input. Positions are drawable pixels with the origin at the bottom-left.
///
/// - A finger put down is reported Began in the next frame, then Moved or Stationary, and Ended for one
///   frame after it is lifted (a finger put down and lifted between two frames is still seen once).
/// - The first finger still down drives the mouse position and the primary button, as on a phone: the
///   button is held until the last finger lifts, so lifting the fingers of a pinch in either order is
///   one release; a held left button is a finger of its own (touch 0 when no other finger is down), so
///   the game is fully playable with a mouse.
/// - Desktop stand-ins for a second finger: holding the right button pins a finger where it went down
///   (or where the left button already holds one) and adds a second finger that circles it as the mouse
///   turns around that point (a two-finger twist); each wheel step spreads (up) or closes (down) two
///   fingers around the mouse over two frames (a pinch).
class PointerFeed {
 public:
  static constexpr float kTwistRadius = 150;    ///< pixels from the pivot to the circling finger
  static constexpr float kTwistDeadZone = 8;    ///< pixels the mouse must leave the pivot before it steers
  static constexpr float kPinchHalfSpan = 150;  ///< pixels from the mouse to each pinching finger
  static constexpr float kPinchStep = 15;       ///< pixels each finger travels per wheel step

  // Device fingers: `key` is the device's finger id; the engine's id is the lowest one free.
  void fingerDown(std::int64_t key, Vec2 position);
  void fingerMove(std::int64_t key, Vec2 position);
  void fingerUp(std::int64_t key);
  // Scripted fingers keep the id the script gives them.
  void scriptDown(int id, Vec2 position);
  void scriptMove(int id, Vec2 position);
  void scriptUp(int id);

  void mouseMove(Vec2 position);
  void leftButton(bool down);
  void rightButton(bool down);
  void wheel(float steps);
  void releaseKey(Key key);
  void type(const char* text);

  /// Fills `out` for the coming frame and advances the phases (Began → Moved/Stationary, Ended → gone).
  void buildFrame(InputState& out);

  int fingerCount() const { return static_cast<int>(fingers_.size()); }
  bool twisting() const { return twist_; }
  bool pinching() const { return pinchStage_ != PinchStage::Idle; }

 private:
  enum class Kind { Device, Script, Mouse, Twist, Pinch };
  enum class PinchStage { Idle, Placed, Spread, Lifted };
  struct Finger {
    Kind kind;
    std::int64_t key;
    int id;
    Vec2 position;
    Vec2 previous;
    bool began = true;         ///< not reported yet
    bool liftPending = false;  ///< lifted before it was first reported
    bool ended = false;        ///< reported Ended in the coming frame, then removed
  };

  Finger* find(Kind kind, std::int64_t key);
  int freeId() const;
  void add(Kind kind, std::int64_t key, int id, Vec2 position);
  void lift(Finger& f);
  void steerTwist();
  void advancePinch();

  std::vector<Finger> fingers_;
  Vec2 mouse_;
  bool leftHeld_ = false;
  bool mouseWasHeld_ = false;
  bool twist_ = false;
  bool twistOwnsMouseFinger_ = false;
  Vec2 twistPivot_;
  bool twistHasReference_ = false;
  float twistReference_ = 0;  ///< radians: the mouse's direction from the pivot when it started steering
  float wheelPending_ = 0;
  float pinchAmount_ = 0;
  PinchStage pinchStage_ = PinchStage::Idle;
  std::array<bool, static_cast<int>(Key::Count)> keys_{};
  std::string typed_;
};

}  // namespace tess::sdl
