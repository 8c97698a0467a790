#pragma once

// Helpers for the generation tests and benchmark: pictures, knob images, and plain float-pixel cuts as
// references for the generator's 8-bit cut.

#include "core/Vec2.h"
#include "generation/PuzzleElement.h"
#include "platform/Random.h"
#include "platform/SceneNode.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextureImage.h"
#include "platform/services/ImageCodec.h"
#include "texture/TextureUtility.h"

#include <cmath>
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
  return ImageCodec::decodeFile(std::string(TESSARINE_SOURCE_DIR) + "/app/data/knob.png").texture;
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

struct ReferencePuzzle {
  std::vector<PuzzleElement> grid;  ///< row by row from the top row
  Vec2 ratio;
};

/// The grid of elements the generator makes, sides drawn from `random` (which the caller seeds as the
/// generator would) in the generator's order; `cutPiece(element, x, y)` gives each its texture and pivot.
template <typename CutPiece>
ReferencePuzzle elementGrid(const TextureImage& picture, const TextureImage& knob, int C, int R, int B, Random& random,
                            CutPiece cutPiece) {
  ReferencePuzzle out;
  out.ratio = {static_cast<float>(picture.width()) / static_cast<float>(C) / static_cast<float>(B),
               static_cast<float>(picture.height()) / static_cast<float>(R) / static_cast<float>(B)};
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
      cutPiece(e, x, y);
    }
  }
  return out;
}

/// The cut with the literal block and sampling arithmetic, with nothing shared or skipped: the knob read
/// and turned as float pixels, one mask built per cell, each block starting at the truncated
/// (x · B − ox) · rx, rx · maskWidth wide, read as float pixels and masked by `ApplyMask`. Where one
/// element unit is a whole number of pixels, this is the exact cut.
inline ReferencePuzzle literalCut(const TextureImage& picture, const TextureImage& knob, int C, int R, int B,
                                  Random& random) {
  const float H = static_cast<float>(picture.height());
  const float rx = static_cast<float>(picture.width()) / static_cast<float>(C) / static_cast<float>(B);
  const float ry = H / static_cast<float>(R) / static_cast<float>(B);
  return elementGrid(picture, knob, C, R, B, random, [&](PuzzleElement& e, int x, int y) {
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
  });
}

/// One piece cut where every picture pixel has one element unit, done plainly in float pixels: picture
/// column X is unit X · C · B / W and the row t rows below the top is unit t · R · B / H (whole-number
/// division); the piece takes every pixel whose units fall inside its mask (found by walking the whole
/// picture) and multiplies each pixel's alpha by the mask at those units. The pivot is the cell's
/// top-left corner (x · W / C, y · H / R from the top) inside the piece image.
struct SeamPiece {
  TexturePtr texture;  ///< null when the piece holds no pixel
  int x = 0, y = 0;    ///< lower-left pixel of the block
  Vec2 pivot;
};
inline SeamPiece seamPiece(const TextureImage& picture, const PuzzleElement& e, int C, int R, int B, int x, int y) {
  const long long W = picture.width(), H = picture.height();
  const auto columnUnit = [&](long long X) { return X * C * B / W; };
  const auto rowUnit = [&](long long t) { return t * R * B / H; };
  const long long u0 = static_cast<long long>(x) * B - static_cast<int>(e.pixelOffset.x);
  const long long v0 = static_cast<long long>(y) * B - static_cast<int>(e.pixelOffset.y);
  long long left = -1, right = -1, top = -1, bottomEnd = -1;
  for (long long X = 0; X < W; ++X) {
    const long long u = columnUnit(X) - u0;
    if (u >= 0 && u < e.maskWidth) {
      if (left < 0) left = X;
      right = X + 1;
    }
  }
  for (long long t = 0; t < H; ++t) {
    const long long v = rowUnit(t) - v0;
    if (v >= 0 && v < e.maskHeight) {
      if (top < 0) top = t;
      bottomEnd = t + 1;
    }
  }
  SeamPiece out;
  if (left < 0 || top < 0) return out;
  const int bw = static_cast<int>(right - left), bh = static_cast<int>(bottomEnd - top);
  out.x = static_cast<int>(left);
  out.y = static_cast<int>(H - bottomEnd);
  PixelArray block = picture.getPixels(out.x, out.y, bw, bh);
  for (int i = 0; i < bh; ++i)
    for (int j = 0; j < bw; ++j) {
      const long long t = H - 1 - (out.y + i);
      const int column = static_cast<int>(columnUnit(left + j) - u0);
      const int row = e.maskHeight - 1 - static_cast<int>(rowUnit(t) - v0);  // mask rows count from the bottom
      block[static_cast<std::size_t>(i * bw + j)].a *= e.maskAt(column, row);
    }
  out.texture = TextureImage::create(bw, bh);
  out.texture->setPixels(block);
  const double cornerX = static_cast<double>(x) * static_cast<double>(W) / C;
  const double cornerY = static_cast<double>(y) * static_cast<double>(H) / R;  // from the top
  out.pivot = {static_cast<float>((cornerX - static_cast<double>(left)) / bw),
               static_cast<float>(1 - (cornerY - static_cast<double>(top)) / bh)};
  return out;
}

