#include "platform/hosts/sdl/SdlRenderer.h"

#include "core/MathUtil.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/hosts/sdl/ComponentKind.h"
#include "platform/hosts/sdl/TextCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tess::sdl {

namespace {

constexpr std::uint32_t kHostMagic = 0x54534458;  // marks hostData written by this host
constexpr int kAtlasPageSize = 2048;
constexpr int kAtlasMaxSide = 256;          // textures up to this size share pages; larger ones stand alone
constexpr int kUploadBandTexels = 1 << 18;  // a megabyte of pixels goes up at a time

std::uint8_t channel(float c) { return TextureImage::toByte(c); }
SDL_Color toColor(Rgba c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

std::uint64_t bitsOf(float a, float b) {
  std::uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(y) << 32;
}

std::uint32_t bitsOf(SDL_Color c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

// A fingerprint of a sprite's drawing: its corners, texels, tint and picture with the picture's version.
std::uint64_t keyOf(const SDL_Vertex (&v)[4], const TextureImage& image) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t x) { h = (((h << 5) | (h >> 59)) ^ x) * 0x9E3779B97F4A7C15ull; };
  for (const SDL_Vertex& c : v) {
    mix(bitsOf(c.position.x, c.position.y));
    mix(bitsOf(c.tex_coord.x, c.tex_coord.y));
  }
  mix(bitsOf(v[0].color));
  mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&image)));
  mix(image.version());
  return h;
}

// Copies the part `part` of the picture with `border` pixels of its own edge around it (in the bordered
// picture's pixels, top row first) into SDL's row order: the border lets filtering at a sprite's edge
// inside an atlas page read the sprite, not its neighbour.
void topDown(const TextureImage& t, int border, const SDL_Rect& part, std::vector<Rgba8>& out) {
  const int w = t.width(), h = t.height();
  out.resize(static_cast<std::size_t>(part.w) * static_cast<std::size_t>(part.h));
  for (int row = 0; row < part.h; ++row) {
    const int srcRow = h - 1 - clamp(part.y + row - border, 0, h - 1);
    const Rgba8* src = t.data() + static_cast<std::size_t>(srcRow) * static_cast<std::size_t>(w);
    Rgba8* dst = out.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(part.w);
    for (int col = 0; col < part.w; ++col) dst[col] = src[clamp(part.x + col - border, 0, w - 1)];
  }
}

// The part of the bordered picture (top row first) that a change of `changed` reaches: the change
// itself, and the border beside any edge it touches.
SDL_Rect borderedPart(const TextureImage& t, int border, const TextureImage::Region& changed) {
  // `changed` counts rows from the bottom, the result from the top. In a 100 x 100 picture with
  // border 1, a change at x 0, y 90 of size 10 x 10 touches the left and top edges and gives {0,
  // 0, 11, 11}: ten pixels each way plus the border beside them.
  const int w = t.width(), h = t.height();
  const int top = h - (changed.y + changed.height);
  const int c0 = changed.x == 0 ? 0 : changed.x + border;
  const int c1 = changed.x + changed.width == w ? w + 2 * border : changed.x + changed.width + border;
  const int r0 = top == 0 ? 0 : top + border;
  const int r1 = changed.y == 0 ? h + 2 * border : top + changed.height + border;
  return {c0, r0, c1 - c0, r1 - r0};
}

}  // namespace

// A texture shared by many small pictures, filled in shelves: slots go left to right, and a new
// shelf starts below the tallest slot of the last one. The renderer and each picture placed here
// hold it by shared_ptr.
struct SdlRenderer::AtlasPage {
  // Expires with the renderer's token. A picture can outlive the renderer and still hold its page,
  // and the destructor then leaves the SDL texture alone.
  std::weak_ptr<Token> owner;
  SDL_Texture* texture = nullptr;
  int size = kAtlasPageSize;
  int cursorX = 0, shelfY = 0, shelfH = 0;
  // Number of HostTexture objects with a slot here: resolve raises it, ~HostTexture lowers it.
  // Single slots are not given back; the space is reused when the count reaches zero.
  int live = 0;

  ~AtlasPage() {
    if (texture && !owner.expired()) SDL_DestroyTexture(texture);
  }
  // Reserves a w x h slot and gives its top-left corner, or returns false and leaves x and y
  // alone. With 258-pixel slots on a 2048 page the eighth does not fit beside the seventh, so it
  // opens a shelf at y = 258. If the height check then fails, the new shelf stays open for a lower
  // picture.
  bool place(int w, int h, int& x, int& y) {
    if (w > size || h > size) return false;
    if (cursorX + w > size) {
      shelfY += shelfH;
      cursorX = 0;
      shelfH = 0;
    }
    if (shelfY + h > size) return false;
    x = cursorX;
    y = shelfY;
    cursorX += w;
    shelfH = std::max(shelfH, h);
    return true;
  }
};

/// What this host keeps in `TextureImage::hostData`: where the picture was uploaded, and which version.
struct HostTexture {
  std::uint32_t magic = kHostMagic;
  std::weak_ptr<SdlRenderer::Token> owner;
  SDL_Texture* own = nullptr;
  std::shared_ptr<SdlRenderer::AtlasPage> page;
  int x = 0, y = 0, w = 0, h = 0;  // the picture inside its SDL texture, top-left origin
  bool point = false;              // drawn unfiltered
  std::uint64_t version = 0;       // of the picture on the device; 0 before its first upload
  // The picture stretched to the sizes it was last painted at in memory: a piece and its shadow share
  // one, and an idle board reuses them frame after frame.
  struct Stretch {
    // The entry is reused when source rectangle and target size both match; `version` tells
    // whether the pixels are still current, and `used` is the frame number of the last use.
    SpriteCompositor::Rect src;
    int w = 0, h = 0;
    std::uint64_t version = 0, used = 0;
    std::vector<Rgba8> pixels;
  };
  std::array<Stretch, 2> stretches;

