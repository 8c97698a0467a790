/*
 * Makes test pictures and works out the pixels an image operation should give, with plain loops
 * over float colours. The colour rules share one path: read the source as floats, apply a rule to
 * each pixel, then store everything at once in a new texture, so clamping and rounding to bytes
 * happen only at the end. Pixel (x, y) sits at index x + width · y, and sources are taken as
 * const. The results are meant to be compared exactly, so the order and grouping of the float
 * operations are part of the expected answer.
 */
#pragma once

// Straightforward versions of the image operations, written the slow way the game's rules read (the
// platform's float reads and writes, one pixel at a time). The library's fast paths must give the same
// pixels; the tests compare both on random pictures.

#include "core/Rgba.h"
#include "platform/PixelArray.h"
#include "platform/TextureImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace tess::testing {

/// A random picture; `alphaZeroShare` of its pixels get alpha 0 (to exercise transparency tests).
inline TexturePtr randomTexture(int w, int h, std::uint32_t seed, double alphaZeroShare = 0.0) {
  auto t = TextureImage::create(w, h);
  // The same seed repeats the same picture with one standard library, but the distributions may
  // draw differently in another, so tests should not hard-code these pixels.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::bernoulli_distribution clear(alphaZeroShare);
  for (std::size_t i = 0; i < t->pixelCount(); ++i) {
    Rgba8& p = t->data()[i];
    p = {static_cast<unsigned char>(byte(gen)), static_cast<unsigned char>(byte(gen)),
         static_cast<unsigned char>(byte(gen)), static_cast<unsigned char>(byte(gen))};
    // Only alpha is cleared; the random colour stays, so a fast path that loses the colour of
    // transparent pixels shows up.
    if (clear(gen)) p.a = 0;
  }
  return t;
}

/// A texture holding exactly these float pixels (stored as the platform stores them).
inline TexturePtr textureOf(int w, int h, const PixelArray& pixels) {
  auto t = TextureImage::create(w, h);
  t->setPixels(pixels);
  return t;
}

