#pragma once

#include "platform/Component.h"

#include <cstdint>

namespace tess {

/// The win panel's "next" button of a level scene. Levels stand in the build list at the index of
/// their number (level 7 at build index 7), so the level just won is the reached level exactly when the
/// scene's build index equals "ReachedLevel".
class next : public Component {
 public:
  void onStart() override;

  /// At the frontier: unlocks the following level ("ReachedLevel" + 1, never lowering it) and loads it. Below it (a
  /// level replayed) nothing is unlocked, but the button still moves on to the following level, which is open already.
  /// Past the end of the build list it goes back to the level-select scene.
  void LevelClear();
  /// The level of this scene is won: the level after it is reached (the larger of the stored reached
  /// level and this one + 1), whatever the player presses next. The level scenes call it at the win.
  void RecordWin();

  std::int32_t currentScene() const { return CurrentScene; }

 private:
  std::int32_t CurrentScene = 1;
};

}  // namespace tess
