#pragma once

#include <string_view>

namespace tess {

class AudioSource;
class PrefsStore;
class UIToggle;

/// A player's sound switch: stored on or off (1 or 0) under a prefs key, the audio source it enables and
/// the toggle that shows it. The main menu and the levels share the music and the sound switch.
class AudioSwitch {
 public:
  static constexpr std::string_view kMusic = "MusicPlayer";
  static constexpr std::string_view kSound = "SoundPlayer";

  /// Applies the stored switch to the player, when both are there, and shows it on the toggle. The
  /// toggle's change event is not fired: it is bound to the switch itself, which has nothing to add.
  static void load(const PrefsStore& prefs, std::string_view key, AudioSource* player, UIToggle* toggle);
  /// Switches the player on or off, shows it on the toggle (without firing it) and stores it. False, with
  /// nothing changed, when there is no player.
  static bool set(PrefsStore& prefs, std::string_view key, AudioSource* player, UIToggle* toggle, bool on);
};

}  // namespace tess