  HostTexture() = default;
  HostTexture(const HostTexture&) = delete;
  HostTexture& operator=(const HostTexture&) = delete;
  ~HostTexture() {
    if (own && !owner.expired()) SDL_DestroyTexture(own);
    // A page whose pictures have all gone starts over (a new puzzle reuses the old one's space).
    if (page && --page->live == 0) page->cursorX = page->shelfY = page->shelfH = 0;
  }
};

namespace {

// Gives the part `src` of the picture at w x h pixels, from the cache where possible. The
// reference points into a cache entry that a later call for the same picture may refill, so the
// caller must finish with it before calling again.
const std::vector<Rgba8>& stretched(HostTexture& host, const TextureImage& image, SpriteCompositor::Rect src, int w,
                                    int h, std::uint64_t frame) {
  for (auto& s : host.stretches)
    if (s.w == w && s.h == h && s.src.x == src.x && s.src.y == src.y && s.src.w == src.w && s.src.h == src.h) {
      if (s.version != image.version()) {
        // Only the pixels that read a changed one are stretched again (a drop home changes one piece).
        const TextureImage::Region c = image.changedSince(s.version);
        // Regions count rows from the bottom, the compositor's rectangles from the top: in a
        // picture 100 high, a change at y = 10 of height 20 starts at row 70.
        const SpriteCompositor::Rect fromTop{c.x, image.height() - (c.y + c.height), c.width, c.height};
        // When nothing changed the pixels are kept and just the version moves on. When restretch
        // returns false the whole picture is stretched again.
        if (!c.empty() && !SpriteCompositor::restretch(image, src, w, h, fromTop, s.pixels))
          SpriteCompositor::stretch(image, src, w, h, s.pixels);
        s.version = image.version();
      }
      s.used = frame;
      return s.pixels;
    }
  // No entry matches, so the one unused for longest is overwritten. A picture drawn at three sizes
  // in turn therefore stretches again each time.
  auto& s = *std::min_element(host.stretches.begin(), host.stretches.end(),
                              [](const auto& a, const auto& b) { return a.used < b.used; });
  SpriteCompositor::stretch(image, src, w, h, s.pixels);
  s.src = src;
  s.w = w;
  s.h = h;
  s.version = image.version();
  s.used = frame;
  return s.pixels;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Log& log) : renderer_(renderer), log_(log) {
  // The software renderer reports no limit.
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // A reported limit of 0 means no stated limit, and 16384 stands in for it. Otherwise the
    // smaller side counts, because atlas pages are square.
    maxTextureSize_ = info.max_texture_width > 0 ? std::min(info.max_texture_width, info.max_texture_height) : 16384;
    blitUprightSprites = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Both switches start out the same: painting in memory and blitting upright sprites are turned
    // on for the software renderer and off for the others.
    composeWorld = blitUprightSprites;
  }
  text_ = std::make_unique<TextCache>(renderer_, log_);
}

SdlRenderer::~SdlRenderer() {
  if (frame_) SDL_DestroyTexture(frame_);
  forgetStillLayer();
}

SDL_Texture* SdlRenderer::upload(const TextureImage& texture, HostTexture& host) {
  SDL_Texture* target = host.page ? host.page->texture : host.own;
  // Only what changed since the copy on the device goes up again (a drop home changes one piece's part).
  const TextureImage::Region changed = texture.changedSince(host.version);
  host.version = texture.version();
  if (changed.empty()) return target;
  ++stats_.uploads;
  const int border = host.page ? 1 : 0;
  const SDL_Rect part = borderedPart(texture, border, changed);
  // In bands of rows: a picture as large as a photo goes up through a small buffer, not a second copy of
  // itself.
  const int bandRows = std::max(1, kUploadBandTexels / std::max(1, part.w));
  for (int row = 0; row < part.h; row += bandRows) {
    const SDL_Rect band{part.x, part.y + row, part.w, std::min(bandRows, part.h - row)};
    topDown(texture, border, band, uploadBand_);
    const SDL_Rect rect{host.x - border + band.x, host.y - border + band.y, band.w, band.h};
    SDL_UpdateTexture(target, &rect, uploadBand_.data(), rect.w * 4);
  }
  stats_.uploadedTexels += part.w * part.h;
  return target;
}

