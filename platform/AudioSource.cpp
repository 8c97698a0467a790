/*
 * Turns a player's requests into calls on the engine's audio output, and implements the output
 * that only records them. Starting a sound needs a live source and a clip, while stopping needs
 * only attachment, so a source that has gone off can still be silenced. The recorder keeps a log
 * of events in order and, apart from it, what each source plays now.
 */
#include "platform/AudioSource.h"

#include "platform/Engine.h"

#include <algorithm>

namespace tess {

void AudioSource::play() {
  if (!isLive() || !clip) return;
  engine().audio().play(*this, clip, loop);
}

void AudioSource::playOneShot(const AudioClipPtr& oneShot) {
  if (!isLive() || !oneShot) return;
  engine().audio().playOneShot(*this, oneShot);
}

void AudioSource::stop() {
  if (attached()) engine().audio().stop(*this);
}

bool AudioSource::isPlaying() const { return attached() && engine().audio().isPlaying(*this); }

void AudioSource::onLive() {
  // Runs at every return to live, so such a clip starts from its beginning each time.
  if (playOnAwake) play();
}

void AudioSource::onNotLive() { stop(); }

void AudioSource::onDestroy() { stop(); }

void RecordingAudioOutput::play(const AudioSource& source, const AudioClipPtr& clip, bool loop) {
  events_.push_back({Kind::Play, &source, clip ? clip->name : std::string(), loop});
  // The old entry goes first, so a source has at most one; replacing a clip logs no Stop.
  playing_.erase(
      std::remove_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.source == &source; }),
      playing_.end());
  playing_.push_back({&source, clip ? clip->name : std::string(), loop});
}

void RecordingAudioOutput::playOneShot(const AudioSource& source, const AudioClipPtr& clip) {
  // Left out of `playing_`: a source with only one-shots reports that it is not playing.
  events_.push_back({Kind::OneShot, &source, clip ? clip->name : std::string(), false});
}

void RecordingAudioOutput::stop(const AudioSource& source) {
  // Asked before the erase, which would make it false; stopping twice, as when switched off and
  // then destroyed, logs one Stop.
  const bool was = isPlaying(source);
  playing_.erase(
      std::remove_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.source == &source; }),
      playing_.end());
  if (was) events_.push_back({Kind::Stop, &source, {}, false});
}

bool RecordingAudioOutput::isPlaying(const AudioSource& source) const {
  return std::any_of(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.source == &source; });
}

void RecordingAudioOutput::setLoop(const AudioSource& source, bool loop) {
  for (auto& p : playing_)
    if (p.source == &source) p.loop = loop;
}

std::string RecordingAudioOutput::currentClip(const AudioSource& source) const {
  for (const auto& p : playing_)
    if (p.source == &source) return p.clip;
  return {};
}

}  // namespace tess
