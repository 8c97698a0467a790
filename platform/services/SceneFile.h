#pragma once

#include "platform/Engine.h"
#include "platform/services/ImageCodec.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tess {

/// Where scene files and their assets are found. The format is described in docs/scene-format.md.
struct SceneFileSettings {
  std::filesystem::path sceneRoot = ".";  ///< scene path "Scenes/Main/Menu" → sceneRoot/Scenes/Main/Menu.scene.json
  std::filesystem::path assetRoot = ".";  ///< asset paths in scene files are relative to this folder
  std::string extension = ".scene.json";  ///< added to scene paths that do not end in ".json"
  std::size_t maxFileBytes = 16u << 20;   ///< larger scene files are refused
  std::size_t maxValues = 250000;         ///< files with more values (objects, lists, numbers, strings) are refused
  DecodeLimits pictureLimits;             ///< for each texture a scene uses
  /// The memory that all the textures of one scene may take (4 bytes a pixel); a file that needs more is
  /// refused. Textures that name the same file with the same settings are decoded once and shared.
  std::size_t maxTextureBytes = 512u << 20;
};

/// Builds scenes from scene files. Component classes are found through the component registry by
/// the names they registered; the loader knows no game class. A file that cannot be used is refused
/// as a whole with an error "<file>:<line>: <what>, naming the offending name".
class SceneFileSource : public SceneSource {
 public:
  explicit SceneFileSource(SceneFileSettings settings = {});

  /// Makes a source for `settings` and hands it to the engine, which then loads scene paths from files.
  static SceneFileSource& addTo(Engine& engine, SceneFileSettings settings = {});

  bool canLoad(const std::string& path) const override;
  bool build(const std::string& path, Scene& scene, std::string& error) override;
  std::string refusal(const std::string& path) const override;

  /// Builds a scene from the text of a scene file; `fileName` only names it in errors.
  bool buildFromText(const std::string& text, const std::string& fileName, Scene& scene, std::string& error);

  /// The file that a scene path names, or nothing for an absolute path, one with "..", or one that a
  /// symbolic link takes outside the scene folder.
  std::optional<std::filesystem::path> fileFor(const std::string& path) const;

  const SceneFileSettings& settings() const { return settings_; }

 private:
  SceneFileSettings settings_;
};

/// Reads a build-list file: a JSON array of scene paths, in build-index order.
bool readBuildList(const std::filesystem::path& file, std::vector<std::string>& paths, std::string& error);
/// Reads a build-list file into the engine's build list; false, with the error logged, when it cannot.
bool loadBuildList(Engine& engine, const std::filesystem::path& file);

/// Writes a live scene as scene-file text that loads back to the same nodes, field values, references
/// and UI bindings. Fields equal to a new component's defaults are left out. What a file cannot name is
/// written as null: textures and sprites made while the game ran, references into other scenes; UI
/// listeners added by code are left out, and so are components of unregistered classes.
std::string saveSceneText(const Scene& scene);

}  // namespace tess