HostTexture* SdlRenderer::place(const TextureImage& texture) {
  auto* host = static_cast<HostTexture*>(texture.hostData.get());
  if (host && host->magic == kHostMagic && host->owner.lock() == life_) return host;
  const int w = texture.width(), h = texture.height();
  if (w > maxTextureSize_ || h > maxTextureSize_) {
    if (tooLarge_.insert(&texture).second)
      log_.warning("A picture of " + std::to_string(w) + " x " + std::to_string(h) +
                   " pixels is larger than this renderer can show");
    return nullptr;
  }
  auto made = std::make_shared<HostTexture>();
  made->owner = life_;
  made->w = w;
  made->h = h;
  const bool shared = w <= kAtlasMaxSide && h <= kAtlasMaxSide && texture.wrapMode == WrapMode::Clamp &&
                      texture.filterMode == FilterMode::Bilinear;
  if (shared) {
    int px = 0, py = 0;
    std::shared_ptr<AtlasPage> page;
    for (auto& p : pages_)
      if (p->place(w + 2, h + 2, px, py)) {
        page = p;
        break;
      }
    if (!page) {
      page = std::make_shared<AtlasPage>();
      page->owner = life_;
      page->size = std::min(kAtlasPageSize, maxTextureSize_);
      pages_.push_back(page);
      if (!page->place(w + 2, h + 2, px, py)) page.reset();
    }
    if (page) {
      made->page = page;
      ++page->live;
      made->x = px + 1;
      made->y = py + 1;
    }
  }
  made->point = texture.filterMode == FilterMode::Point;
  // The slot belongs to the device host by contract; the game never reads it.
  const_cast<TextureImage&>(texture).hostData = made;
  return made.get();
}

SDL_Texture* SdlRenderer::onDevice(const TextureImage& texture, HostTexture& host) {
  // The device copy is made when something is first drawn through SDL: what the world picture in memory
  // paints from the game's own pixels never needs one.
  SDL_Texture*& target = host.page ? host.page->texture : host.own;
  if (!target) {
    const int w = host.page ? host.page->size : host.w, h = host.page ? host.page->size : host.h;
    target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!target) {
      log_.warning(std::string("Cannot make a texture on this renderer: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(target, host.point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    deviceBytes_ += static_cast<long long>(w) * h * 4;
  }
  if (host.version != texture.version()) upload(texture, host);
  return target;
}

SDL_Texture* SdlRenderer::resolve(const TextureImage& texture, SDL_FRect& texels, float& pageWidth, float& pageHeight) {
  HostTexture* host = place(texture);
  if (!host) return nullptr;
  placement(*host, texels, pageWidth, pageHeight);
  return onDevice(texture, *host);
}

void SdlRenderer::placement(const HostTexture& host, SDL_FRect& texels, float& pageWidth, float& pageHeight) {
  const float side = host.page ? static_cast<float>(host.page->size) : 0;
  pageWidth = host.page ? side : static_cast<float>(host.w);
  pageHeight = host.page ? side : static_cast<float>(host.h);
  texels = {static_cast<float>(host.x), static_cast<float>(host.y), static_cast<float>(host.w),
            static_cast<float>(host.h)};
}

void SdlRenderer::collect(SceneNode& node, bool underUI) {
  if (!node.activeSelf()) return;
  bool isUI = underUI;
  for (const auto& c : node.components()) {
    const ComponentKind kind = kindOf(*c);
    if (kind == ComponentKind::UIRect) isUI = true;
    if (kind != ComponentKind::Sprite) continue;
    auto* sr = static_cast<SpriteRenderer*>(c.get());
    if (!sr->isLive() || !sr->drawn() || !sr->drawn()->texture) continue;
    const Rgba color = sr->color * sr->sharedMaterial()->color;
    if (color.a <= 0) continue;
    const Sprite& sp = *sr->drawn();
    if (sp.rect.width <= 0 || sp.rect.height <= 0 || sp.pixelsPerUnit <= 0) continue;

    // The turned quad's four corners, projected: a tilted piece shows as the skewed shape it is. The
    // node keeps its world matrix while nothing above it moves: most pieces of a table lie still.
    const Mat4 world = node.localToWorldMatrix();
    const Vec3 lo = sp.localMin(), hi = sp.localMax();
    const Vec3 local[4] = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}};
    DrawItem item;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    bool behind = false;
    for (int i = 0; i < 4; ++i) {
      const Vec3 w = world.transformPoint(local[i]);
      float sx, sy;
      if (camera_ && !camera_->orthographic) {
        const float d = w.z - camZ_;
        if (d < camera_->nearClipPlane) behind = true;
        const float f = 1.0f / std::max(1e-4f, d * std::tan(camera_->fieldOfView * 0.5f * kDeg2Rad));
        sx = (w.x - camX_) * f * static_cast<float>(height_) * 0.5f + static_cast<float>(width_) * 0.5f;
        sy = static_cast<float>(height_) * 0.5f - (w.y - camY_) * f * static_cast<float>(height_) * 0.5f;
      } else {
        sx = ((w.x - camX_) / halfW_ + 1.0f) * static_cast<float>(width_) * 0.5f;
        sy = (1.0f - (w.y - camY_) / halfH_) * static_cast<float>(height_) * 0.5f;
      }
      item.v[i].position = {sx, sy};
      minX = std::min(minX, sx);
      maxX = std::max(maxX, sx);
      minY = std::min(minY, sy);
      maxY = std::max(maxY, sy);
    }
    if (behind || maxX < 0 || maxY < 0 || minX > static_cast<float>(width_) || minY > static_cast<float>(height_))
      continue;

    HostTexture* host = place(*sp.texture);
    if (!host) continue;
    SDL_FRect texels;
    float pw = 1, ph = 1;
    placement(*host, texels, pw, ph);
    // Sprite rectangles count rows from the bottom; SDL's from the top.
    const float texH = static_cast<float>(sp.texture->height());
    const float u0 = (texels.x + sp.rect.x) / pw, u1 = (texels.x + sp.rect.x + sp.rect.width) / pw;
    const float vTop = (texels.y + texH - (sp.rect.y + sp.rect.height)) / ph;
    const float vBottom = (texels.y + texH - sp.rect.y) / ph;
    item.v[0].tex_coord = {u0, vBottom};
    item.v[1].tex_coord = {u1, vBottom};
    item.v[2].tex_coord = {u1, vTop};
    item.v[3].tex_coord = {u0, vTop};
    const SDL_Color col = toColor(color);
    for (auto& v : item.v) v.color = col;
    item.order = sr->sortingOrder;
    item.depth = world.m[2][3] - camZ_;
    item.texture = nullptr;  // made on the device only if drawn through SDL
    item.pageWidth = pw;
    item.pageHeight = ph;
    item.image = sp.texture.get();
    item.host = host;
    item.texelX = texels.x;
    item.texelY = texels.y;
    item.filtered = sp.texture->filterMode == FilterMode::Bilinear;
    item.who = sr;
    item.key = keyOf(item.v, *sp.texture);
    items_.push_back(item);
  }
  if (isUI) uiNodes_.push_back(&node);
  for (std::size_t i = 0; i < node.childCount(); ++i) collect(*node.child(i), isUI);
}

