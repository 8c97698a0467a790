#pragma once

#include <filesystem>
#include <string>

namespace tess {
class Engine;
}

namespace tess::app {

/// The game's scenes in its data tree: scene files and assets under one root, the build list in
/// scenes/build-list.json.
class GameData {
 public:
  /// The scene the game opens when the build list holds it; otherwise it opens build index 0. The level
  /// N scene stands at build index N, so the splash cannot be the first entry.
  static constexpr const char* kStartScene = "scenes/Splash";
  /// The chooser that makes a puzzle of any picture.
  static constexpr const char* kMakeYourOwnScene = "scenes/MakeYourOwn";

  /// Lets `engine` load the scene files under `root` and reads its build list; false, with the reason
  /// in the log, when the build list cannot be read.
  static bool open(Engine& engine, const std::filesystem::path& root);

  /// The path of the scene to start with, or empty when the build list is empty. `splashShown`: the host
  /// already showed the splash picture while the game loaded (a browser page does), so the game starts
  /// at the scene after the splash.
  static std::string startScene(const Engine& engine, bool splashShown = false);
};

}  // namespace tess::app