namespace ref {

inline TexturePtr Scale(const TextureImage& src, int tw, int th) {
  auto out = TextureImage::create(tw, th);
  PixelArray px(static_cast<std::size_t>(tw) * th);
  for (int i = 0; i < th; ++i)
    for (int j = 0; j < tw; ++j) {
      // Samples start at the left edge, not at pixel centres: tw = 4 gives u = 0, 0.25, 0.5, 0.75
      // and does not reach 1.
      float u = static_cast<float>(j) / static_cast<float>(tw);
      float v = static_cast<float>(i) / static_cast<float>(th);
      u = u < 0 ? 0 : (u > 1 ? 1 : u);
      v = v < 0 ? 0 : (v > 1 ? 1 : v);
      px[static_cast<std::size_t>(i) * tw + j] = src.getPixelBilinear(u, v);
    }
  out->setPixels(px);
  return out;
}

// The result is h wide and w tall, and src must hold w · h entries. Clockwise is the same turn
// with the source read backwards. For 3 × 2, entry 5 of the result takes source 2
// counter-clockwise and source 6 − 1 − 2 = 3 clockwise.
template <class T>
std::vector<T> Rotate90(const std::vector<T>& src, int w, int h, bool clockwise) {
  std::vector<T> out(src.size());
  const std::size_t L = src.size();
  for (int i = 0; i < h; ++i)
    for (int c = 0; c < w; ++c) {
      const std::size_t from = static_cast<std::size_t>(i) * w + c;
      out[(h - 1 - i) + static_cast<std::size_t>(c) * h] = clockwise ? src[L - 1 - from] : src[from];
    }
  return out;
}

// --- Colour rules, one pixel at a time over the platform's float pixels ---

template <class F>
TexturePtr mapTexture(const TextureImage& src, F f) {
  PixelArray px = src.getPixels();
  for (Rgba& p : px) p = f(p);
  auto out = TextureImage::create(src.width(), src.height());
  out->setPixels(px);
  return out;
}

// Unweighted mean, so transparent pixels count fully. Adding in index order matters, because
// another order can round differently.
inline Rgba mean(const TextureImage& src) {
  float r = 0, g = 0, b = 0, a = 0;
  const PixelArray px = src.getPixels();
  for (const Rgba& p : px) {
    r += p.r;
    g += p.g;
    b += p.b;
    a += p.a;
  }
  const float n = static_cast<float>(px.size());
  return {r / n, g / n, b / n, a / n};
}

// Hue as a fraction of a turn. Greys take the first branch and give 0, so the other divisions by d
// are never by zero. For (1, 0, 0.5): −0.5 · 60 / 1 + 360 = 330, about 0.917.
inline float hue(Rgba c) {
  const float mn = std::min({c.r, c.g, c.b}), mx = std::max({c.r, c.g, c.b}), d = mx - mn;
  float h;
  if (mx == c.r)
    h = c.g >= c.b ? (d == 0 ? 0.0f : (c.g - c.b) * 60 / d) : (c.g - c.b) * 60 / d + 360;
  else if (mx == c.g)
    h = (c.b - c.r) * 60 / d + 120;
  else
    h = (c.r - c.g) * 60 / d + 240;
  return h / 360;
}

inline TexturePtr InvertTransparency(const TextureImage& s) {
  return mapTexture(s, [](Rgba p) { return Rgba{p.r, p.g, p.b, std::fabs(p.a - 1)}; });
}
inline TexturePtr MakeColorTransparent(const TextureImage& s, Rgba c) {
  return mapTexture(s, [c](Rgba p) { return p == c ? Rgba{p.r, p.g, p.b, 0} : p; });
}
inline TexturePtr Grayscale(const TextureImage& s) {
  return mapTexture(s, [](Rgba p) {
    const float g = (p.r + p.g + p.b) / 3;
    return Rgba{g, g, g, p.a};
  });
}
inline TexturePtr Negative(const TextureImage& s) {
  const Rgba m = mean(s);
  return mapTexture(s, [m](Rgba p) {
    return Rgba{p.r - (p.r - m.r) * 3, p.g - (p.g - m.g) * 3, p.b - (p.b - m.b) * 3, p.a};
  });
}
inline TexturePtr Contrast(const TextureImage& s, float contrast) {
  const Rgba m = mean(s);
  // A factor of 0 flattens the colours to the mean and 1 keeps them; negative values count as 0.
  const float k = std::max(contrast, 0.0f);
  return mapTexture(s, [m, k](Rgba p) {
    return Rgba{m.r + k * (p.r - m.r), m.g + k * (p.g - m.g), m.b + k * (p.b - m.b), p.a};
  });
}
inline TexturePtr Colorize(const TextureImage& s, Rgba c, float intensity) {
  const float k = std::max(intensity, 0.0f);
  return mapTexture(s, [c, k](Rgba p) { return Rgba{k * (p.r * c.r), k * (p.g * c.g), k * (p.b * c.b), p.a}; });
}
inline TexturePtr ColorDiapason(const TextureImage& s, Rgba start, Rgba end) {
  const float hs = hue(start), he = hue(end);
  return mapTexture(s, [hs, he](Rgba p) {
    const float h = hue(p);
    // Both ends are included and the range does not wrap: with start 0.9 and end 0.1 no hue
    // passes, so every pixel turns grey.
    if (hs <= h && h <= he) return p;
    const float g = (p.r + p.g + p.b) / 3;
    return Rgba{g, g, g, p.a};
  });
}

// --- Geometric transforms ---

inline TexturePtr Flip(const TextureImage& src, bool horizontally) {
  const int w = src.width(), h = src.height();
  auto out = TextureImage::create(w, h);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      if (horizontally)
        out->setPixel(w - 1 - x, y, src.getPixel(x, y));
      else
        out->setPixel(x, h - 1 - y, src.getPixel(x, y));
    }
  return out;
}

// Walks the result and looks up the source pixel for each place, so the turn leaves no holes. The
// size stays the same: corners turned out of the frame are lost.
inline TexturePtr Rotate(const TextureImage& srcImage, float angle) {
  const int w = srcImage.width(), h = srcImage.height();
  const PixelArray src = srcImage.getPixels();
  PixelArray dst(src.size());
  const float rad = angle * 0.017453292f;
  const float c = std::cos(rad), s = std::sin(rad);
  const int cx = w / 2, cy = h / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
      // Because of the ceiling, a tiny rounding difference can pick the next texel, so keep the
      // grouping of these sums. In a 4 × 4 picture at 90 degrees, result (3, 2) reads source (2,
      // 1).
      const int sx = static_cast<int>(std::ceil((c * dx + s * dy) + static_cast<float>(cx)));
      const int sy = static_cast<int>(std::ceil((c * dy - s * dx) + static_cast<float>(cy)));
      dst[x + w * y] = (sx < 0 || sy < 0 || sx >= w || sy >= h) ? Rgba{0, 0, 0, 0} : src[sx + w * sy];
    }
  auto out = TextureImage::create(w, h);
  out->setPixels(dst);
  return out;
}

