#pragma once

#include "platform/Object.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tess {

class Log;
class PrefsStore;
class SceneNode;
class UIButton;

/// The unlocking that the level-select screens share: how far the player has come, and which level
/// buttons (the children of one node, level 1 first) may be pressed.
namespace levels {

/// The highest level the player may choose: the level under `reachedKey` (1 when missing), or the
/// last level button pressed (key "Level") when that is higher. The pressed level never closes levels
/// already reached: after replaying level 5 with level 12 reached, levels 6 to 12 stay open. Never
/// below 1.
std::int32_t reachedLevel(const PrefsStore& prefs, std::string_view reachedKey);

/// Wipes the store first when `wipeStore`, then makes every level button above the reached level
/// non-interactable; buttons up to it keep the state the scene gave them. Returns the children's
/// buttons in child order (empty entries for children without a button, which are skipped).
std::vector<Ref<UIButton>> unlockButtons(SceneNode& buttonsParent, PrefsStore& prefs, Log& log, bool wipeStore,
                                         std::string_view reachedKey);

}  // namespace levels
}  // namespace tess
