/*
 * Unlocks the level buttons once, on start, and records a pressed level under "Level", which
 * levels::reachedLevel reads at the next unlocking.
 */
#include "navigation/Buttons.h"

#include "navigation/LevelUnlocking.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/UIButton.h"

namespace tess {

TESS_COMPONENT(Buttons) {
  t.field("delete", &Buttons::delete_);
  t.operation("LoadScene", &Buttons::LoadScene);
}

void Buttons::onStart() {
  LevelButton = levels::unlockButtons(node(), engine().prefs(), engine().log(), delete_, "LevelReached1");
}

void Buttons::LoadScene(std::int32_t Level) { engine().prefs().setInt("Level", Level); }

}  // namespace tess
