#pragma once

#include "platform/Component.h"

namespace tess {

/// The main menu's play button: opens the level-select scene.
/// No shipped scene uses it (the menu's play button calls `MainMenu.LoadLevel`): it serves older menu scenes.
class SceneSelectScript : public Component {
 public:
  /// Loads "Scenes/Main/SelectLevel" when this component sits on the node "ButtonPlay"; elsewhere it does nothing.
  void selectScene();
};

}  // namespace tess