// Draws the queued triangles with one texture and empties the queue; an empty queue costs nothing,
// so callers may flush freely. A null texture gives plain vertex colours. The queue must not mix
// textures.
void SdlRenderer::flush(SDL_Texture* texture) {
  if (vertices_.empty()) return;
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  ++stats_.batches;
  ++stats_.drawCalls;
  vertices_.clear();
  indices_.clear();
}

// Tells whether the quad is an unturned, unmirrored rectangle and, if so, gives it as a source in
// whole texels and a place on screen. Edges may be off by less than 0.01 pixel, which absorbs
// rounding in the transforms. On false the outputs are untouched.
bool SdlRenderer::uprightRects(const DrawItem& it, SDL_Rect& src, SDL_FRect& dst) {
  // Corners: 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left (SDL's y grows downwards).
  const SDL_Vertex* v = it.v;
  constexpr float e = 0.01f;
  const bool upright =
      std::fabs(v[0].position.y - v[1].position.y) < e && std::fabs(v[2].position.y - v[3].position.y) < e &&
      std::fabs(v[0].position.x - v[3].position.x) < e && std::fabs(v[1].position.x - v[2].position.x) < e &&
      v[1].position.x > v[0].position.x && v[0].position.y > v[3].position.y && v[2].tex_coord.x > v[0].tex_coord.x &&
      v[0].tex_coord.y > v[2].tex_coord.y;
  if (!upright) return false;
  // The coordinates were divided by the page size, so multiplying back may give 60.9999 for texel
  // 61; rounding restores it where a plain cast would give 60.
  src = {static_cast<int>(std::lround(v[0].tex_coord.x * it.pageWidth)),
         static_cast<int>(std::lround(v[2].tex_coord.y * it.pageHeight)),
         static_cast<int>(std::lround((v[2].tex_coord.x - v[0].tex_coord.x) * it.pageWidth)),
         static_cast<int>(std::lround((v[0].tex_coord.y - v[2].tex_coord.y) * it.pageHeight))};
  dst = {v[0].position.x, v[3].position.y, v[1].position.x - v[0].position.x, v[0].position.y - v[3].position.y};
  return true;
}

