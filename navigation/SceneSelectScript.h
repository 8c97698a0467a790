#pragma once

#include "platform/Component.h"

namespace tess {

/// The main menu's play button: opens the level-select scene.
class SceneSelectScript : public Component {
 public:
  /// Loads "Scenes/Main/SelectLevel" when this component sits on the node "ButtonPlay"; elsewhere it does nothing.
  void selectScene();
};

}  // namespace tess
