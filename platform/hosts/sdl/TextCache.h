#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>

namespace tess {
class Log;
}

namespace tess::sdl {

/// Rendered UI labels, kept as white textures (tinted when drawn) while they are in use.
class TextCache {
 public:
  struct Label {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };

  TextCache(SDL_Renderer* renderer, Log& log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  /// The label for `text` in the font file at `path` (empty: the default font) at `pixels` size;
  /// an empty label when the font cannot be opened (reported once per file).
  Label get(const std::string& path, int pixels, const std::string& text, int alignment);
  /// Drops labels that were not asked for during the last `frames` calls of `endFrame`.
  void endFrame(int frames = 120);

 private:
  struct Entry {
    Label label;
    std::uint64_t lastUsed = 0;
  };
  TTF_Font* font(const std::string& path, int pixels);

  SDL_Renderer* renderer_;
  Log& log_;
  bool ttfReady_ = false;
  std::uint64_t frame_ = 0;
  std::map<std::string, TTF_Font*> fonts_;
  std::map<std::string, bool> badFonts_;
  std::map<std::string, Entry> labels_;
};

}  // namespace tess::sdl
