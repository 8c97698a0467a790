#pragma once

#include "app/Assets.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/TextureImage.h"
#include "platform/TextureRequest.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tess {
class Engine;
class Log;
class Scene;
class SceneNode;
class GameController;
class RuntimeGeneration;
class PuzzleGenerator_Runtime;
class UIImage;
class UIText;
}  // namespace tess

namespace tess::app {

struct GameSettings {
  std::string picture;  ///< a path or an address to start straight into; empty: the picture chooser
  int cols = 4;
  int rows = 3;
  bool shadows = true;
  bool rotation = false;  ///< pieces start turned and two fingers turn them back
};

/// The front of the game until levels exist: choose one of the bundled pictures, a dropped file or a
/// pasted address, set columns and rows, press Generate, play. Holds the choice and drives the
/// generation front end.
class PicturePicker : public Component {
 public:
  Ref<RuntimeGeneration> front;
  Ref<GameController> game;
  Ref<SceneNode> setupPanel;
  Ref<SceneNode> pausePanel;
  Ref<SceneNode> winPanel;
  Ref<SceneNode> resetPanel;
  Ref<UIText> sourceLabel;
  std::vector<TexturePtr> pictures;
  std::vector<std::string> titles;
  std::vector<Ref<UIImage>> frames;  ///< the highlight behind each bundled picture's button
  bool generateAtStart = false;

  void Choose(std::int32_t index);
  /// A file path or an http://, https:// or file:// address.
  void ChooseExternal(const std::string& pathOrAddress);
  void Generate();
  void ShowSetup();
  void ShowReset(bool show);

  int chosen() const { return chosen_; }
  const std::string& external() const { return external_; }

  void onStart() override;
  /// While a picture from outside is fetched: back to the chooser, with the reason, when it fails;
  /// cut it once it is here.
  void onFrame() override;

  /// Pixels per world unit that make a picture about ten world units across, whatever its pixel size,
  /// so that every puzzle fits the view and its scatter areas the same way.
  static std::int32_t pixelsPerUnitFor(const TextureImage& picture);

 private:
  void refresh();
  void cut(const TexturePtr& picture);
  int chosen_ = 0;
  std::string external_;
  std::shared_ptr<TextureRequest> request_;  // the picture from outside, while it is fetched
};

/// Builds the game scene into `scene`.
void buildGameScene(Scene& scene, const Assets& assets, const GameSettings& settings);
/// Registers the game scene as "game" and puts it first in the build list.
void registerGameScene(Engine& engine, Assets assets, GameSettings settings);

/// An address the platform's picture request understands: kept when it has a scheme, else a file://
/// address of the absolute path.
std::string toAddress(const std::string& pathOrAddress);

}  // namespace tess::app
