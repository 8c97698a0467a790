#pragma once

#include "platform/Component.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

/// A level button of the level-select scene: opens the level its node's name gives ("Button7" → level 7).
/// No shipped scene uses it (their level buttons load by build index): it serves scenes kept under the older scene
/// names.
class SceneLevelSelect : public Component {
 public:
  static constexpr std::int32_t kLevelCount = 120;

  /// Loads the level scene of this button; a name that is not "Button1" … "Button120" loads nothing.
  void selectScene();

  /// The level of a button name, exactly "Button" + 1 … 120 without leading zeros; 0 for any other name.
  static std::int32_t levelOfButton(std::string_view buttonName);
  /// The scene path of level 1 … 120: "_Tessarine/" + theme + "/level" + number.
  static std::string scenePathOfLevel(std::int32_t level);
};

}  // namespace tess
