#include "navigation/LevelUnlocking.h"

#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"

#include <algorithm>
#include <string>

namespace tess::levels {

std::int32_t reachedLevel(const PrefsStore& prefs, std::string_view reachedKey) {
  std::int32_t reached = prefs.getInt(reachedKey, 1);
  const std::int32_t pressed = prefs.getInt("Level", 0);
  if (pressed >= 2) reached = std::max(reached, pressed);
  // Level 1 is always open: a reached level of 0 or below (an edited or damaged store) would otherwise
  // lock every level with no way out in the game.
  return std::max<std::int32_t>(reached, 1);
}

std::vector<Ref<UIButton>> unlockButtons(SceneNode& buttonsParent, PrefsStore& prefs, Log& log, bool wipeStore,
                                         std::string_view reachedKey) {
  // Must come before the level is read: with both keys gone, only level 1 stays open.
  if (wipeStore) prefs.deleteAll();
  const std::int32_t reached = reachedLevel(prefs, reachedKey);

  std::vector<Ref<UIButton>> buttons;
  buttons.reserve(buttonsParent.childCount());
  for (std::size_t i = 0; i < buttonsParent.childCount(); ++i) {
    SceneNode& child = *buttonsParent.child(i);
    UIButton* button = child.getComponent<UIButton>();
    // Added even when null, so that entry i keeps standing for level i + 1.
    buttons.emplace_back(button);
    if (!button) {
      log.warning("Level button '" + child.name() + "' under '" + buttonsParent.name() +
                  "' has no button; it is left as it is");
      continue;
    }
    // Widened so that the comparison is signed. With level 3 reached, i = 2 stays open and i = 3
    // is locked.
    if (static_cast<std::int64_t>(i) + 1 > reached) button->interactable = false;
  }
  return buttons;
}

}  // namespace tess::levels
