/*
 * Ties the menu's controls to the stored settings for music, sounds, bevel, vibration and table
 * colour, and plays the menu's own audio. At start it creates the audio players the scene left
 * unset, then applies the stored switches to players and toggles. From then on a setter passes its
 * new value to the shared switch code together with the store, and the matching toggle or label is
 * brought in line.
 */
#include "navigation/MainMenu.h"

#include "platform/AudioSource.h"
#include "platform/AudioSwitch.h"
#include "platform/BevelSwitch.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/TableColour.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/VibrationSwitch.h"

#include <string>

namespace tess {

TESS_COMPONENT(MainMenu) {
  t.field("musicPlayer", &MainMenu::musicPlayer);
  t.field("soundPlayer", &MainMenu::soundPlayer);
  t.field("musicMain", &MainMenu::musicMain);
  t.field("soundClick", &MainMenu::soundClick);
  t.field("soundDialog", &MainMenu::soundDialog);
  t.field("musicToggleUI", &MainMenu::musicToggleUI);
  t.field("soundToggleUI", &MainMenu::soundToggleUI);
  t.field("tableLabel", &MainMenu::tableLabel);
  t.field("bevelToggleUI", &MainMenu::bevelToggleUI);
  t.field("vibrationToggleUI", &MainMenu::vibrationToggleUI);
  t.operation("LoadLevel", &MainMenu::LoadLevel);
  t.operation("LoadAudioActivity", &MainMenu::LoadAudioActivity);
  t.operation("SetMusicActive", &MainMenu::SetMusicActive);
  t.operation("SetSoundActive", &MainMenu::SetSoundActive);
  t.operation("NextTableColour", &MainMenu::NextTableColour);
  t.operation("SetBevelActive", &MainMenu::SetBevelActive);
  t.operation("SetVibrationActive", &MainMenu::SetVibrationActive);
}

namespace {

void showTable(UIText* label, std::int32_t table) {
  if (label) label->text = "Table: " + std::string(TableColour::nameOf(table));
}

}  // namespace

// The players have to exist before LoadAudioActivity runs, because it hands them to the switches
// as they are at that moment. musicMain is started here only on a player created here; one
// supplied by the scene keeps its own clip and loop setting.
void MainMenu::onStart() {
  if (!soundPlayer && (soundClick || soundDialog)) soundPlayer = &node().addComponent<AudioSource>();
  if (!musicPlayer && musicMain) {
    musicPlayer = &node().addComponent<AudioSource>();
    musicPlayer->loop = true;
    PlayMusic(musicMain);
  }
  LoadAudioActivity();
  // With no colour chosen yet, the label names table 0.
  showTable(tableLabel.get(), TableColour::chosen(engine().prefs()).value_or(0));
  // Set without notifying, since the toggle is only catching up with the store; a change event
  // bound to SetBevelActive would write the same value back.
  if (bevelToggleUI) bevelToggleUI->setIsOnWithoutNotify(BevelSwitch::on(engine().prefs()));
  if (vibrationToggleUI) vibrationToggleUI->setIsOnWithoutNotify(VibrationSwitch::on(engine().prefs()));
}

void MainMenu::LoadLevel(std::int32_t _levelId) {
  engine().time().setTimeScale(1);
  engine().loadScene(_levelId);
}

// The toggles only show the state here: their change events are bound to the switches themselves.
void MainMenu::LoadAudioActivity() {
  const PrefsStore& prefs = engine().prefs();
  AudioSwitch::load(prefs, AudioSwitch::kMusic, musicPlayer.get(), musicToggleUI.get());
  AudioSwitch::load(prefs, AudioSwitch::kSound, soundPlayer.get(), soundToggleUI.get());
}

void MainMenu::SetMusicActive(bool _enabled) {
  // On false the method ends before the player is used. Otherwise the music restarts only if the
  // player is enabled now, so that switching off does not start it.
  if (!AudioSwitch::set(engine().prefs(), AudioSwitch::kMusic, musicPlayer.get(), musicToggleUI.get(), _enabled))
    return;
  if (musicPlayer->enabled()) musicPlayer->play();
}

void MainMenu::SetSoundActive(bool _enabled) {
  AudioSwitch::set(engine().prefs(), AudioSwitch::kSound, soundPlayer.get(), soundToggleUI.get(), _enabled);
}

void MainMenu::SetBevelActive(bool _enabled) {
  BevelSwitch::set(engine().prefs(), _enabled);
  if (bevelToggleUI) bevelToggleUI->setIsOnWithoutNotify(_enabled);
}

void MainMenu::SetVibrationActive(bool _enabled) {
  VibrationSwitch::set(engine().prefs(), _enabled);
  if (vibrationToggleUI) vibrationToggleUI->setIsOnWithoutNotify(_enabled);
}

void MainMenu::NextTableColour() { showTable(tableLabel.get(), TableColour::next(engine().prefs())); }

void MainMenu::PlayMusic(const AudioClipPtr& _music) {
  // A request made while the player is off is dropped and its clip is not kept: switching the
  // music on later plays whatever clip the player already holds.
  if (!musicPlayer || !musicPlayer->enabled() || !_music) return;
  musicPlayer->clip = _music;
  musicPlayer->play();
}

void MainMenu::PlaySound(const AudioClipPtr& _sound) {
  if (!soundPlayer || !soundPlayer->enabled() || !_sound) return;
  soundPlayer->playOneShot(_sound);
}

}  // namespace tess
