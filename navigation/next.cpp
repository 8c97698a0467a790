#include "navigation/next.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

#include <algorithm>

namespace tess {

TESS_COMPONENT(next) {
  t.operation("LevelClear", &next::LevelClear);
  t.operation("RecordWin", &next::RecordWin);
}

// A reached level below 1 counts as 1, so that level 1 counts as the frontier.
void next::onStart() { CurrentScene = std::max<std::int32_t>(engine().prefs().getInt("ReachedLevel", 1), 1); }

void next::RecordWin() {
  const int active = engine().scene().buildIndex();
  if (active >= 1) engine().prefs().raiseInt("ReachedLevel", active + 1);
}

void next::LevelClear() {
  Engine& e = engine();
  const int active = e.scene().buildIndex();
  if (active >= 0 && CurrentScene == active) e.prefs().raiseInt("ReachedLevel", CurrentScene + 1);

  // A win panel's button always leads on: to the following level, or, after the last scene of the
  // build (or from a scene outside it), back to the level choice.
  const bool hasFollowing = active >= 0 && active + 1 < static_cast<int>(e.buildList().size());
  if (hasFollowing)
    e.loadScene(active + 1);
  else
    e.loadScene("Scenes/Main/SelectLevel");
}

}  // namespace tess
