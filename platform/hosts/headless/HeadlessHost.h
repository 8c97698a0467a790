#pragma once

#include "platform/Engine.h"

#include <filesystem>
#include <string>

namespace tess {

/// Drives the engine deterministically with no window: a test sets the screen size, the frame time,
/// the clock's millisecond, touches, mouse and keys for the coming frame, then steps frames.
/// Audio, ads (a simulated network) and debug drawing are recorded; downloads are real (file://, http://).
/// Prefs and the data folder live in a fresh temporary folder.
class HeadlessHost {
 public:
  HeadlessHost();
  ~HeadlessHost();

  Engine& engine() { return engine_; }
  Scene& scene() { return engine_.scene(); }
  Log& log() { return engine_.log(); }
  RecordingAudioOutput& audio() { return *audio_; }
  /// The shares and vibrations the game asked for.
  RecordingDevice& device() { return *device_; }
  const std::filesystem::path& folder() const { return folder_; }

  void setScreenSize(int width, int height);
  void setFrameDuration(float seconds) { frameDuration_ = seconds; }
  float frameDuration() const { return frameDuration_; }
  void setMillisecond(int ms) { engine_.clock().setMillisecond(ms); }

  // Fingers, in screen pixels (origin bottom-left). Phases and per-frame movement are derived:
  // a finger put down in this frame is Began, one moved is Moved, one lifted is reported Ended for one
  // frame and then removed; one put down and lifted before a frame is still seen down for a frame, then
  // lifted (a quick tap). By default the first finger also drives the mouse (position and primary
  // button), as on a phone.
  void touchDown(int id, Vec2 position);
  void touchMove(int id, Vec2 position);
  void touchUp(int id);
  void setTouchDrivesMouse(bool on) { touchDrivesMouse_ = on; }

  // The mouse alone (no touch hardware): position and primary button. A click between two frames is
  // seen held for a frame, then released.
  void mouseMove(Vec2 position);
  void mouseDown();
  void mouseUp();

  void releaseKey(Key key);
  /// Text typed on a keyboard, seen in the next frame.
  void type(const std::string& text);

  /// Runs `count` frames of `frameDuration` each.
  void step(int count = 1);
  /// Steps until `condition` holds or `maxFrames` have run; true when it held.
  template <class F>
  bool stepUntil(F condition, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      step();
    }
    return condition();
  }

  /// Reloads prefs from disk as a fresh start of the application would (after `quit` saved them).
  void restartPrefs();
  /// The application quits: quit steps, then the store is written to disk.
  void quit();

 private:
  struct Finger {
    int id;
    Vec2 position;
    Vec2 previous;
    bool began;
    bool ended;
    bool liftPending = false;  ///< lifted before it was first reported
  };
  void buildInput();

  std::filesystem::path folder_;
  Engine engine_;
  RecordingAudioOutput* audio_ = nullptr;
  RecordingDevice* device_ = nullptr;
  float frameDuration_ = 1.0f / 60.0f;
  std::vector<Finger> fingers_;
  bool touchDrivesMouse_ = true;
  Vec2 mousePosition_;
  bool mouseHeld_ = false, mouseWasHeld_ = false;
  bool mouseDownUnseen_ = false, mouseUpPending_ = false;  // a click between two frames
  std::array<bool, static_cast<int>(Key::Count)> keys_{};
  std::string typed_;
};

}  // namespace tess
