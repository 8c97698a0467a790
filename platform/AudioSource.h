#pragma once

#include "platform/AudioClip.h"
#include "platform/Component.h"

namespace tess {

/// An audio player. While it is not live (switched off, or its node inactive) it is silent and plays
/// nothing that is asked of it; switching it off stops what it plays.
/// No shipped scene holds one: the menu and the levels make their players; a scene may still give its own.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  bool loop = false;
  bool playOnAwake = false;
  float volume = 1;

  /// Plays `clip` from its beginning, replacing what it played.
  void play();
  /// Plays `oneShot` once, overlapping other sounds; `clip` is not replaced.
  void playOneShot(const AudioClipPtr& oneShot);
  void stop();
  bool isPlaying() const;

  void onLive() override;
  void onNotLive() override;
  void onDestroy() override;
};

}  // namespace tess
