/*
 * Keeps the stored number, the player's enabled state and the toggle's look in step.
 */
#include "platform/AudioSwitch.h"

#include "platform/AudioSource.h"
#include "platform/PrefsStore.h"
#include "platform/UIToggle.h"

namespace tess {

void AudioSwitch::load(const PrefsStore& prefs, std::string_view key, AudioSource* player, UIToggle* toggle) {
  if (!prefs.hasKey(key) || !player) return;
  // Any number above 0 counts as on. With no stored key, player and toggle keep the state they
  // have.
  player->setEnabled(prefs.getInt(key) > 0);
  if (toggle) toggle->setIsOnWithoutNotify(player->enabled());
}

bool AudioSwitch::set(PrefsStore& prefs, std::string_view key, AudioSource* player, UIToggle* toggle, bool on) {
  if (!player) return false;
  player->setEnabled(on);
  if (toggle) toggle->setIsOnWithoutNotify(on);
  prefs.setInt(key, on ? 1 : 0);
  return true;
}

}  // namespace tess