// Draws the item as a plain copy, or returns false having drawn nothing, so that the caller can
// use triangles instead.
bool SdlRenderer::copyUpright(const DrawItem& it) {
  SDL_Rect src;
  SDL_FRect dst;
  if (!uprightRects(it, src, dst)) return false;
  const SDL_Color c = it.v[0].color;
  SDL_SetTextureColorMod(it.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(it.texture, c.a);
  SDL_RenderCopyF(renderer_, it.texture, &src, &dst);
  // The texture may be a page shared with other pictures, so the tint must not stay on it.
  SDL_SetTextureColorMod(it.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(it.texture, 255);
  ++stats_.copies;
  ++stats_.drawCalls;
  return true;
}

bool SdlRenderer::compose(SDL_Color clear, std::size_t& drawn) {
  if (frame_ && (frameW_ != width_ || frameH_ != height_)) {
    SDL_DestroyTexture(frame_);
    frame_ = nullptr;
  }
  if (!frame_) {
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (!frame_) return false;
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    frameW_ = width_;
    frameH_ = height_;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) return false;
  compositor_.begin(static_cast<Rgba8*>(pixels), width_, height_, pitch / 4, Rgba8{clear.r, clear.g, clear.b, 255});
  std::size_t i = 0;
  for (; i < order_.size(); ++i) {
    const DrawItem& it = items_[order_[i].index];
    if (!it.image || !it.host) break;
    const SDL_Color c = it.v[0].color;
    const Rgba8 tint{c.r, c.g, c.b, c.a};
    SDL_Rect src;
    SDL_FRect dst;
    if (!uprightRects(it, src, dst)) {
      // A turned or tilted sprite: its two triangles, corners cut to whole pixels as the software
      // renderer cuts them (clamped first, so that a corner far off screen stays a number).
      SpriteCompositor::Point corners[4], texels[4];
      for (int k = 0; k < 4; ++k) {
        const SDL_Vertex& v = it.v[k];
        corners[k] = {static_cast<int>(std::clamp(v.position.x, -1e6f, 1e6f)) * 2,
                      static_cast<int>(std::clamp(v.position.y, -1e6f, 1e6f)) * 2};
        texels[k] = {static_cast<int>(v.tex_coord.x * it.pageWidth), static_cast<int>(v.tex_coord.y * it.pageHeight)};
      }
      const SpriteCompositor::Point origin{static_cast<int>(it.texelX), static_cast<int>(it.texelY)};
      for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        const SpriteCompositor::Point d[3] = {corners[tri[0]], corners[tri[1]], corners[tri[2]]};
        SpriteCompositor::Point t[3] = {texels[tri[0]], texels[tri[1]], texels[tri[2]]};
        compositor_.triangle(*it.image, origin, d, t, tint);
      }
      ++stats_.composed;
      continue;
    }
    // An upright sprite is stretched with filtering, unless its picture asks for none.
    if (!it.filtered) break;
    // The part of the page that belongs to this picture, in the picture's own pixels; a rectangle that
    // reaches past its picture would read a neighbour's border in the page: drawn the usual way.
    const SpriteCompositor::Rect local{src.x - static_cast<int>(it.texelX), src.y - static_cast<int>(it.texelY), src.w,
                                       src.h};
    if (local.x < 0 || local.y < 0 || local.x + local.w > it.image->width() || local.y + local.h > it.image->height())
      break;
    // The software renderer cuts a copy's place to whole pixels towards zero; so does this.
    const SpriteCompositor::Rect place{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                                       static_cast<int>(dst.h)};
    if (place.w > 0 && place.h > 0) {
      const std::vector<Rgba8>& picture = stretched(*it.host, *it.image, local, place.w, place.h, frameCount_);
      compositor_.blit(picture.data(), place.w, place.h, place.x, place.y, tint);
    }
    ++stats_.composed;
  }
  SDL_UnlockTexture(frame_);
  SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
  ++stats_.drawCalls;
  drawn = i;
  return true;
}

// Draws four corners at once, without batching, so interface parts appear in the order of the
// calls. The queue must be empty on entry, or its leftovers would be drawn with this texture;
// drawWorld ends with a flush for that reason.
void SdlRenderer::quad(SDL_Texture* texture, const SDL_FPoint (&corners)[4], const SDL_FPoint (&uv)[4],
                       SDL_Color color) {
  const int base = static_cast<int>(vertices_.size());
  for (int i = 0; i < 4; ++i) vertices_.push_back(SDL_Vertex{corners[i], color, uv[i]});
  for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  flush(texture);
}

void SdlRenderer::solidRect(float x, float y, float w, float h, Rgba color) {
  if (color.a <= 0 || w <= 0 || h <= 0) return;
  const SDL_FPoint c[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
  const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  quad(nullptr, c, uv, toColor(color));
}

// The side bars are shortened by the thickness at both ends, so a translucent colour is not laid
// twice at the corners: a box 40 high with t = 2 gets sides 36 high.
void SdlRenderer::outlineRect(float x, float y, float w, float h, float t, Rgba color) {
  solidRect(x, y, w, t, color);
  solidRect(x, y + h - t, w, t, color);
  solidRect(x, y + t, t, h - 2 * t, color);
  solidRect(x + w - t, y + t, t, h - 2 * t, color);
}

void SdlRenderer::drawWorld(Engine& engine) {
  Scene& scene = engine.scene();
  camera_ = scene.mainCamera();
  const float aspect = static_cast<float>(width_) / static_cast<float>(std::max(1, height_));
  camX_ = camY_ = 0;
  camZ_ = -10;
  halfH_ = 5;
  Rgba clearColor{0.12f, 0.12f, 0.14f, 1};
  if (camera_) {
    const Vec3 p = camera_->node().position();
    camX_ = p.x;
    camY_ = p.y;
    camZ_ = p.z;
    halfH_ = std::max(1e-4f, camera_->orthographicSize);
    clearColor = camera_->backgroundColor;
  }
  halfW_ = halfH_ * aspect;
  clearColor.a = 1;
  const SDL_Color cc = toColor(clearColor);

  items_.clear();
  uiNodes_.clear();
  for (std::size_t i = 0; i < scene.rootCount(); ++i) collect(*scene.root(i), false);

  // Lower sorting order first; within one order farther first; ties keep the scene order. Small keys are
  // sorted, not the sprites: a table of 10,000 pieces is twice as many sprites.
  order_.resize(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const float depth = items_[i].depth;
    order_[i] = {items_[i].order, std::isnan(depth) ? 0.0f : depth, static_cast<std::uint32_t>(i)};
  }
  std::sort(order_.begin(), order_.end(), [](const SortKey& a, const SortKey& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.index < b.index;
  });
  // The sprites painted in memory cover the whole view, clear colour included.
  std::size_t composed = 0;
  if (!composeWorld || !compose(cc, composed)) {
    SDL_SetRenderDrawColor(renderer_, cc.r, cc.g, cc.b, 255);
    SDL_RenderClear(renderer_);
    ++stats_.drawCalls;
    if (drawThroughLayers(cc)) composed = order_.size();
  }
  drawItems(composed, order_.size());
  stats_.sprites = static_cast<int>(items_.size());
}

void SdlRenderer::drawItems(std::size_t from, std::size_t to) {
  SDL_Texture* current = nullptr;
  for (std::size_t i = from; i < to; ++i) {
    DrawItem& it = items_[order_[i].index];
    it.texture = onDevice(*it.image, *it.host);
    if (!it.texture) continue;
    if (blitUprightSprites) {
      flush(current);
      if (copyUpright(it)) continue;
    }
    if (it.texture != current) {
      flush(current);
      current = it.texture;
    }
    const int base = static_cast<int>(vertices_.size());
    for (const auto& v : it.v) vertices_.push_back(v);
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  }
  flush(current);
}

void SdlRenderer::forgetStillLayer() {
  for (Layer& layer : layers_)
    if (layer.texture) SDL_DestroyTexture(layer.texture);
  layers_.clear();
  lastDrawnValid_ = false;
}

std::size_t SdlRenderer::findLayers(std::vector<Span>& spans) const {
  // The layer's sprites must still lead the drawing order, unchanged.
  spans.clear();
  if (layers_.empty()) return 0;
  const std::vector<Shown>& holds = layers_.front().holds;
  if (holds.size() > shownNow_.size() || !std::equal(holds.begin(), holds.end(), shownNow_.begin())) return 0;
  spans.push_back({0, holds.size()});
  return holds.size();
}

std::size_t SdlRenderer::planLayers(std::vector<Span>& spans) const {
  // The leading run of sprites that stood still since the last frame, in the same places of the drawing
  // order (a piece picked up leaves its place, and the sprites after it come a place forward: the frame
  // after that, they stand again). Only a leading run lies on the clear colour, and so shows from its
  // layer exactly as drawn one by one.
  spans.clear();
  const std::size_t n = std::min(shownNow_.size(), lastShown_.size());
  std::size_t end = 0;
  while (end < n && shownNow_[end] == lastShown_[end]) ++end;
  if (end < static_cast<std::size_t>(std::max(1, stillLayerMinRun))) return 0;
  spans.push_back({0, end});
  return end;
}

bool SdlRenderer::drawLayers(const std::vector<Span>& spans, SDL_Color clear, const View& view) {
  if (!layers_.empty() && (layerView_.width != view.width || layerView_.height != view.height)) forgetStillLayer();
  // The textures are kept from one layout to the next: a layer is as large as the screen.
  std::vector<Layer> kept = std::move(layers_);
  layers_.clear();
  std::size_t reuse = 0;
  for (const Span& span : spans) {
    Layer layer;
    for (; reuse < kept.size() && !layer.texture; ++reuse) std::swap(layer.texture, kept[reuse].texture);
    if (!layer.texture) {
      layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
      if (!layer.texture) break;
      SDL_SetTextureScaleMode(layer.texture, SDL_ScaleModeNearest);  // shown pixel for pixel
    }
    // The layer lies on the clear colour and covers it.
    const int blended = SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
    if (blended != 0 || SDL_SetRenderTarget(renderer_, layer.texture) != 0) {
      kept.push_back(std::move(layer));
      continue;
    }
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer_);
    ++stats_.drawCalls;
    drawItems(span.from, span.to);
    SDL_SetRenderTarget(renderer_, nullptr);
    layer.holds.assign(shownNow_.begin() + static_cast<std::ptrdiff_t>(span.from),
                       shownNow_.begin() + static_cast<std::ptrdiff_t>(span.to));
    // Only the part its sprites cover is shown: a table in the middle of a phone's screen leaves much of
    // it to the clear colour, and every pixel shown costs on a renderer without a GPU.
    float x0 = static_cast<float>(width_), y0 = static_cast<float>(height_), x1 = 0, y1 = 0;
    for (std::size_t i = span.from; i < span.to; ++i)
      for (const SDL_Vertex& v : items_[order_[i].index].v) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
      }
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int right = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
    const int bottom = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
    layer.rect = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    layers_.push_back(std::move(layer));
  }
  for (Layer& layer : kept)
    if (layer.texture) SDL_DestroyTexture(layer.texture);
  layerView_ = view;
  ++layerBuilds_;
  return !layers_.empty();
}

