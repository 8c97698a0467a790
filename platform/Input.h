#pragma once

#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string>

namespace tess {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;          ///< stays with the finger while it is down
  Vec2 position;       ///< screen pixels, origin bottom-left, y up
  Vec2 deltaPosition;  ///< movement since the previous frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

/// Keys the game reads. A device's Back button is reported as Escape.
enum class Key : std::uint8_t { Escape, Space, Enter, F1, F2, F3, Backspace, Count };

/// What the host reports for one frame. The engine fills `pointerOverUI` from the live UI.
struct InputState {
  static constexpr int kMaxTouches = 10;
  std::array<Touch, kMaxTouches> touches{};
  int touchCount = 0;
  Vec2 mousePosition;
  bool mouseHeld = false;      ///< primary button held this frame
  bool mousePressed = false;   ///< went down this frame
  bool mouseReleased = false;  ///< went up this frame
  std::array<bool, static_cast<int>(Key::Count)> keysReleased{};
  /// The first touch stands for a mouse rather than a finger (the host emulates it from the button).
  bool pointerIsMouse = false;
  float wheel = 0;         ///< mouse wheel steps this frame (hosts may turn them into a pinch)
  std::string typed;       ///< text typed on a keyboard this frame (UTF-8), for the few screens that take text
  bool shiftHeld = false;  ///< a Shift key is held (a keyboard's; a phone has none)
};

/// The per-frame input snapshot the game reads; hosts push into `state()` before each frame.
class Input {
 public:
  InputState& state() { return state_; }
  const InputState& state() const { return state_; }

  int touchCount() const { return state_.touchCount; }
  const Touch& touch(int i) const { return state_.touches[static_cast<std::size_t>(i)]; }
  Vec2 mousePosition() const { return state_.mousePosition; }
  bool mouseHeld() const { return state_.mouseHeld; }
  bool mousePressed() const { return state_.mousePressed; }
  bool mouseReleased() const { return state_.mouseReleased; }
  bool keyReleased(Key k) const { return state_.keysReleased[static_cast<std::size_t>(k)]; }
  bool shiftHeld() const { return state_.shiftHeld; }

  /// Whether the pointer (first touch, else the mouse) is over a UI element that takes pointer input.
  bool isPointerOverUI() const { return pointerOverUI_; }
  void setPointerOverUI(bool over) { pointerOverUI_ = over; }

  /// The player has a mouse (a desktop window) rather than fingers only; the host says so, and the game
  /// may speak of the mouse's wheel and buttons.
  bool mouseAvailable() const { return mouseAvailable_; }
  void setMouseAvailable(bool available) { mouseAvailable_ = available; }

  /// Cursor confinement to the window; the game asks, the device host carries it out.
  bool cursorConfined() const { return cursorConfined_; }
  void setCursorConfined(bool confined) { cursorConfined_ = confined; }

 private:
  InputState state_;
  bool pointerOverUI_ = false;
  bool cursorConfined_ = false;
  bool mouseAvailable_ = false;
};

}  // namespace tess
