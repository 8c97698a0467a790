#include "navigation/LevelManager.h"

#include "navigation/LevelUnlocking.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/UIButton.h"

namespace tess {

TESS_COMPONENT(LevelManager) {
  t.field("delete", &LevelManager::delete_);
  t.operation("LoadScene", &LevelManager::LoadScene);
}

void LevelManager::onCreate() {
  LevelButtons = levels::unlockButtons(node(), engine().prefs(), engine().log(), delete_, "ReachedLevel");
}

void LevelManager::LoadScene(std::int32_t Level) { engine().prefs().setInt("Level", Level); }

}  // namespace tess
