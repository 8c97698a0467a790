#include "navigation/next.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace tess {

TESS_COMPONENT(next) { t.operation("LevelClear", &next::LevelClear); }

void next::onStart() { CurrentScene = engine().prefs().getInt("ReachedLevel", 1); }

void next::LevelClear() {
  Engine& e = engine();
  const int active = e.scene().buildIndex();
  if (active >= 0 && CurrentScene == active) e.prefs().setInt("ReachedLevel", CurrentScene + 1);

  // A win panel's button always leads on: to the following level, or, after the last scene of the
  // build (or from a scene outside it), back to the level choice.
  const bool hasFollowing = active >= 0 && active + 1 < static_cast<int>(e.buildList().size());
  if (hasFollowing)
    e.loadScene(active + 1);
  else
    e.loadScene("Scenes/Main/SelectLevel");
}

}  // namespace tess
