#pragma once

#include "platform/AudioOutput.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tess {
class Log;
}

namespace tess::sdl {

/// Audio players' requests played through the mixer: each player has one main voice (music, or a clip
/// played from the start) and any number of overlapping one-shots. Clips (WAV or OGG files) are decoded
/// the first time they are played and kept in the clip's `hostData`, except a long clip played as a main
/// voice (the music): that one is streamed from its file, one at a time, and never decoded whole.
class SdlAudio : public AudioOutput {
 public:
  /// Opens the audio device; without one every request is accepted and nothing sounds.
  explicit SdlAudio(Log& log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool deviceOpen() const { return open_; }

  void play(const AudioSource& source, const AudioClipPtr& clip, bool loop) override;
  void playOneShot(const AudioSource& source, const AudioClipPtr& clip) override;
  void stop(const AudioSource& source) override;
  bool isPlaying(const AudioSource& source) const override;
  void setLoop(const AudioSource& source, bool loop) override;

  /// Once per frame: restarts a main voice whose loop was switched on while it played once.
  void tick();
  /// Voices sounding now for `source` (main and one-shots).
  int voiceCount(const AudioSource& source) const;

  /// Decodes a clip's file now (play does it on first use); false, with a warning, when it cannot be read.
  bool load(AudioClip& clip);
  /// Whether the main voice of `source` is streamed from its file.
  bool streaming(const AudioSource& source) const;

  /// Clips at least this long (seconds) are streamed when played as a main voice: the music, not the
  /// effects.
  static constexpr double kStreamSeconds = 8;

 private:
  struct Voice {
    int channel = -1;
    const void* chunk = nullptr;  // what the channel was given, to tell a reused channel apart
    std::uint32_t startedAt = 0;
    const void* music = nullptr;  // the stream played, for a streamed voice
    std::uint64_t stream = 0;     // which start of the stream this voice is, to tell a later one apart
  };
  struct Player {
    Voice main;
    bool loop = false;
    std::uint32_t lengthMs = 0;
    std::uint32_t endsAt = 0;  // a streamed voice whose loop was switched off stops here (0: not set)
    std::vector<Voice> oneShots;
  };
  bool sounding(const Voice& v) const;
  void halt(Voice& v);
  void* chunkOf(const AudioClipPtr& clip);
  void* musicOf(const AudioClipPtr& clip);
  bool startStream(Voice& v, void* music, bool loop, float volume);

  std::uint64_t streamStarts_ = 0;

  Log& log_;
  bool open_ = false;
  std::map<const AudioSource*, Player> players_;
};

}  // namespace tess::sdl
