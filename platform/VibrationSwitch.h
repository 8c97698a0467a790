#pragma once

#include "platform/PrefsStore.h"

#include <cstdint>
#include <string_view>

namespace tess {

/// The player's switch for a short vibration as a piece snaps home, stored as 1 or 0 under "Vibration";
/// off until switched on, so that a phone stays still as it always has.
struct VibrationSwitch {
  static constexpr std::string_view kKey = "Vibration";
  /// Long enough to be felt in the hand, short enough not to blur into the next snap.
  static constexpr std::int32_t kSnapMilliseconds = 30;
  static bool on(const PrefsStore& _prefs) { return _prefs.getInt(kKey, 0) == 1; }
  static void set(PrefsStore& _prefs, bool _on) { _prefs.setInt(kKey, _on ? 1 : 0); }
};

}  // namespace tess
