/*
 * Plays sources' clips on a fixed set of mixer channels and keeps, per source, a record of the
 * channels it was given. play and playOneShot get a decoded chunk through chunkOf, which calls
 * load on first use, then start it on a free channel and store a Voice. Channels are reused once a
 * sound ends, so a stored Voice is tested with sounding before its channel is touched. tick must
 * run regularly for a loop switched on late to take effect.
 */
#include "platform/hosts/sdl/SdlAudio.h"

#include "platform/AudioSource.h"
#include "platform/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace tess::sdl {

namespace {
constexpr int kVoices = 32;

// Owns a decoded chunk on behalf of the clip's hostData. A holder with a null chunk marks a file
// that could not be loaded.
struct ChunkHolder {
  Mix_Chunk* chunk = nullptr;
  ~ChunkHolder() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};
}  // namespace

SdlAudio::SdlAudio(Log& log) : log_(log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.warning(std::string("No sound: ") + SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log_.warning(std::string("No sound: ") + Mix_GetError());
    // Undone here because the destructor does nothing while open_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kVoices);
  open_ = true;
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::load(AudioClip& clip) {
  if (clip.hostData) return true;
  if (!open_) return false;
  Mix_Chunk* chunk = clip.path.empty() ? nullptr : Mix_LoadWAV(clip.path.c_str());
  if (!chunk) {
    log_.warning("Cannot load the sound " + clip.name + " from '" + clip.path + "': " + Mix_GetError());
    // Remember the failure so that the file is not read again every time the clip is asked for.
    clip.hostData = std::make_shared<ChunkHolder>();
    return false;
  }
  auto holder = std::make_shared<ChunkHolder>();
  holder->chunk = chunk;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The mixer converts a loaded chunk to the device's format, so that format gives the bytes per
  // second: at 44100 Hz, two channels and 16 bits, 176400 bytes last one second.
  if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0)
    clip.length = static_cast<float>(chunk->alen) /
                  static_cast<float>(freq * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
  clip.hostData = holder;
  return true;
}

void* SdlAudio::chunkOf(const AudioClipPtr& clip) {
  if (!clip || !open_) return nullptr;
  if (!clip->hostData) load(*clip);
  auto* holder = static_cast<ChunkHolder*>(clip->hostData.get());
  return holder ? holder->chunk : nullptr;
}

bool SdlAudio::sounding(const Voice& v) const {
  return open_ && v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk;
}

void SdlAudio::halt(Voice& v) {
  // The channel may by now carry another source's sound, which must not be cut off.
  if (sounding(v)) Mix_HaltChannel(v.channel);
  v = {};
}

void SdlAudio::play(const AudioSource& source, const AudioClipPtr& clip, bool loop) {
  Player& p = players_[&source];
  // The old sound ends even when the new clip cannot be played.
  halt(p.main);
  p.loop = loop;
  auto* chunk = static_cast<Mix_Chunk*>(chunkOf(clip));
  if (!chunk) return;
  const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (ch < 0) return;
  Mix_Volume(ch, static_cast<int>(std::clamp(source.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  p.main = {ch, chunk, SDL_GetTicks()};
  p.lengthMs = static_cast<std::uint32_t>(clip->length * 1000.0f);
}

void SdlAudio::playOneShot(const AudioSource& source, const AudioClipPtr& clip) {
  Player& p = players_[&source];
  auto* chunk = static_cast<Mix_Chunk*>(chunkOf(clip));
  if (!chunk) return;
  // Finished one-shots are dropped before a new one is added, so the list does not grow with every
  // sound played.
  p.oneShots.erase(
      std::remove_if(p.oneShots.begin(), p.oneShots.end(), [this](const Voice& v) { return !sounding(v); }),
      p.oneShots.end());
  const int ch = Mix_PlayChannel(-1, chunk, 0);
  if (ch < 0) return;  // every voice busy: the sound is dropped
  Mix_Volume(ch, static_cast<int>(std::clamp(source.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  p.oneShots.push_back({ch, chunk, SDL_GetTicks()});
}

void SdlAudio::stop(const AudioSource& source) {
  auto it = players_.find(&source);
  if (it == players_.end()) return;
  halt(it->second.main);
  for (Voice& v : it->second.oneShots) halt(v);
  players_.erase(it);
}

bool SdlAudio::isPlaying(const AudioSource& source) const {
  auto it = players_.find(&source);
  return it != players_.end() && sounding(it->second.main);
}

int SdlAudio::voiceCount(const AudioSource& source) const {
  auto it = players_.find(&source);
  if (it == players_.end()) return 0;
  int n = sounding(it->second.main) ? 1 : 0;
  for (const Voice& v : it->second.oneShots) n += sounding(v) ? 1 : 0;
  return n;
}

// Switching on only sets the flag; tick restarts the voice once it has ended.
void SdlAudio::setLoop(const AudioSource& source, bool loop) {
  auto it = players_.find(&source);
  if (it == players_.end()) return;
  Player& p = it->second;
  if (p.loop == loop) return;
  p.loop = loop;
  if (!loop && sounding(p.main) && p.lengthMs > 0) {
    // The mixer cannot change a voice's repeat count; end it where the current pass ends instead.
    const std::uint32_t played = (SDL_GetTicks() - p.main.startedAt) % p.lengthMs;
    // For a 1000 ms clip started 2500 ms ago, played is 500, so the channel stops after another
    // 500 ms.
    Mix_ExpireChannel(p.main.channel, static_cast<int>(p.lengthMs - played));
  }
}

void SdlAudio::tick() {
  for (auto& [source, p] : players_) {
    // A voice cleared by halt has no chunk, so it is not started again.
    if (p.loop && p.main.chunk && !sounding(p.main) && p.main.channel >= 0) {
      auto* chunk = static_cast<Mix_Chunk*>(const_cast<void*>(p.main.chunk));
      const int ch = Mix_PlayChannel(-1, chunk, -1);
      p.main = ch >= 0 ? Voice{ch, chunk, SDL_GetTicks()} : Voice{};
    }
  }
}

}  // namespace tess::sdl
