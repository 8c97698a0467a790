/*
 * Sets up the menu's music and sound players and keeps their switches in the store. onStart
 * creates missing players before it applies the stored switches, so that LoadAudioActivity has
 * players to act on. SetMusicActive and SetSoundActive change player, toggle and store together,
 * while PlayMusic and PlaySound do nothing when their player is off.
 */
#include "navigation/MainMenu.h"

#include "platform/AudioSource.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIToggle.h"

namespace tess {

TESS_COMPONENT(MainMenu) {
  t.field("musicPlayer", &MainMenu::musicPlayer);
  t.field("soundPlayer", &MainMenu::soundPlayer);
  t.field("musicMain", &MainMenu::musicMain);
  t.field("soundClick", &MainMenu::soundClick);
  t.field("soundDialog", &MainMenu::soundDialog);
  t.field("musicToggleUI", &MainMenu::musicToggleUI);
  t.field("soundToggleUI", &MainMenu::soundToggleUI);
  t.operation("LoadLevel", &MainMenu::LoadLevel);
  t.operation("LoadAudioActivity", &MainMenu::LoadAudioActivity);
  t.operation("SetMusicActive", &MainMenu::SetMusicActive);
  t.operation("SetSoundActive", &MainMenu::SetSoundActive);
}

void MainMenu::onStart() {
  if (!soundPlayer && (soundClick || soundDialog)) soundPlayer = &node().addComponent<AudioSource>();
  // Only a player created here is set to loop and started; one assigned by the scene keeps its own
  // settings.
  if (!musicPlayer && musicMain) {
    musicPlayer = &node().addComponent<AudioSource>();
    musicPlayer->loop = true;
    PlayMusic(musicMain);
  }
  // Runs after the music has started, so a stored 0 switches off even the player created just
  // above.
  LoadAudioActivity();
}

void MainMenu::LoadLevel(std::int32_t _levelId) {
  engine().time().setTimeScale(1);
  engine().loadScene(_levelId);
}

// The toggles only show the state here: their change events are bound to the switches themselves.
void MainMenu::LoadAudioActivity() {
  const PrefsStore& prefs = engine().prefs();
  // With no stored value, the player and its toggle stay as the scene set them.
  if (prefs.hasKey("MusicPlayer") && musicPlayer) {
    musicPlayer->setEnabled(prefs.getInt("MusicPlayer") > 0);
    if (musicToggleUI) musicToggleUI->setIsOnWithoutNotify(musicPlayer->enabled());
  }
  if (prefs.hasKey("SoundPlayer") && soundPlayer) {
    soundPlayer->setEnabled(prefs.getInt("SoundPlayer") > 0);
    if (soundToggleUI) soundToggleUI->setIsOnWithoutNotify(soundPlayer->enabled());
  }
}

void MainMenu::SetMusicActive(bool _enabled) {
  // Without a player nothing is stored either, so the earlier choice is kept.
  if (!musicPlayer) return;
  musicPlayer->setEnabled(_enabled);
  if (musicToggleUI) musicToggleUI->setIsOnWithoutNotify(_enabled);
  engine().prefs().setInt("MusicPlayer", _enabled ? 1 : 0);
  if (musicPlayer->enabled()) musicPlayer->play();
}

void MainMenu::SetSoundActive(bool _enabled) {
  if (!soundPlayer) return;
  soundPlayer->setEnabled(_enabled);
  if (soundToggleUI) soundToggleUI->setIsOnWithoutNotify(_enabled);
  engine().prefs().setInt("SoundPlayer", _enabled ? 1 : 0);
}

// The clip is replaced before playing, so the player holds one piece of music at a time; PlaySound
// leaves its player's clip alone.
void MainMenu::PlayMusic(const AudioClipPtr& _music) {
  if (!musicPlayer || !musicPlayer->enabled() || !_music) return;
  musicPlayer->clip = _music;
  musicPlayer->play();
}

void MainMenu::PlaySound(const AudioClipPtr& _sound) {
  if (!soundPlayer || !soundPlayer->enabled() || !_sound) return;
  soundPlayer->playOneShot(_sound);
}

}  // namespace tess
