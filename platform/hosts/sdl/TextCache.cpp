/*
 * Turns UI strings into textures and hands out the stored one while it keeps being asked for. A
 * request runs from get() through font() to SDL_ttf. endFrame() advances the counter that get()
 * stamps on labels, so it has to run once per frame. The textures stay the cache's, so a Label is
 * good only until its entry is dropped.
 */
#include "platform/hosts/sdl/TextCache.h"

#include "platform/Log.h"

#ifndef TESSARINE_DEFAULT_FONT
#define TESSARINE_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace tess::sdl {

TextCache::TextCache(SDL_Renderer* renderer, Log& log) : renderer_(renderer), log_(log) {
  ttfReady_ = TTF_WasInit() > 0 || TTF_Init() == 0;
  if (!ttfReady_) log_.warning(std::string("UI text is off: the font library did not start: ") + TTF_GetError());
}

TextCache::~TextCache() {
  for (auto& [key, e] : labels_)
    if (e.label.texture) SDL_DestroyTexture(e.label.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
}

// An open font is kept per file and size, a failed one per file alone: after one failure other
// sizes of that file return null without a second warning.
TTF_Font* TextCache::font(const std::string& path, int pixels) {
  const std::string file = path.empty() ? std::string(TESSARINE_DEFAULT_FONT) : path;
  const std::string key = file + "|" + std::to_string(pixels);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (badFonts_.count(file)) return nullptr;
  TTF_Font* f = TTF_OpenFont(file.c_str(), pixels);
  if (!f) {
    badFonts_[file] = true;
    log_.warning("Cannot open the font " + file + ": " + TTF_GetError());
    return nullptr;
  }
  fonts_[key] = f;
  return f;
}

TextCache::Label TextCache::get(const std::string& path, int pixels, const std::string& text, int alignment) {
  if (!ttfReady_ || text.empty()) return {};
  const std::string key = path + "|" + std::to_string(pixels) + "|" + std::to_string(alignment) + "|" + text;
  if (auto it = labels_.find(key); it != labels_.end()) {
    it->second.lastUsed = frame_;
    return it->second.label;
  }
  TTF_Font* f = font(path, pixels);
  if (!f) return {};
  // The alignment is a setting of the shared font, so it is set before each rendering.
  TTF_SetFontWrappedAlign(f, alignment == 0   ? TTF_WRAPPED_ALIGN_LEFT
                             : alignment == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_CENTER);
  // Wrapping at width 0 breaks lines only where the text has line feeds.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!s) return {};
  Entry e;
  e.label.texture = SDL_CreateTextureFromSurface(renderer_, s);
  e.label.width = s->w;
  e.label.height = s->h;
  SDL_FreeSurface(s);
  if (!e.label.texture) return {};
  SDL_SetTextureBlendMode(e.label.texture, SDL_BLENDMODE_BLEND);
  e.lastUsed = frame_;
  labels_[key] = e;
  return e.label;
}

void TextCache::endFrame(int frames) {
  ++frame_;
  for (auto it = labels_.begin(); it != labels_.end();) {
    // With 120 frames, a label last used at frame 10 survives the check at 130 and goes at 131.
    if (frame_ - it->second.lastUsed > static_cast<std::uint64_t>(frames)) {
      SDL_DestroyTexture(it->second.label.texture);
      it = labels_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tess::sdl