/// The whole cut by `seamPiece`, sides drawn as the generator draws them.
inline ReferencePuzzle seamCut(const TextureImage& picture, const TextureImage& knob, int C, int R, int B,
                               Random& random) {
  return elementGrid(picture, knob, C, R, B, random, [&](PuzzleElement& e, int x, int y) {
    SeamPiece piece = seamPiece(picture, e, C, R, B, x, y);
    e.texture = piece.texture;
    e.pivot = piece.pivot;
  });
}

/// How the pieces under `root` cover an opaque `picture` when laid over each other at the places their
/// objects and pivots give them (the frame's top-left at the world origin, `ppu` pixels per unit).
struct CoverTally {
  int offGrid = 0;          ///< pieces whose texels fall between picture pixels
  int outside = 0;          ///< covered texels outside the frame
  int wrongColour = 0;      ///< covered texels of another colour than the picture's
  int uncovered = 0;        ///< picture pixels whose pieces' alphas add up to less than 255
  int twice = 0;            ///< … to more than 255
  int partial = 0;          ///< texels partly covered (soft seams)
  std::string firstFaults;  ///< where the first few uncovered or twice-covered pixels are
};
inline CoverTally coverOf(const SceneNode& root, const TextureImage& picture, float ppu) {
  const int w = picture.width(), h = picture.height();
  std::vector<int> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  CoverTally out;
  for (std::size_t i = 0; i < root.childCount(); ++i) {
    const SceneNode& piece = *root.child(i);
    const Sprite& s = *piece.getComponent<SpriteRenderer>()->sprite;
    const TextureImage& t = *s.texture;
    const float leftF = piece.position().x * ppu - s.pivot.x * static_cast<float>(t.width());
    const float bottomF = static_cast<float>(h) + piece.position().y * ppu - s.pivot.y * static_cast<float>(t.height());
    const int left = static_cast<int>(std::lround(leftF)), bottom = static_cast<int>(std::lround(bottomF));
    if (std::fabs(leftF - static_cast<float>(left)) > 0.01f || std::fabs(bottomF - static_cast<float>(bottom)) > 0.01f)
      ++out.offGrid;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const Rgba8 px = t.data()[y * t.width() + x];
        const int X = left + x, Y = bottom + y;
        if (X < 0 || Y < 0 || X >= w || Y >= h) {
          if (px.a != 0) ++out.outside;
          continue;
        }
        const std::size_t at = static_cast<std::size_t>(Y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(X);
        const Rgba8 src = picture.data()[at];
        if (px.a > 0 && (px.r != src.r || px.g != src.g || px.b != src.b)) ++out.wrongColour;
        if (px.a > 0 && px.a < 255) ++out.partial;
        alpha[at] += px.a;
      }
  }
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    if (alpha[i] == 255) continue;
    (alpha[i] < 255 ? out.uncovered : out.twice)++;
    if (out.uncovered + out.twice <= 5)
      out.firstFaults += " " + std::to_string(i % static_cast<std::size_t>(w)) + "," +
                         std::to_string(i / static_cast<std::size_t>(w)) + ":" + std::to_string(alpha[i]);
  }
  return out;
}

}  // namespace tess::test