bool SdlRenderer::drawThroughLayers(SDL_Color clear) {
  const View view{camX_, camY_, camZ_, halfH_, width_, height_, bitsOf(clear)};
  shownNow_.resize(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const DrawItem& it = items_[order_[i].index];
    shownNow_[i] = {it.who, it.key};
  }
  const bool wanted = stillLayer && !composeWorld && (!camera_ || camera_->orthographic) &&
                      static_cast<int>(order_.size()) >= stillLayerMinSprites &&
                      SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  std::vector<Span>& spans = spans_;
  std::size_t layered = wanted && !layers_.empty() && layerView_ == view ? findLayers(spans) : 0;
  // New layers, once the view stood still and enough sprites did for a frame; over layers still in use, only
  // when they would hold many more (a piece dropped on the table stays above them).
  const std::size_t more = layered > 0 ? static_cast<std::size_t>(std::max(0, stillLayerMinRun)) : 0;
  viewStill_ = lastDrawnValid_ && lastView_ == view ? viewStill_ + 1 : 0;
  // A view panned by a finger often stands for a frame between two moves: layers wait for a second one.
  if (wanted && viewStill_ >= 2 && shownNow_.size() > layered + more) {
    std::vector<Span> plan;
    const std::size_t planned = planLayers(plan);
    if (static_cast<int>(planned) >= stillLayerMinSprites && planned > layered + more) {
      if (drawLayers(plan, clear, view)) {
        layered = findLayers(spans);
      } else {
        forgetStillLayer();
        layered = 0;
      }
    }
  }
  if (!wanted && !layers_.empty()) forgetStillLayer();
  // The next frame compares its sprites with these, to know which of them stood still.
  lastShown_.swap(shownNow_);
  lastView_ = view;
  lastDrawnValid_ = true;
  if (layered == 0) return false;
  std::size_t at = 0;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    drawItems(at, spans[k].from);
    if (layers_[k].rect.w > 0 && layers_[k].rect.h > 0)
      SDL_RenderCopy(renderer_, layers_[k].texture, &layers_[k].rect, &layers_[k].rect);
    ++stats_.drawCalls;
    at = spans[k].to;
  }
  drawItems(at, order_.size());
  stats_.layered = static_cast<int>(layered);
  return true;
}

