#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <vector>

namespace tess {

class UIButton;

/// Sits on the node whose children are the level buttons of the level-select scene (level 1 first) and
/// makes every level above the reached one ("ReachedLevel") unpressable as soon as the scene is created.
class LevelManager : public Component {
 public:
  bool delete_ = false;  ///< "delete": wipe the whole store (every puzzle's progress, switches, levels) first

  LevelManager() = default;
  LevelManager(const LevelManager&) = default;

  void onCreate() override;

  /// Remembers the level button just pressed under "Level"; the button itself opens the scene.
  void LoadScene(std::int32_t Level);

  const std::vector<Ref<UIButton>>& levelButtons() const { return LevelButtons; }

 private:
  std::vector<Ref<UIButton>> LevelButtons;
};

}  // namespace tess
