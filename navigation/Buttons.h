#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <vector>

namespace tess {

class UIButton;

/// The older level-select unlocker: like LevelManager, but it runs just before its first frame and reads
/// the reached level from "LevelReached1". Nothing in the game writes that key, so with it only the first
/// level (or the last one pressed) opens; shipped scenes unlock with LevelManager instead.
class Buttons : public Component {
 public:
  bool delete_ = false;  ///< "delete": wipe the whole store first

  Buttons() = default;
  Buttons(const Buttons&) = default;

  void onStart() override;

  /// Remembers the level button just pressed under "Level".
  void LoadScene(std::int32_t Level);

  const std::vector<Ref<UIButton>>& levelButtons() const { return LevelButton; }

 private:
  std::vector<Ref<UIButton>> LevelButton;
};

}  // namespace tess
