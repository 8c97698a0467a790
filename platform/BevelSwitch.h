#pragma once

#include "platform/PrefsStore.h"

#include <string_view>

namespace tess {

/// The player's switch for the pieces' bevel, stored as 1 or 0 under "PieceBevel"; off until switched on,
/// so that the pieces look as they always have.
struct BevelSwitch {
  static constexpr std::string_view kKey = "PieceBevel";
  static bool on(const PrefsStore& _prefs) { return _prefs.getInt(kKey, 0) == 1; }
  static void set(PrefsStore& _prefs, bool _on) { _prefs.setInt(kKey, _on ? 1 : 0); }
};

}  // namespace tess
