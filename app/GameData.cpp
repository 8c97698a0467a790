#include "app/GameData.h"

#include "platform/Engine.h"
#include "platform/services/SceneFile.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace tess::app {

bool GameData::open(Engine& engine, const std::filesystem::path& root) {
  SceneFileSettings settings;
  settings.sceneRoot = root;
  settings.assetRoot = root;
  engine.addSceneSource(std::make_unique<SceneFileSource>(settings));
  return loadBuildList(engine, root / "scenes" / "build-list.json");
}

std::string GameData::startScene(const Engine& engine, bool splashShown) {
  const auto& list = engine.buildList();
  const auto start = std::find(list.begin(), list.end(), kStartScene);
  if (start == list.end()) return list.empty() ? std::string() : list.front();
  // The player has seen the splash while the game loaded: showing it again would only keep them waiting.
  if (splashShown && std::next(start) != list.end()) return *std::next(start);
  return kStartScene;
}

}  // namespace tess::app
