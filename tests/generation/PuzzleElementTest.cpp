#include "generation/PuzzleElement.h"

#include "GenerationKit.h"
#include "texture/TextureUtility.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tess {
namespace {

/// A knob image of kw × kh whose every pixel has its own alpha, so that any misplaced, mirrored or
/// turned stamp shows up; the float pixels are what the constructor reads.
struct Knob {
  int kw, kh;
  TextureImage texture;
  PixelArray top;
  PixelArray left;

  Knob(int w, int h) : kw(w), kh(h), texture(w, h), top(static_cast<std::size_t>(w * h)) {
    for (int v = 0; v < kh; ++v)
      for (int u = 0; u < kw; ++u)
        top[static_cast<std::size_t>(v * kw + u)] =
            Rgba{1, 1, 1, static_cast<float>(1 + v * kw + u) / static_cast<float>(kw * kh + 1)};
    left = TextureUtility::Rotate90(top, kw, kh, false);
  }
  /// Alpha of knob pixel (u across, v up from the row that meets the piece).
  float at(int u, int v) const { return top[static_cast<std::size_t>(v * kw + u)].a; }
};

/// The mask described by where each knob lies and which way it points, worked out independently of the
/// stamping walk: stamps are applied in the order top, bottom, left, right.
std::vector<float> expectedMask(const Knob& k, int B, int t, int l, int b, int r, int& mw, int& mh) {
  const int ox = l == 1 ? k.kh : 0, ow = r == 1 ? k.kh : 0, oy = t == 1 ? k.kh : 0, oh = b == 1 ? k.kh : 0;
  mw = B + ox + ow;
  mh = B + oy + oh;
  const int c0 = (B - k.kw) / 2;
  std::vector<float> m(static_cast<std::size_t>(mw * mh), 0.0f);
  auto cell = [&](int c, int row) -> float& { return m[static_cast<std::size_t>(row * mw + c)]; };
  for (int row = oh; row < oh + B; ++row)
    for (int c = ox; c < ox + B; ++c) cell(c, row) = 1;
  auto stamp = [&](int c, int row, float a, bool knob) {
    if (knob)
      cell(c, row) = a;
    else
      cell(c, row) = cell(c, row) * (1 - a);
  };
  // Knob pixel (u, v): u runs along the edge, v away from the cell (v = 0 meets the piece).
  for (int v = 0; v < k.kh; ++v) {
    for (int u = 0; u < k.kw; ++u) {
      const float a = k.at(u, v);
      const int along = c0 + u, mirrored = c0 + k.kw - 1 - u;
      // Top: a knob points up above the square; a hole points down into it.
      if (t == 1) stamp(ox + along, oh + B + v, a, true);
      if (t == -1) stamp(ox + mirrored, oh + B - 1 - v, a, false);
    }
  }
  for (int v = 0; v < k.kh; ++v)
    for (int u = 0; u < k.kw; ++u) {
      const float a = k.at(u, v);
      const int along = c0 + u, mirrored = c0 + k.kw - 1 - u;
      // Bottom: a knob points down below the square (half a turn); a hole points up into it.
      if (b == 1) stamp(ox + mirrored, oh - 1 - v, a, true);
      if (b == -1) stamp(ox + along, v, a, false);
    }
  for (int v = 0; v < k.kh; ++v)
    for (int u = 0; u < k.kw; ++u) {
      const float a = k.at(u, v);
      // Left: a knob points left (the quarter turn counter-clockwise); a hole points right into it.
      if (l == 1) stamp(ox - 1 - v, oh + c0 + u, a, true);
      if (l == -1) stamp(v, oh + c0 + k.kw - 1 - u, a, false);
    }
  for (int v = 0; v < k.kh; ++v)
    for (int u = 0; u < k.kw; ++u) {
      const float a = k.at(u, v);
      // Right: a knob points right; a hole points left into the square.
      if (r == 1) stamp(ox + B + v, oh + c0 + k.kw - 1 - u, a, true);
      if (r == -1) stamp(ox + B - 1 - v, oh + c0 + u, a, false);
    }
  return m;
}

TEST(PuzzleElementMask, EverySideCombinationMatchesWhereTheKnobsPoint) {
  struct Case {
    int kw, kh, B;
  };
  // B = kw puts the knob flush with the corners (holes of two sides overlap); odd kw with even B rounds
  // c0 toward zero.
  for (const Case& cs : {Case{4, 3, 4}, Case{4, 3, 8}, Case{5, 2, 8}, Case{3, 4, 10}}) {
    const Knob k(cs.kw, cs.kh);
    for (int t = -1; t <= 1; ++t)
      for (int l = -1; l <= 1; ++l)
        for (int b = -1; b <= 1; ++b)
          for (int r = -1; r <= 1; ++r) {
            SCOPED_TRACE("knob " + std::to_string(cs.kw) + "x" + std::to_string(cs.kh) + " B " + std::to_string(cs.B) +
                         " sides t" + std::to_string(t) + " l" + std::to_string(l) + " b" + std::to_string(b) + " r" +
                         std::to_string(r));
            int mw = 0, mh = 0;
            const std::vector<float> want = expectedMask(k, cs.B, t, l, b, r, mw, mh);
            const PuzzleElement e(t, l, b, r, cs.B, k.texture, k.top, k.left);
            EXPECT_EQ(e.maskWidth, mw);
            EXPECT_EQ(e.maskHeight, mh);
            EXPECT_EQ(e.pixelOffset.x, l == 1 ? static_cast<float>(cs.kh) : 0.0f);
            EXPECT_EQ(e.pixelOffset.y, t == 1 ? static_cast<float>(cs.kh) : 0.0f);
            EXPECT_EQ(e.pixelOffset.width, r == 1 ? static_cast<float>(cs.kh) : 0.0f);
            EXPECT_EQ(e.pixelOffset.height, b == 1 ? static_cast<float>(cs.kh) : 0.0f);
            ASSERT_EQ(e.maskValues().size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i)
              ASSERT_EQ(e.maskValues()[i], want[i]) << "column " << i % mw << " row " << i / mw;
          }
  }
}

TEST(PuzzleElementMask, SizesCornersAndCentring) {
  const Knob k(4, 3);
  const PuzzleElement flat(0, 0, 0, 0, 8, k.texture, k.top, k.left);
  EXPECT_EQ(flat.maskWidth, 8);
  EXPECT_EQ(flat.maskHeight, 8);
  for (float v : flat.maskValues()) EXPECT_EQ(v, 1.0f);

  const PuzzleElement holes(-1, -1, -1, -1, 8, k.texture, k.top, k.left);
  EXPECT_EQ(holes.maskWidth, 8);
  EXPECT_EQ(holes.maskHeight, 8);

  const PuzzleElement knobs(1, 1, 1, 1, 8, k.texture, k.top, k.left);
  ASSERT_EQ(knobs.maskWidth, 14);
  ASSERT_EQ(knobs.maskHeight, 14);
  for (int cornerX : {0, 11})
    for (int cornerY : {0, 11})
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(knobs.maskAt(cornerX + dx, cornerY + dy), 0.0f);

  // B = 200 and a 51-wide knob: c0 = 74, so the top knob begins 74 units into the square.
  const Knob wide(51, 2);
  const PuzzleElement top(1, 0, 0, 0, 200, wide.texture, wide.top, wide.left);
  EXPECT_EQ(top.maskAt(73, 200), 0.0f);
  EXPECT_EQ(top.maskAt(74, 200), wide.at(0, 0));
  EXPECT_EQ(top.maskAt(74 + 50, 200), wide.at(50, 0));
  EXPECT_EQ(top.maskAt(74 + 51, 200), 0.0f);
}

TEST(PuzzleElementMask, KnobAndMatchingHoleShareOnePixelsCoverage) {
  // A knob pixel of coverage 0.3 leaves 0.7 in the neighbour's hole: a piece with a right knob and its
  // right-hand neighbour with a left hole, sampled at the same picture point.
  TextureImage tex(2, 1);
  PixelArray top{Rgba{1, 1, 1, 0.3f}, Rgba{1, 1, 1, 1.0f}};
  PixelArray left = TextureUtility::Rotate90(top, 2, 1, false);
  const PuzzleElement a(0, 0, 0, 1, 4, tex, top, left);
  const PuzzleElement b(0, -1, 0, 0, 4, tex, top, left);
  // c0 = 1: the knob lies along rows 1..2 of both; a's margin column 4 is b's square column 0.
  for (int row = 1; row <= 2; ++row) {
    const float knob = a.maskAt(4, row), hole = b.maskAt(0, row);
    EXPECT_FLOAT_EQ(knob + hole, 1.0f) << "row " << row;
  }
  EXPECT_FLOAT_EQ(a.maskAt(4, 2), 0.3f);
  EXPECT_FLOAT_EQ(b.maskAt(0, 2), 0.7f);
  EXPECT_FLOAT_EQ(a.maskAt(4, 1), 1.0f);
  EXPECT_FLOAT_EQ(b.maskAt(0, 1), 0.0f);
}

TEST(PuzzleElementMask, SharedMasksEqualOwnMasks) {
  const Knob k(4, 3);
  PuzzleElement::MaskCache cache;
  for (int pass = 0; pass < 2; ++pass)  // the second pass takes every mask from the cache
    for (int t = -1; t <= 1; ++t)
      for (int r = -1; r <= 1; ++r) {
        const PuzzleElement own(t, 1, -1, r, 9, k.texture, k.top, k.left);
        const PuzzleElement shared(t, 1, -1, r, 9, k.texture, k.top, k.left, cache);
        EXPECT_EQ(shared.maskWidth, own.maskWidth);
        EXPECT_EQ(shared.maskHeight, own.maskHeight);
        EXPECT_EQ(shared.pixelOffset, own.pixelOffset);
        EXPECT_EQ(shared.maskValues(), own.maskValues());
      }
}

PixelArray opaqueBlock(int w, int h, float alpha) {
  PixelArray p(static_cast<std::size_t>(w * h));
  for (int i = 0; i < w * h; ++i)
    p[static_cast<std::size_t>(i)] = Rgba{static_cast<float>(i % 7) / 7.0f, 0.25f, 0.5f, alpha};
  return p;
}

TEST(PuzzleElementApplyMask, StretchesTheMaskOverTheResult) {
  const Knob k(4, 3);
  const PuzzleElement e(1, -1, 1, 1, 5, k.texture, k.top, k.left);  // 8 × 11 units, varied values
  ASSERT_EQ(e.maskWidth, 8);
  ASSERT_EQ(e.maskHeight, 11);

  // Twice the mask size: every mask value covers a 2 × 2 block; the colours stay.
  {
    TextureImage result(16, 22);
    const std::uint64_t before = result.version();
    PixelArray px = opaqueBlock(16, 22, 1.0f);
    const PixelArray original = px;
    e.ApplyMask(px, result);
    EXPECT_GT(result.version(), before);
    for (int i = 0; i < 22; ++i)
      for (int j = 0; j < 16; ++j) {
        const std::size_t n = static_cast<std::size_t>(i * 16 + j);
        EXPECT_EQ(px[n].a, e.maskAt(j / 2, i / 2)) << j << "," << i;  // changed in place
        EXPECT_EQ(px[n].r, original[n].r);
        EXPECT_EQ(result.data()[n], TextureImage::toRgba8(px[n]));
      }
  }
  // Smaller than the mask: 3 × 4 samples columns 0, 2, 5 and rows 0, 2, 5, 8 (nearest lower sample).
  {
    TextureImage result(3, 4);
    PixelArray px = opaqueBlock(3, 4, 0.5f);
    e.ApplyMask(px, result);
    const int columns[] = {0, 2, 5}, rowsSampled[] = {0, 2, 5, 8};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(px[static_cast<std::size_t>(i * 3 + j)].a, 0.5f * e.maskAt(columns[j], rowsSampled[i]));
  }
}

TEST(PuzzleElementCut, StraightFromThePictureGivesThePlainFloatCutsBytes) {
  // Every byte value in every channel; units stretched over several pixels, squeezed below one pixel,
  // one to one, and a knob reaching over the picture's edge (cut off there).
  const Knob k(4, 3);
  std::mt19937 rng(7);
  TextureImage picture(64, 48);
  for (std::size_t i = 0; i < picture.pixelCount(); ++i) {
    const auto v = static_cast<unsigned>(rng());
    picture.data()[i] = Rgba8{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(i % 256)};
  }
  struct Case {
    int t, l, b, r, B, cols, rows, x, y;
  };
  for (const Case& c :
       {Case{1, -1, 1, 1, 5, 7, 5, 3, 2}, Case{-1, 1, -1, 1, 6, 20, 16, 5, 4}, Case{1, 1, 1, 1, 8, 8, 6, 4, 3},
        Case{0, 0, 0, 0, 4, 3, 2, 2, 1}, Case{-1, -1, -1, -1, 9, 5, 5, 2, 2}, Case{1, 1, 0, 0, 5, 4, 4, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " base " + std::to_string(c.B));
    const PuzzleElement e(c.t, c.l, c.b, c.r, c.B, k.texture, k.top, k.left);
    const PictureUnits units{64, 48, c.cols, c.rows, c.B};
    const test::SeamPiece want = test::seamPiece(picture, e, c.cols, c.rows, c.B, c.x, c.y);
    ASSERT_NE(want.texture, nullptr);
    const PuzzleElement::Block block = e.BlockOn(units, c.x, c.y);
    EXPECT_EQ(block.x, want.x);
    EXPECT_EQ(block.y, want.y);
    const TexturePtr fast = e.CutFromPicture(picture, units, c.x, c.y);
    ASSERT_NE(fast, nullptr);
    ASSERT_EQ(fast->width(), want.texture->width());
    ASSERT_EQ(fast->height(), want.texture->height());
    EXPECT_EQ(fast->pixels32(), want.texture->pixels32());
  }
}

}  // namespace
}  // namespace tess
