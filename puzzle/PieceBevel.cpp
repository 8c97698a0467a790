#include "puzzle/PieceBevel.h"

#include "core/MathUtil.h"
#include "platform/SceneNode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

namespace tess {

namespace {

constexpr float kTurnToRedo = 2;                  ///< degrees a piece turns before its light is worked out again
constexpr float kLighten = 0.45f;                 ///< how far the lit edge goes toward white
constexpr float kDarken = 0.40f;                  ///< how far the edge in the shade goes toward black
constexpr float kLightX = -0.6f, kLightY = 0.8f;  ///< toward the light over the table, from the upper left

/// The bevel's width in texels: about a twenty-fifth of a world unit, at least two texels.
int radiusFor(const Sprite& s) { return std::clamp(static_cast<int>(std::lround(s.pixelsPerUnit * 0.04f)), 2, 12); }

/// Sums of `in` over a window of 2r + 1 along rows (step 1) or columns (step = width), outside counting 0.
void boxSum(const std::vector<int>& in, std::vector<int>& out, int width, int height, int r, bool alongRows) {
  const int n = alongRows ? width : height, lines = alongRows ? height : width;
  const std::size_t step = alongRows ? 1 : static_cast<std::size_t>(width);
  for (int line = 0; line < lines; ++line) {
    const std::size_t first =
        alongRows ? static_cast<std::size_t>(line) * static_cast<std::size_t>(width) : static_cast<std::size_t>(line);
    int sum = 0;
    for (int k = 0; k < std::min(r, n); ++k) sum += in[first + static_cast<std::size_t>(k) * step];
    for (int k = 0; k < n; ++k) {
      if (k + r < n) sum += in[first + static_cast<std::size_t>(k + r) * step];
      if (k - r - 1 >= 0) sum -= in[first + static_cast<std::size_t>(k - r - 1) * step];
      out[first + static_cast<std::size_t>(k) * step] = sum;
    }
  }
}

}  // namespace

void PieceBevel::Shade(const TextureImage& _picture, float _angleDegrees, int _radius, TextureImage& _out) {
  const int w = _picture.width(), h = _picture.height();
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const Rgba8* in = _picture.data();
  Rgba8* out = _out.data();
  // The alpha blurred over the bevel's width: it falls from full to none across the edge, and how it
  // falls says which way the edge faces.
  std::vector<int> alpha(count), rows(count), blurred(count);
  for (std::size_t i = 0; i < count; ++i) alpha[i] = in[i].a;
  boxSum(alpha, rows, w, h, _radius, true);
  boxSum(rows, blurred, w, h, _radius, false);
  // The light as the piece sees it: turned back by the piece's own turn.
  const float a = -_angleDegrees * kDeg2Rad;
  const float lx = kLightX * std::cos(a) - kLightY * std::sin(a), ly = kLightX * std::sin(a) + kLightY * std::cos(a);
  const float side = static_cast<float>(2 * _radius + 1);
  // Across a straight edge the window's sum of alpha rises by a column of `side` full texels a step; the
  // difference of the two neighbours spans two steps.
  const float unit = 2 * 255.0f * side;
  const auto at = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return blurred[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      Rgba8 p = in[i];
      if (p.a != 0) {
        // Rows run up from the bottom, so the alpha's rise toward +y is toward the picture's top.
        const float gx = static_cast<float>(at(x + 1, y) - at(x - 1, y)) / unit;
        const float gy = static_cast<float>(at(x, y + 1) - at(x, y - 1)) / unit;
        const float facing = std::clamp(-(gx * lx + gy * ly), -1.0f, 1.0f);  // the edge's outward side · light
        const auto shade = [facing](unsigned char c) {
          const float v = static_cast<float>(c);
          const float lit = facing > 0 ? v + (255 - v) * kLighten * facing : v * (1 + kDarken * facing);
          return static_cast<unsigned char>(std::clamp(std::lround(lit), 0L, 255L));
        };
        if (facing != 0) p = Rgba8{shade(p.r), shade(p.g), shade(p.b), p.a};
      }
      out[i] = p;
    }
  }
  _out.apply();
}

void PieceBevel::Update(const std::vector<Target>& _renderers, double _budgetSeconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (auto& [key, e] : entries) e.wanted = false;
  bool madeOne = false;
  for (const Target& t : _renderers) {
    SpriteRenderer* r = t.renderer;
    if (!r || !r->sprite || !r->sprite->texture) continue;
    Entry& e = entries[r];
    if (e.renderer.get() != r) e = Entry{Ref<SpriteRenderer>(r), nullptr, 0, 0, Quat{}, nullptr, false};
    e.wanted = true;
    const TextureImage& picture = *r->sprite->texture;
    // Most pieces lie still: their turn is read again only when it changed.
    const Quat turn = r->node().rotation();
    const bool turned = !e.look || !(turn == e.turn);
    const float angle = turned ? turn.eulerAngles().z : e.angle;
    const bool fresh = e.look && e.source == r->sprite && e.version == picture.version() &&
                       std::fabs(deltaAngle(e.angle, angle)) < kTurnToRedo;
    if (fresh) {
      r->look = e.look;
      continue;
    }
    if (madeOne && std::chrono::duration<double>(Clock::now() - start).count() > _budgetSeconds) {
      r->look = e.source == r->sprite ? e.look : nullptr;  // a stale light for now beats none at all
      continue;
    }
    madeOne = true;
    TexturePtr shaded = e.look && e.look->texture && e.look->texture->width() == picture.width() &&
                                e.look->texture->height() == picture.height() && e.source == r->sprite
                            ? e.look->texture
                            : TextureImage::create(picture.width(), picture.height());
    if (!shaded) continue;
    shaded->wrapMode = picture.wrapMode;
    Shade(picture, angle, radiusFor(*r->sprite), *shaded);
    // A new sprite each time: the host sees that what it draws changed.
    e.look = Sprite::create(shaded, r->sprite->rect, r->sprite->pivot, r->sprite->pixelsPerUnit);
    e.source = r->sprite;
    e.version = picture.version();
    e.angle = angle;
    e.turn = turn;
    r->look = e.look;
  }
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.wanted && it->second.renderer) {
      ++it;
      continue;
    }
    if (SpriteRenderer* r = it->second.renderer.get()) r->look = nullptr;
    it = entries.erase(it);
  }
}

void PieceBevel::Clear() {
  for (auto& [key, e] : entries)
    if (SpriteRenderer* r = e.renderer.get()) r->look = nullptr;
  entries.clear();
}

}  // namespace tess
