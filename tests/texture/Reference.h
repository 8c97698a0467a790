#pragma once

// Straightforward versions of the image operations, written the slow way the game's rules read (the
// platform's float reads and writes, one pixel at a time). The library's fast paths must give the same
// pixels; the tests compare both on random pictures.

#include "core/Rgba.h"
#include "platform/PixelArray.h"
#include "platform/TextureImage.h"

#include <cstdint>
#include <random>

namespace tess::testing {

/// A random picture; `alphaZeroShare` of its pixels get alpha 0 (to exercise transparency tests).
inline TexturePtr randomTexture(int w, int h, std::uint32_t seed, double alphaZeroShare = 0.0) {
  auto t = TextureImage::create(w, h);
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::bernoulli_distribution clear(alphaZeroShare);
  for (std::size_t i = 0; i < t->pixelCount(); ++i) {
    Rgba8& p = t->data()[i];
    p = {static_cast<unsigned char>(byte(gen)), static_cast<unsigned char>(byte(gen)),
         static_cast<unsigned char>(byte(gen)), static_cast<unsigned char>(byte(gen))};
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
      float u = static_cast<float>(j) / static_cast<float>(tw);
      float v = static_cast<float>(i) / static_cast<float>(th);
      u = u < 0 ? 0 : (u > 1 ? 1 : u);
      v = v < 0 ? 0 : (v > 1 ? 1 : v);
      px[static_cast<std::size_t>(i) * tw + j] = src.getPixelBilinear(u, v);
    }
  out->setPixels(px);
  return out;
}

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

}  // namespace ref
}  // namespace tess::testing
