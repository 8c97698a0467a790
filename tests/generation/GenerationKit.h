#pragma once

// Helpers for the generation tests and benchmark: pictures, knob images, and a cut that follows the
// float-pixel description step by step, as the reference for the generator's 8-bit cut.

#include "core/Vec2.h"
#include "generation/PuzzleElement.h"
#include "platform/ImageCodec.h"
#include "platform/Random.h"
#include "platform/TextureImage.h"
#include "texture/TextureUtility.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#ifndef TESSARINE_SOURCE_DIR
#define TESSARINE_SOURCE_DIR "."
#endif

namespace tess::test {

/// The knob shape shipped with the game.
inline TexturePtr shippedKnob() {
  return ImageCodec::decodeFile(std::string(TESSARINE_SOURCE_DIR) + "/app/assets/knob.png").texture;
}

/// A kw × kh knob: an ellipse standing on the bottom row, with soft (partial) edges.
inline TexturePtr ellipseKnob(int kw, int kh) {
  auto t = TextureImage::create(kw, kh);
  for (int y = 0; y < kh; ++y)
    for (int x = 0; x < kw; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - static_cast<float>(kw) / 2) / (static_cast<float>(kw) / 3);
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(kh);
      const float d = dx * dx + dy * dy;
      const float a = d < 0.8f ? 1.0f : (d < 1.0f ? (1.0f - d) / 0.2f : 0.0f);
      t->setPixel(x, y, Rgba{1, 1, 1, a});
    }
  return t;
}

/// A picture of random colours; opaque, or with random alpha too.
inline TexturePtr randomPicture(int w, int h, const std::string& name, unsigned seed, bool opaque) {
  auto t = TextureImage::create(w, h);
  t->name = name;
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < t->pixelCount(); ++i) {
    const auto v = static_cast<std::uint32_t>(rng());
    t->data()[i] =
        Rgba8{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
              opaque ? static_cast<unsigned char>(255) : static_cast<unsigned char>(v >> 24)};
  }
  return t;
}

struct LiteralPuzzle {
  std::vector<PuzzleElement> grid;  ///< row by row from the top row
  Vec2 ratio;
};

/// The cut as described, with nothing shared or skipped: the knob read and turned as float pixels,
/// one mask built per cell, each block read as float pixels, masked and written into its texture.
/// The sides are drawn from `random`, which the caller seeds as the generator would.
inline LiteralPuzzle literalCut(const TextureImage& picture, const TextureImage& knob, int C, int R, int B,
                                Random& random) {
  LiteralPuzzle out;
  const float W = static_cast<float>(picture.width()), H = static_cast<float>(picture.height());
  const float rx = W / static_cast<float>(C) / static_cast<float>(B);
  const float ry = H / static_cast<float>(R) / static_cast<float>(B);
  out.ratio = {rx, ry};
  const PixelArray topPixels = knob.getPixels();
  const PixelArray leftPixels = TextureUtility::Rotate90(topPixels, knob.width(), knob.height(), false);
  out.grid.reserve(static_cast<std::size_t>(C * R));
  for (int y = 0; y < R; ++y) {
    for (int x = 0; x < C; ++x) {
      const int top = y == 0 ? 0 : -out.grid[static_cast<std::size_t>((y - 1) * C + x)].bottom;
      const int left = x == 0 ? 0 : -out.grid[static_cast<std::size_t>(y * C + x - 1)].right;
      const int bottom = y == R - 1 ? 0 : 2 * random.range(-1, 1) + 1;
      const int right = x == C - 1 ? 0 : 2 * random.range(-1, 1) + 1;
      PuzzleElement& e = out.grid.emplace_back(top, left, bottom, right, B, knob, topPixels, leftPixels);
      const float ox = e.pixelOffset.x, oh = e.pixelOffset.height;
      const int px = static_cast<int>((static_cast<float>(x * B) - ox) * rx);
      const int py = static_cast<int>((H - static_cast<float>((y + 1) * B) * ry) - oh * ry);
      const int bw = static_cast<int>(rx * static_cast<float>(e.maskWidth));
      const int bh = static_cast<int>(ry * static_cast<float>(e.maskHeight));
      PixelArray block = picture.getPixels(px, py, bw, bh);
      auto texture = TextureImage::create(bw, bh);
      texture->wrapMode = WrapMode::Clamp;
      e.ApplyMask(block, *texture);
      e.texture = texture;
      e.pivot = {rx * (ox / static_cast<float>(bw)), 1 - ry * (e.pixelOffset.y / static_cast<float>(bh))};
    }
  }
  return out;
}

}  // namespace tess::test
