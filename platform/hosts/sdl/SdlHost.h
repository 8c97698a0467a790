#pragma once

#include "platform/Engine.h"
#include "platform/hosts/headless/InputScript.h"
#include "platform/hosts/sdl/PointerFeed.h"

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {
class NetRequestService;
}

namespace tess::sdl {

class SdlAudio;
class SdlRenderer;

struct SdlHostOptions {
  /// No window and no GPU: the software renderer draws into a surface; frames advance by
  /// `fixedFrameTime`; sound goes to a silent device.
  bool offscreen = false;
  int width = 1280;  ///< window (or surface) size in pixels
  int height = 720;
  std::string title = "Tessarine";
  /// Where prefs and the game's files live; empty: the per-user folder of the desktop game.
  std::filesystem::path dataRoot;
  bool sound = true;
  /// Seconds each frame advances; 0: the real time between displayed frames. Offscreen default: 1/60.
  float fixedFrameTime = 0;
  /// A frame that would look like the last one drawn is not drawn again; a window then waits for input
  /// (or a short while, for the game's clocks) instead of spinning, so an idle game costs next to nothing.
  bool drawOnlyChanges = true;
  /// The window opens at the size it had when the game last ended (kept in the prefs store), instead of
  /// `width` × `height`.
  bool rememberWindowSize = false;
  /// The play-together server (ws://HOST:PORT/together); empty: the one on this machine, or in the
  /// browser the page's own origin.
  std::string server;
};

/// The device host on SDL2: a resizable, high-DPI window with vsync (or an offscreen surface), the
/// engine's frame driven once per displayed frame, touch, mouse and keys fed in as the engine's input,
/// sound through the mixer, and the scene drawn at the frame's draw moment.
///
/// The loop body is `frame()`, one call per displayed frame, so that a browser's main loop can drive it.
class SdlHost {
 public:
  explicit SdlHost(SdlHostOptions options = {});
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  /// False when the window or renderer could not be made (the reason is in the log).
  bool ok() const { return renderer_ != nullptr; }
  Engine& engine() { return engine_; }
  Log& log() { return engine_.log(); }
  PointerFeed& pointers() { return pointers_; }
  SdlRenderer& renderer() { return *drawer_; }
  SdlAudio* audio() { return audio_; }
  const SdlHostOptions& options() const { return options_; }

  /// Plays `script` from the next frame on: its frame numbers count from there. A command applies just
  /// before its frame; a screenshot is taken once its frame is drawn; `end` stops before its frame; a
  /// `wait` holds the script's frames (the game runs on) until the state it names is reached, or gives up
  /// with an error after `kMaxWaitFrames`.
  void setScript(InputScript script);
  /// Whether the game is in a state that a script waits for and the host cannot tell by itself ("puzzle",
  /// "won"). The host tells "still", "paused" and "scene <path>"; without this, other waits go on at once.
  std::function<bool(const std::string& state)> scriptState;
  static constexpr int kMaxWaitFrames = 3600;
  /// Stops after this many frames (0: no limit).
  void setFrameLimit(int frames) { frameLimit_ = frames; }

  /// One displayed frame: device events → input → `Engine::frame` (drawing at its draw moment) →
  /// scripted screenshots → present. False once the application should end.
  bool frame();
  /// Runs frames until the application ends (the browser build hands `frame` to the page's loop).
  void run();
  /// The application ends: quit steps, then prefs saved. Runs once; the destructor calls it too.
  void shutdown();

  /// A file dropped on the window, and text pasted with Ctrl+V (a picture's path or address).
  std::function<void(const std::string&)> onFileDropped;
  std::function<void(const std::string&)> onTextPasted;

  /// Milliseconds the loop may rest before the next frame: 0 after a drawn frame (the display paces
  /// the loop), a little while when something may still move by itself (a glide, a download, a finger
  /// down), longer otherwise (the game's clocks still tick a few times a second). Input ends a rest.
  int restMs() const;

  int framesRun() const { return frameIndex_; }
  /// Frames actually drawn (the others looked like the frame before).
  int framesDrawn() const { return framesDrawn_; }
  /// Full screen on the desktop (F11 or Alt+Enter); the window keeps its size for when it comes back.
  void setFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }
  /// Prefs keys of the kept window size.
  static constexpr const char* kWindowWidthKey = "WindowWidth";
  static constexpr const char* kWindowHeightKey = "WindowHeight";
  /// The last drawn frame, read back from the renderer (bottom row first, like every texture).
  TexturePtr capture() const;
  bool saveScreenshot(const std::string& path) const;

 private:
  void pollEvents();
  void drawIfChanged();
  bool applyScript();  // false when the script ends before this frame
  bool waitOver(const InputCommand& wait);
  /// Offscreen, a picture on its way is awaited before the next frame: frames run far faster than the
  /// clock, and a screenshot of frame N must show what a player sees N frames in.
  void awaitRequests();
  Vec2 windowToPixels(float x, float y) const;

  SdlHostOptions options_;
  Engine engine_;
  PointerFeed pointers_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // offscreen target
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlRenderer> drawer_;
  SdlAudio* audio_ = nullptr;  // owned by the engine
  InputScript script_;
  bool hasScript_ = false;
  int scriptBase_ = 0;
  std::size_t nextCommand_ = 0;            ///< of the script frame's commands, the first not yet applied
  int waitedFrames_ = 0;                   ///< frames the current wait has held the script
  std::vector<std::string> pendingShots_;  ///< screenshots of the frame being stepped
  NetRequestService* net_ = nullptr;       ///< the picture requests, where the build has them
  int frameLimit_ = 0;
  int frameIndex_ = 0;
  bool running_ = true;
  bool shutDown_ = false;
  bool grabbed_ = false;
  bool sdlStarted_ = false;
  std::uint64_t lastCounter_ = 0;
  // Drawing only what changed.
  std::uint64_t drawnSignature_ = 0;
  bool mustDraw_ = true;  ///< the window was exposed or resized, or nothing is drawn yet
  bool drewLastFrame_ = true;
  bool drewOverlay_ = false;
  int framesDrawn_ = 0;
  bool fullScreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;  ///< the last size of the window when not full screen
};

/// Reads a PNG or JPEG file into a texture (bottom row first), named after the file; null, with a
/// warning, when it cannot be read.
TexturePtr loadPictureFile(const std::string& path, Log& log);

}  // namespace tess::sdl