// --- Compositing ---

inline TexturePtr Boolean(int op, const TextureImage& base, const TextureImage& add, float offX, float offY) {
  const int BW = base.width(), BH = base.height(), AW = add.width(), AH = add.height();
  const int ox = static_cast<int>(std::ceil(offX)), oy = static_cast<int>(std::ceil(offY));
  // The canvas grows just enough for the addition to fit. With BW = 4, AW = 3 and ox = 2, ex is 1:
  // the base covers columns 0 to 3 and the addition 2 to 4. With ox = −2 the base moves to column
  // 1 and the addition starts at 0.
  const int ex = std::max(std::abs(ox) + AW - BW, 0), ey = std::max(std::abs(oy) + AH - BH, 0);
  const int SW = BW + ex, SH = BH + ey;
  const int bx = ox > 0 ? 0 : ex, by = oy > 0 ? 0 : ey, ax = ox > 0 ? ox : 0, ay = oy > 0 ? oy : 0;
  auto out = TextureImage::create(SW, SH);
  PixelArray clear(static_cast<std::size_t>(SW) * SH, Rgba{0, 0, 0, 0});
  out->setPixels(0, 0, SW, SH, clear.data());
  const PixelArray basePx = base.getPixels(), addPx = add.getPixels();
  out->setPixels(bx, by, BW, BH, basePx.data());
  // Snapshot of the canvas with the base alone; the branches decide from it, not from pixels
  // already written to out.
  PixelArray R = out->getPixels();
  if (op == 0) {
    for (int y = 0; y < AH; ++y)
      for (int x = 0; x < AW; ++x) {
        const Rgba A = addPx[x + AW * y];
        out->setPixel(ax + x, ay + y, A.a != 0 ? A : R[(ax + x) + SW * (ay + y)]);
      }
  } else if (op == 1) {
    // Placing the addition on a canvas of the same size lets one index name the same spot in both.
    // The loop covers the whole canvas, so base pixels outside the addition are cleared too.
    auto scratch = TextureImage::create(SW, SH);
    scratch->setPixels(0, 0, SW, SH, clear.data());
    scratch->setPixels(ax, ay, AW, AH, addPx.data());
    const PixelArray T = scratch->getPixels();
    for (std::size_t i = 0; i < R.size(); ++i) R[i] = (R[i].a == 0 || T[i].a == 0) ? Rgba{0, 0, 0, 0} : T[i];
    out->setPixels(R);
  } else {
    for (int y = 0; y < AH; ++y)
      for (int x = 0; x < AW; ++x) {
        const Rgba A = addPx[x + AW * y];
        const Rgba P = R[(ax + x) + SW * (ay + y)];
        Rgba c = A.a != 0 ? A : P;
        // Where both are visible the result keeps the addition's colour with alpha 0; over a
        // transparent base the addition itself remains.
        if (P.a != 0 && A.a != 0) c.a = 0;
        out->setPixel(ax + x, ay + y, c);
      }
  }
  return out;
}

template <class Blend>
TexturePtr Stroke(const TextureImage& src, int thickness, Blend blend) {
  const int W = src.width(), H = src.height();
  // Blended in place, and the alpha lookup reads this same array, so earlier blends affect later
  // edge checks. Changing the order of columns, rows and steps can change the result. A pixel may
  // be blended once per step; thickness 1 reaches only the picture's border.
  PixelArray P = src.getPixels();
  auto a = [&](int x, int y) { return P[x + W * y].a; };
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y)
      for (int l = 0; l < thickness; ++l)
        if (a(x, y) > 0.01f && ((x + l < W && a(x + l, y) < 0.01f) || (x - l >= 0 && a(x - l, y) < 0.01f) ||
                                (y - l >= 0 && a(x, y - l) < 0.01f) || (y + l < H && a(x, y + l) < 0.01f) || x == l ||
                                y == l || x + l == W - 1 || y + l == H - 1))
          P[x + W * y] = blend(P[x + W * y]);
  auto out = TextureImage::create(W, H);
  out->setPixels(P);
  return out;
}

}  // namespace ref
}  // namespace tess::testing
