/*
 * Turns the name of the button's node into a level number and that number into the path of the
 * scene to load. A level of 0 means the name did not fit, and then nothing is loaded.
 */
#include "navigation/SceneLevelSelect.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"

namespace tess {

TESS_COMPONENT(SceneLevelSelect) { t.operation("selectScene", &SceneLevelSelect::selectScene); }

std::int32_t SceneLevelSelect::levelOfButton(std::string_view buttonName) {
  constexpr std::string_view prefix = "Button";
  if (buttonName.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view digits = buttonName.substr(prefix.size());
  // At most three digits and no leading zero: "Button061" is not level 61.
  if (digits.empty() || digits.size() > 3 || digits.front() == '0') return 0;
  std::int32_t level = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    // "61" runs through 6, then 6 * 10 + 1 = 61; the limit of three digits keeps this far from
    // overflow.
    level = level * 10 + (c - '0');
  }
  return level <= kLevelCount ? level : 0;
}

std::string SceneLevelSelect::scenePathOfLevel(std::int32_t level) {
  // The level is not checked here; selectScene passes on only what levelOfButton accepted.
  const char* theme = level <= 60 ? "Animal" : level <= 90 ? "World" : "Nature";
  return std::string("_Tessarine/") + theme + "/level" + std::to_string(level);
}

void SceneLevelSelect::selectScene() {
  const std::int32_t level = levelOfButton(node().name());
  if (level > 0) engine().loadScene(scenePathOfLevel(level));
}

}  // namespace tess
