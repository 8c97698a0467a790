#pragma once

#include "platform/AudioClip.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>

namespace tess {

class AudioSource;
class UIText;
class UIToggle;

/// The main menu: plays the menu music and click sounds, and keeps the music and sound switches that
/// the levels share ("MusicPlayer", "SoundPlayer") and the table's colour ("TableColour").
class MainMenu : public Component {
 public:
  Ref<AudioSource> musicPlayer;  ///< created, looping, when unset and there is menu music
  Ref<AudioSource> soundPlayer;  ///< created when unset and there is a sound to play
  AudioClipPtr musicMain;
  AudioClipPtr soundClick;
  AudioClipPtr soundDialog;
  Ref<UIToggle> musicToggleUI;
  Ref<UIToggle> soundToggleUI;
  Ref<UIText> tableLabel;           ///< shows the table's colour ("Table: Felt")
  Ref<UIToggle> bevelToggleUI;      ///< shows the pieces' bevel switch ("PieceBevel")
  Ref<UIToggle> vibrationToggleUI;  ///< shows the switch for a vibration as a piece snaps home ("Vibration")

  MainMenu() = default;
  MainMenu(const MainMenu&) = default;

  void onStart() override;

  /// Runs the game at full speed again and loads the scene at build index `_levelId`.
  void LoadLevel(std::int32_t _levelId);
  /// Applies the stored switches to the players and shows them on the toggles.
  void LoadAudioActivity();
  /// Switches the music on or off, remembers it, and restarts the music when switched on.
  void SetMusicActive(bool _enabled);
  /// Switches the sounds on or off and remembers it.
  void SetSoundActive(bool _enabled);
  /// Switches the pieces' bevel on or off and remembers it.
  void SetBevelActive(bool _enabled);
  /// Switches the vibration on a piece snapping home on or off and remembers it.
  void SetVibrationActive(bool _enabled);
  /// Moves the table the puzzles lie on to its next colour, remembers it and shows it.
  void NextTableColour();
  /// Plays `_music` from its start on the music player, when that is on.
  void PlayMusic(const AudioClipPtr& _music);
  /// Plays `_sound` once, over other sounds, when the sound player is on.
  void PlaySound(const AudioClipPtr& _sound);
};

}  // namespace tess
