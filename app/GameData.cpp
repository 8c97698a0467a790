/*
 * Connects the engine to the scene files under one root and picks the first scene from the build
 * list.
 */
#include "app/GameData.h"

#include "platform/Engine.h"
#include "platform/services/SceneFile.h"

#include <algorithm>
#include <memory>

namespace tess::app {

bool GameData::open(Engine& engine, const std::filesystem::path& root) {
  SceneFileSettings settings;
  settings.sceneRoot = root;
  settings.assetRoot = root;
  engine.addSceneSource(std::make_unique<SceneFileSource>(settings));
  return loadBuildList(engine, root / "scenes" / "build-list.json");
}

std::string GameData::startScene(const Engine& engine) {
  const auto& list = engine.buildList();
  if (std::find(list.begin(), list.end(), kStartScene) != list.end()) return kStartScene;
  // Without the preferred scene, the first entry is taken; an empty list gives an empty string,
  // which callers must handle.
  return list.empty() ? std::string() : list.front();
}

}  // namespace tess::app
