#pragma once

#include "platform/AudioClip.h"

#include <string>
#include <vector>

namespace tess {

class AudioSource;

/// Where audio players' requests go: the device host plays them, the headless host records them.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// Starts `clip` from its beginning on `source`, replacing what it played.
  virtual void play(const AudioSource& source, const AudioClipPtr& clip, bool loop) = 0;
  /// Plays `clip` once on `source`, overlapping whatever else it plays.
  virtual void playOneShot(const AudioSource& source, const AudioClipPtr& clip) = 0;
  /// Stops everything `source` plays.
  virtual void stop(const AudioSource& source) = 0;
  virtual bool isPlaying(const AudioSource& source) const = 0;
  /// Changes the loop flag of what `source` plays now.
  virtual void setLoop(const AudioSource& source, bool loop) = 0;
};

/// The headless host's output: every request, in order, for tests to read.
class RecordingAudioOutput : public AudioOutput {
 public:
  enum class Kind { Play, OneShot, Stop };
  struct Event {
    Kind kind;
    const AudioSource* source;
    std::string clip;  ///< the clip's name
    bool loop = false;
  };

  void play(const AudioSource& source, const AudioClipPtr& clip, bool loop) override;
  void playOneShot(const AudioSource& source, const AudioClipPtr& clip) override;
  void stop(const AudioSource& source) override;
  bool isPlaying(const AudioSource& source) const override;
  void setLoop(const AudioSource& source, bool loop) override;

  const std::vector<Event>& events() const { return events_; }
  void clear() { events_.clear(); }
  /// The clip `source` plays now (its last play not stopped since), or empty.
  std::string currentClip(const AudioSource& source) const;

 private:
  struct Playing {
    const AudioSource* source;
    std::string clip;
    bool loop;
  };
  std::vector<Event> events_;
  std::vector<Playing> playing_;
};

}  // namespace tess
