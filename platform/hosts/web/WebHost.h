#pragma once

#include "core/RectF.h"
#include "platform/hosts/sdl/SdlHost.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tess::web {

/// The browser host: the SDL host as the browser's SDL serves it, plus what a page needs besides.
///
/// - The data folder lives on the browser's IndexedDB (mounted and read by the page before the game
///   starts); it is written back whenever the prefs file changed, and when the page is hidden, since a
///   page gets no shutdown.
/// - The UI is laid out in points: the browser's SDL gives the window in CSS pixels and the drawable in
///   device pixels, so the SDL host's UI scale is the device's pixel ratio.
/// - An idle game costs next to nothing: a frame that drew nothing lets the page's loop rest (a timer
///   instead of every display frame) until the game may change by itself or the page sees input.
/// - The page tells the game when it is hidden and when the player picked a photo from the device.
class WebHost {
 public:
  /// `dataRoot` is the folder the page mounted on IndexedDB (the SDL host's data root).
  WebHost(sdl::SdlHost& host, std::filesystem::path dataRoot);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  /// Hands the frames to the page's animation loop; returns at once (the page keeps the game alive).
  void run();
  /// One displayed frame of the SDL host, then the page's own steps. False once the game has ended.
  bool frame();

  /// Input came (a touch, a key, a resize): a resting loop runs its next frame at the next display frame.
  void wake();
  /// The browser's back gesture (history back): the game's back key, one screen back.
  void back();
  /// The page heard the browser go online or offline, or found which files it keeps for offline play
  /// (addresses relative to the page).
  std::function<void(bool online, std::vector<std::string> kept)> onConnection;
  /// Whether a puzzle is in play (the page keeps the screen awake then); unset: never.
  std::function<bool()> puzzleInPlay;
  /// Runs after each frame, for the page's own additions to what the game shows.
  std::function<void()> afterFrame;
  /// The page is hidden or going away: the game is told, the progress saved and written back.
  void pageHidden();
  /// A photo the player picked on the device, written by the page into the file system at `path`.
  void photoPicked(const std::string& path);
  std::function<void(const std::string&)> onPhotoPicked;
  /// Where the page's "Pick a photo" button goes this frame, in the game's screen pixels (origin
  /// bottom-left; the button is centred on it), or nothing to hide it. Unset: the button is hidden.
  std::function<std::optional<RectF>()> photoButtonPlace;
  /// The photo the player picked is the chooser's picture (the page then shows it small beside the button).
  std::function<bool()> photoInUse;

  /// The host that runs the frame, while a page runs one (null before and after).
  static WebHost* current();
  sdl::SdlHost& sdl() { return host_; }

 private:
  void storeDataFolderIfChanged();
  void storeDataFolder();
  void placePhotoButton();
  void pace();
  void tellState();

  sdl::SdlHost& host_;
  std::filesystem::path dataRoot_;
  std::int64_t prefsStamp_ = 0;
  std::optional<RectF> photoPlace_;
  bool photoInUse_ = false;
  bool photoPlaced_ = false;  // the page has been told where the button is (or that it is hidden)
  std::string toldScene_;     // the scene and the puzzle-in-play state the page last heard of
  int toldPlaying_ = -1;
  int restMs_ = 0;  // how long the page's loop rests between frames (0: every display frame)
};

}  // namespace tess::web
