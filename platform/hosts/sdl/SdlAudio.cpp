#include "platform/hosts/sdl/SdlAudio.h"

#include "platform/AudioSource.h"
#include "platform/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace tess::sdl {

namespace {
constexpr int kVoices = 32;

/// What the mixer holds of a clip: its decoded samples, or the stream of a long one.
struct ChunkHolder {
  Mix_Chunk* chunk = nullptr;
  Mix_Music* music = nullptr;
  bool failed = false;
  bool triedStream = false;
  ~ChunkHolder() {
    if (music) Mix_FreeMusic(music);  // halts it first if it is the one playing
    if (chunk) Mix_FreeChunk(chunk);
  }
};

ChunkHolder* holderOf(AudioClip& clip) {
  if (!clip.hostData) clip.hostData = std::make_shared<ChunkHolder>();
  return static_cast<ChunkHolder*>(clip.hostData.get());
}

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
  ChunkHolder* holder = holderOf(clip);
  if (holder->chunk) return true;
  if (holder->failed || !open_) return false;
  Mix_Chunk* chunk = clip.path.empty() ? nullptr : Mix_LoadWAV(clip.path.c_str());
  if (!chunk) {
    log_.warning("Cannot load the sound " + clip.name + " from '" + clip.path + "': " + Mix_GetError());
    // Remember the failure so that the file is not read again every time the clip is asked for.
    holder->failed = true;
    return false;
  }
  holder->chunk = chunk;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0)
    clip.length = static_cast<float>(chunk->alen) /
                  static_cast<float>(freq * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8));
  return true;
}

void* SdlAudio::chunkOf(const AudioClipPtr& clip) {
  if (!clip || !open_) return nullptr;
  load(*clip);
  return holderOf(*clip)->chunk;
}

void* SdlAudio::musicOf(const AudioClipPtr& clip) {
  if (!clip || !open_) return nullptr;
  ChunkHolder* holder = holderOf(*clip);
  if (holder->music) return holder->music;
  // A clip already decoded plays from its samples; a clip is opened as a stream once, and kept as one
  // only when it is long (the music, whatever its file's format and compression).
  if (holder->chunk || holder->failed || holder->triedStream || clip->path.empty()) return nullptr;
  holder->triedStream = true;
  Mix_Music* music = Mix_LoadMUS(clip->path.c_str());
  if (!music) return nullptr;  // decoded whole instead, which reports what is wrong with it
  const double seconds = Mix_MusicDuration(music);
  if (seconds < kStreamSeconds) {
    Mix_FreeMusic(music);
    return nullptr;
  }
  holder->music = music;
  clip->length = static_cast<float>(seconds);
  return music;
}

bool SdlAudio::startStream(Voice& v, void* music, bool loop, float volume) {
  if (Mix_PlayMusic(static_cast<Mix_Music*>(music), loop ? -1 : 0) != 0) return false;
  Mix_VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  // The stream is one for the whole mixer: a player that starts it takes it from any other.
  v = {};
  v.music = music;
  v.stream = ++streamStarts_;
  v.startedAt = SDL_GetTicks();
  return true;
}

bool SdlAudio::sounding(const Voice& v) const {
  if (!open_) return false;
  if (v.music) return v.stream == streamStarts_ && Mix_PlayingMusic();
  return v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk;
}

void SdlAudio::halt(Voice& v) {
  if (sounding(v)) {
    if (v.music)
      Mix_HaltMusic();
    else
      Mix_HaltChannel(v.channel);
  }
  v = {};
}

bool SdlAudio::streaming(const AudioSource& source) const {
  auto it = players_.find(&source);
  return it != players_.end() && it->second.main.music && sounding(it->second.main);
}

void SdlAudio::play(const AudioSource& source, const AudioClipPtr& clip, bool loop) {
  Player& p = players_[&source];
  halt(p.main);
  p.loop = loop;
  p.endsAt = 0;
  if (void* music = musicOf(clip)) {
    if (!startStream(p.main, music, loop, source.volume)) return;
    p.lengthMs = static_cast<std::uint32_t>(clip->length * 1000.0f);
    return;
  }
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

void SdlAudio::setLoop(const AudioSource& source, bool loop) {
  auto it = players_.find(&source);
  if (it == players_.end()) return;
  Player& p = it->second;
  if (p.loop == loop) return;
  p.loop = loop;
  if (!loop && sounding(p.main) && p.lengthMs > 0) {
    // The mixer cannot change a voice's repeat count; end it where the current pass ends instead.
    const std::uint32_t played = (SDL_GetTicks() - p.main.startedAt) % p.lengthMs;
    if (p.main.music)
      p.endsAt = SDL_GetTicks() + (p.lengthMs - played);  // the stream has no expiry: the frame step ends it
    else
      Mix_ExpireChannel(p.main.channel, static_cast<int>(p.lengthMs - played));
  }
}

void SdlAudio::tick() {
  for (auto& [source, p] : players_) {
    if (p.main.music) {
      if (p.endsAt != 0 && !p.loop && static_cast<std::int32_t>(SDL_GetTicks() - p.endsAt) >= 0) {
        halt(p.main);
        p.endsAt = 0;
      } else if (p.loop && p.main.stream == streamStarts_ && !Mix_PlayingMusic()) {
        // Looped again after it had been set to play once and ended.
        startStream(p.main, const_cast<void*>(p.main.music), true, source->volume);
      }
      continue;
    }
    if (p.loop && p.main.chunk && !sounding(p.main) && p.main.channel >= 0) {
      auto* chunk = static_cast<Mix_Chunk*>(const_cast<void*>(p.main.chunk));
      const int ch = Mix_PlayChannel(-1, chunk, -1);
      p.main = ch >= 0 ? Voice{ch, chunk, SDL_GetTicks()} : Voice{};
    }
  }
}

}  // namespace tess::sdl
