/*
 * Runs the engine without a window, on recorded audio and device output, simulated ads, a fixed
 * calendar day and a temporary folder of its own. Touch, mouse, key and text calls only change
 * pending state; step turns that state into the engine's InputState through buildInput, runs the
 * frame, then ages the fingers. Input therefore has to be set before the step that should see it,
 * and a press and release made between two frames are spread over two frames.
 */
#include "platform/hosts/headless/HeadlessHost.h"

#include "platform/services/DiskDataFolder.h"
#include "platform/services/NetRequestService.h"
#include "platform/services/NetSocketService.h"
#include "platform/services/PrefsFile.h"
#include "platform/services/SimulatedAdSdk.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <system_error>

namespace tess {

namespace {
// The process id and counter give each host its own folder; remove_all clears what an earlier
// process with the same id left behind. Errors land in ec and are ignored, so the path comes back
// even if it could not be created.
std::filesystem::path freshFolder() {
  static std::atomic<int> counter{0};
  const auto base = std::filesystem::temp_directory_path() /
                    ("tessarine-headless-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  std::filesystem::create_directories(base / "data", ec);
  return base;
}
}  // namespace

HeadlessHost::HeadlessHost() : folder_(freshFolder()) {
  auto audio = std::make_unique<RecordingAudioOutput>();
  // Taken before the move hands ownership to the engine; the pointer is valid only while the
  // engine keeps this output.
  audio_ = audio.get();
  engine_.setAudio(std::move(audio));
  auto device = std::make_unique<RecordingDevice>();
  device_ = device.get();
  engine_.setDevice(std::move(device));
  engine_.setDataFolder(std::make_unique<DiskDataFolder>(folder_ / "data"));
  engine_.setPrefs(std::make_unique<PrefsStore>(std::make_unique<PrefsFile>(folder_ / "prefs.txt"), &engine_.log()));
  engine_.clock().setMillisecond(0);
  // A fixed day, a Monday, so that whatever goes by the calendar is the same on every run.
  engine_.clock().setLocalNoon({2027, 1, 4});
  engine_.setAds(std::make_unique<SimulatedAdSdk>(engine_));
  engine_.setRequests(std::make_unique<NetRequestService>());
  engine_.setSockets(makeNetSocketService());
}

HeadlessHost::~HeadlessHost() {
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void HeadlessHost::setScreenSize(int width, int height) {
  engine_.screen().width = width;
  engine_.screen().height = height;
}

void HeadlessHost::touchDown(int id, Vec2 position) {
  for (auto& f : fingers_)
    if (f.id == id && !f.ended) {
      // A second down for a finger still on the screen only moves it, so one id never has two live
      // entries.
      f.position = position;
      return;
    }
  fingers_.push_back({id, position, position, true, false});
}

void HeadlessHost::touchMove(int id, Vec2 position) {
  for (auto& f : fingers_)
    if (f.id == id && !f.ended) f.position = position;
}

// A finger not yet reported gets liftPending instead of ended: the next frame shows Began, step
// then sets ended, and the frame after shows Ended.
void HeadlessHost::touchUp(int id) {
  for (auto& f : fingers_)
    if (f.id == id) (f.began ? f.liftPending : f.ended) = true;
}

void HeadlessHost::mouseMove(Vec2 position) { mousePosition_ = position; }
void HeadlessHost::mouseDown() {
  if (!mouseHeld_) mouseDownUnseen_ = true;
  mouseHeld_ = true;
  mouseUpPending_ = false;
}
void HeadlessHost::mouseUp() {
  if (mouseDownUnseen_)
    mouseUpPending_ = true;
  else
    mouseHeld_ = false;
}

void HeadlessHost::releaseKey(Key key) { keys_[static_cast<std::size_t>(key)] = true; }

void HeadlessHost::type(const std::string& text) { typed_ += text; }

void HeadlessHost::buildInput() {
  InputState& s = engine_.input().state();
  s.touchCount = 0;
  for (auto& f : fingers_) {
    if (s.touchCount >= InputState::kMaxTouches) break;
    Touch& t = s.touches[static_cast<std::size_t>(s.touchCount++)];
    t.id = f.id;
    t.position = f.position;
    // A new finger may have been moved before its first frame; that does not count as movement.
    t.deltaPosition = f.began ? Vec2{} : f.position - f.previous;
    t.phase = f.ended   ? TouchPhase::Ended
              : f.began ? TouchPhase::Began
                        : (t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved);
  }
  bool held = mouseHeld_;
  Vec2 mouse = mousePosition_;
  if (touchDrivesMouse_ && !fingers_.empty()) {
    const Finger& first = fingers_.front();
    mouse = first.position;
    held = !first.ended;
    // Kept so that the mouse stays where the finger was once it has gone.
    mousePosition_ = mouse;
  }
  s.mousePosition = mouse;
  s.mousePressed = held && !mouseWasHeld_;
  s.mouseReleased = !held && mouseWasHeld_;
  s.mouseHeld = held;
  mouseWasHeld_ = held;
  mouseDownUnseen_ = false;
  // The release waits until this frame has taken `held`: a click between frames gives mousePressed
  // now and mouseReleased in the next.
  if (mouseUpPending_) {
    mouseUpPending_ = false;
    mouseHeld_ = false;
  }
  s.keysReleased = keys_;
  keys_ = {};
  s.typed = std::move(typed_);
  typed_.clear();
}

void HeadlessHost::step(int count) {
  engine_.makeCurrent();
  for (int i = 0; i < count; ++i) {
    buildInput();
    engine_.frame(frameDuration_);
    // Fingers lifted in this frame are gone in the next; the others keep their place.
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.ended; }),
                   fingers_.end());
    for (auto& f : fingers_) {
      f.previous = f.position;
      // Has to read `began` before the next line clears it, or a quick tap would never end.
      if (f.began && f.liftPending) f.ended = true;
      f.began = false;
    }
  }
}

void HeadlessHost::restartPrefs() {
  engine_.setPrefs(std::make_unique<PrefsStore>(std::make_unique<PrefsFile>(folder_ / "prefs.txt"), &engine_.log()));
}

void HeadlessHost::quit() {
  engine_.quit();
  engine_.prefs().save();
}

}  // namespace tess