// Paints a node's picture into the given box, multiplied by the tint of its widget state; without
// a sprite the box is filled with the plain colour.
void SdlRenderer::uiImage(SceneNode& node, float x, float y, float w, float h, Rgba tint) {
  auto* img = node.getComponent<UIImage>();
  if (!img || !img->isLive()) return;
  const Rgba color = img->color * tint;
  if (!img->sprite || !img->sprite->texture) {
    solidRect(x, y, w, h, color);
    return;
  }
  const Sprite& sp = *img->sprite;
  SDL_FRect texels;
  float pw = 1, ph = 1;
  SDL_Texture* tex = resolve(*sp.texture, texels, pw, ph);
  if (!tex) return;
  if (img->preserveAspect && sp.rect.width > 0 && sp.rect.height > 0) {
    // The smaller ratio fits the whole sprite in, centred: a 50 x 50 sprite in a 200 x 100 box
    // gets s = 2, becomes 100 x 100 and moves 50 pixels right.
    const float s = std::min(w / sp.rect.width, h / sp.rect.height);
    const float dw = sp.rect.width * s, dh = sp.rect.height * s;
    x += (w - dw) / 2;
    y += (h - dh) / 2;
    w = dw;
    h = dh;
  }
  const float texH = static_cast<float>(sp.texture->height());
  const float u0 = (texels.x + sp.rect.x) / pw, u1 = (texels.x + sp.rect.x + sp.rect.width) / pw;
  const float vTop = (texels.y + texH - (sp.rect.y + sp.rect.height)) / ph;
  const float vBottom = (texels.y + texH - sp.rect.y) / ph;
  const SDL_FPoint c[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
  const SDL_FPoint uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
  // The software renderer maps the two triangles of a large textured quad differently, which showed a
  // full-screen picture torn along its diagonal: an upright image is blitted there, as sprites are.
  if (blitUprightSprites) {
    // copyUpright needs the texture, its size and the corners, so the sorting values are left at
    // zero.
    DrawItem it{0, 0, tex, pw, ph, {}};
    for (int i = 0; i < 4; ++i) it.v[i] = SDL_Vertex{c[i], toColor(color), uv[i]};
    if (copyUpright(it)) return;
  }
  quad(tex, c, uv, toColor(color));
}

// Draws the nodes in tree order, so children cover their parents; within a node the picture comes
// first, then toggle, slider and text.
void SdlRenderer::drawUI(Engine& engine) {
  const float H = static_cast<float>(height_);
  for (SceneNode* node : uiNodes_) {
    auto* rect = node->getComponent<UIRect>();
    // Nodes below a UIRect are listed even when they have none themselves; with no box to fill
    // they are skipped.
    if (!rect || !rect->isLive()) continue;
    const RectF r = rect->screenRect();
    // Screen rectangles measure from the bottom and SDL from the top: in a view 720 high, a box at
    // y = 20 of height 100 starts at 720 - 20 - 100 = 600.
    const float x = r.x, y = H - r.y - r.height, w = r.width, h = r.height;

    // Pressed and disabled looks tint the widget's own picture, and a disabled button greys its label.
    Rgba tint = Rgba::white();
    auto* button = node->getComponent<UIButton>();
    if (button && !button->isLive()) button = nullptr;
    // Being disabled comes before being pressed, so a button disabled while held looks disabled.
    if (button && !button->interactable)
      tint = {0.55f, 0.55f, 0.55f, 0.6f};
    else if (button && button->pressed())
      tint = {0.7f, 0.7f, 0.7f, 1};
    // The presence of a UIImage decides, not whether it is live: a button whose image is not live
    // gets no plain background.
    if (node->getComponent<UIImage>())
      uiImage(*node, x, y, w, h, tint);
    else if (button)
      solidRect(x, y, w, h, Rgba{0.22f, 0.34f, 0.52f, 0.95f} * tint);

    if (auto* toggle = node->getComponent<UIToggle>(); toggle && toggle->isLive()) {
      const Rgba fade = toggle->interactable ? Rgba::white() : Rgba{1, 1, 1, 0.45f};
      // The box is a square as large as the shorter side allows, at the left edge and centred in
      // height, which leaves the rest of a wide toggle free for its label.
      const float s = std::min(w, h);
      const float bx = x, by = y + (h - s) / 2;
      solidRect(bx, by, s, s, Rgba{0.1f, 0.1f, 0.12f, 0.85f} * fade);
      outlineRect(bx, by, s, s, std::max(2.0f, s * 0.08f), Rgba{0.85f, 0.85f, 0.9f, 1} * fade);
      if (toggle->isOn())
        solidRect(bx + s * 0.25f, by + s * 0.25f, s * 0.5f, s * 0.5f, Rgba{0.35f, 0.8f, 0.45f, 1} * fade);
    }
    if (auto* slider = node->getComponent<UISlider>(); slider && slider->isLive()) {
      const Rgba fade = slider->interactable ? Rgba::white() : Rgba{1, 1, 1, 0.45f};
      const float t = std::max(4.0f, h * 0.25f);
      const float ty = y + (h - t) / 2;
      // Clamping keeps the fill inside the track. At 0.25 on a track 200 wide the fill is 50
      // pixels and the knob is centred there; at either end half of the knob reaches past the
      // track.
      const float at = clamp01(slider->normalizedValue());
      solidRect(x, ty, w, t, Rgba{0.2f, 0.2f, 0.24f, 0.9f} * fade);
      solidRect(x, ty, w * at, t, Rgba{0.3f, 0.6f, 0.95f, 1} * fade);
      const float hs = std::max(8.0f, h * 0.8f);
      solidRect(x + w * at - hs / 2, y + (h - hs) / 2, hs, hs, Rgba{0.92f, 0.92f, 0.95f, 1} * fade);
    }
    if (auto* text = node->getComponent<UIText>(); text && text->isLive() && !text->text.empty()) {
      Rgba color = text->color;
      // Just the direct parent is asked for a button, so a label nested deeper keeps its full
      // colour.
      if (SceneNode* p = node->parent())
        if (auto* pb = p->getComponent<UIButton>(); pb && !pb->interactable) color = color * Rgba{1, 1, 1, 0.5f};
      // The text is made at its final pixel size: a font size of 20 at a scale of 1.5 gives 30.
      // The limits of 4 and 256 bound the size of the label textures.
      const int px = clamp(static_cast<int>(std::lround(text->fontSize * engine.screen().uiScale)), 4, 256);
      const int align = text->alignment == TextAlignment::Left ? 0 : text->alignment == TextAlignment::Right ? 2 : 1;
      const TextCache::Label label = text_->get(text->font ? text->font->path : std::string(), px, text->text, align);
      if (!label.texture) continue;
      // A label wider than its box is shrunk to fit rather than cut.
      const float s = std::min({1.0f, w / static_cast<float>(label.width), h / static_cast<float>(label.height)});
      // A label of 300 x 30 in a box of 200 x 40 gets s = 2/3 and is drawn at 200 x 20; a smaller
      // label is not enlarged.
      const float lw = static_cast<float>(label.width) * s, lh = static_cast<float>(label.height) * s;
      const float lx = align == 0 ? x : align == 2 ? x + w - lw : x + (w - lw) / 2;
      const SDL_FRect dst{lx, y + (h - lh) / 2, lw, lh};
      const SDL_Color c = toColor(color);
      SDL_SetTextureColorMod(label.texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(label.texture, c.a);
      SDL_RenderCopyF(renderer_, label.texture, nullptr, &dst);
      ++stats_.drawCalls;
    }
  }
  // Comes after the last label is copied, so that no label texture is still needed in this frame.
  text_->endFrame();
}

// Relies on the camera position and half sizes that drawWorld set in the same frame. Points are
// mapped flat, without regard to their depth.
void SdlRenderer::drawDebug(Engine& engine) {
  const DebugDraw& dd = engine.debugDraw();
  auto project = [&](Vec3 w) {
    return SDL_FPoint{((w.x - camX_) / halfW_ + 1.0f) * static_cast<float>(width_) * 0.5f,
                      (1.0f - (w.y - camY_) / halfH_) * static_cast<float>(height_) * 0.5f};
  };
  for (const auto& l : dd.lines()) {
    const SDL_Color c = toColor(l.color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    const SDL_FPoint a = project(l.from), b = project(l.to);
    SDL_RenderDrawLineF(renderer_, a.x, a.y, b.x, b.y);
    ++stats_.drawCalls;
  }
  for (const auto& b : dd.boxes()) {
    const SDL_FPoint lo = project(b.center - b.size * 0.5f), hi = project(b.center + b.size * 0.5f);
    // The y axis turns over in the projection, so the lower corner in the world has the larger y
    // on screen; taking the minimum gives the top-left corner.
    const float x = std::min(lo.x, hi.x), y = std::min(lo.y, hi.y);
    const float w = std::fabs(hi.x - lo.x), h = std::fabs(hi.y - lo.y);
    if (b.filled) {
      solidRect(x, y, w, h, b.color);
    } else {
      const SDL_Color c = toColor(b.color);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      const SDL_FRect fr{x, y, w, h};
      SDL_RenderDrawRectF(renderer_, &fr);
      ++stats_.drawCalls;
    }
  }
}

void SdlRenderer::draw(Engine& engine) {
  stats_.batches = 0;
  stats_.copies = 0;
  stats_.uploads = 0;
  stats_.uploadedTexels = 0;
  stats_.composed = 0;
  stats_.drawCalls = 0;
  stats_.layered = 0;
  ++frameCount_;
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  width_ = std::max(1, width_);
  height_ = std::max(1, height_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  drawWorld(engine);
  drawUI(engine);
  if (debugOverlay) drawDebug(engine);
  stats_.atlasPages = static_cast<int>(pages_.size());
  stats_.deviceBytes = deviceBytes_;
  stats_.layerBuilds = layerBuilds_;
}

}  // namespace tess::sdl
