/*
 * Checks the operations that move pixels without blending them: flipping, expanding, cropping,
 * cropping to content and rotating. Expected results come from tables of positions and sizes
 * worked out by hand, or from the reference versions in testing::ref, and are compared as exact
 * bytes. Refused input must return null and leave one warning, so those tests clear the shared log
 * before each call.
 */
#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/Reference.h"

#include <gtest/gtest.h>

#include <limits>

namespace tess {
namespace {

using TU = TextureUtility;
using testing::randomTexture;

// Both texts are compared with the logged warnings, so they must follow any change to the wording
// in TextureUtility.
const char* const kExpandRefused = "Expand is impossible! New size should be bigger than _source rect";
const char* const kCropRefused = "Crop is impossible! Crop _rect should be within _source rect";

Rgba8 at(const TextureImage& t, int x, int y) { return t.data()[static_cast<std::size_t>(y) * t.width() + x]; }

// The block of `t` at (x, y) of w × h, as 8-bit pixels.
std::vector<Rgba8> block(const TextureImage& t, int x, int y, int w, int h) {
  // Pixels are gathered row by row from y upwards, the order pixels32() uses, so a result can be
  // compared as a whole vector. The block must lie inside t, as nothing checks it.
  std::vector<Rgba8> out;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(at(t, x + i, y + j));
  return out;
}

TEST(Flip, MatchesPixelByPixelMirrorAndUndoesItself) {
  // One pixel wide or high is the edge case where one of the two flips has nothing to swap.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {7, 1}, {13, 8}};
  std::uint32_t seed = 200;
  for (auto [w, h] : sizes) {
    auto src = randomTexture(w, h, seed++);
    for (bool horizontally : {true, false}) {
      auto once = horizontally ? TU::FlipHorizontally(*src) : TU::FlipVertically(*src);
      ASSERT_NE(once, nullptr);
      EXPECT_EQ(once->pixels32(), testing::ref::Flip(*src, horizontally)->pixels32()) << w << "x" << h;
      auto twice = horizontally ? TU::FlipHorizontally(*once) : TU::FlipVertically(*once);
      EXPECT_EQ(twice->pixels32(), src->pixels32());
    }
  }
  auto column = randomTexture(1, 5, 3);
  EXPECT_EQ(TU::FlipHorizontally(*column)->pixels32(), column->pixels32()) << "one pixel wide: unchanged";
}

TEST(Expand, PlacesTheSourceByAlignmentOnTransparentRed) {
  auto src = randomTexture(2, 2, 4);
  struct Case {
    TU::Alignment alignment;
    int x0, y0;
  };
  // With a 2 × 2 source on 5 × 4, right means column 5 − 2 = 3, top means row 4 − 2 = 2, and
  // centre is (5 − 2) / 2 = 1.5 rounded down to 1.
  const Case cases[] = {
      {TU::Alignment::TopLeft, 0, 2},    {TU::Alignment::TopRight, 3, 2},    {TU::Alignment::TopCenter, 1, 2},
      {TU::Alignment::BottomLeft, 0, 0}, {TU::Alignment::BottomRight, 3, 0}, {TU::Alignment::BottomCenter, 1, 0},
  };
  const Rgba8 canvas{255, 0, 0, 0};
  for (const Case& c : cases) {
    auto out = TU::Expand(*src, 5, 4, c.alignment);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), 5);
    ASSERT_EQ(out->height(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= c.x0 && x < c.x0 + 2 && y >= c.y0 && y < c.y0 + 2;
        EXPECT_EQ(at(*out, x, y), inside ? at(*src, x - c.x0, y - c.y0) : canvas)
            << "alignment " << static_cast<int>(c.alignment) << " at " << x << "," << y;
      }
  }
  auto bare = TU::Expand(*src, 5, 4, static_cast<TU::Alignment>(6));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->pixels32(), std::vector<Rgba8>(20, canvas)) << "unknown alignment: canvas only";
  EXPECT_EQ(TU::Expand(*src, 2, 2, TU::Alignment::TopRight)->pixels32(), src->pixels32()) << "same size: a copy";
}

TEST(Expand, RefusesASmallerSize) {
  auto src = randomTexture(4, 3, 5);
  // One dimension that is too small is enough to refuse, even when the other fits.
  for (auto [w, h] : {std::pair{3, 3}, {4, 2}, {0, 0}}) {
    Log::current().clear();
    EXPECT_EQ(TU::Expand(*src, w, h, TU::Alignment::BottomLeft), nullptr);
    EXPECT_EQ(Log::current().count(LogLevel::Warning, kExpandRefused), 1);
  }
}

TEST(Crop, CutsTheCeiledBlock) {
  auto src = randomTexture(10, 8, 6);
  struct Case {
    RectF rect;
    int x0, y0, w, h;
  };
  // In the third row 1.2, 0.5, 2.1 and 3.9 become 2, 1, 3 and 4. The block therefore ends at
  // column 2 + 3 = 5, although the unrounded edge, 1.2 + 2.1 = 3.3, would round up to 4.
  const Case cases[] = {
      {{0, 0, 10, 8}, 0, 0, 10, 8},            // whole picture: a copy
      {{2, 3, 4, 5}, 2, 3, 4, 5},              // ends exactly at the top
      {{1.2f, 0.5f, 2.1f, 3.9f}, 2, 1, 3, 4},  // each field rounded up by itself
      {{9, 7, 1, 1}, 9, 7, 1, 1},
  };
  for (const Case& c : cases) {
    auto out = TU::Crop(*src, c.rect);
    ASSERT_NE(out, nullptr) << c.rect.x << "," << c.rect.y;
    EXPECT_EQ(out->width(), c.w);
    EXPECT_EQ(out->height(), c.h);
    EXPECT_EQ(out->pixels32(), block(*src, c.x0, c.y0, c.w, c.h));
  }
}

TEST(Crop, RefusesBlocksOutsideOrEmpty) {
  auto src = randomTexture(10, 8, 7);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The sign has to be tested before rounding, since −0.1 rounds up to 0 and would pass. The limit
  // has to be tested after it as well: 0.5 + 9.5 is exactly 10, but the rounded block is 1 + 10 =
  // 11. NaN makes every ordered comparison false, so it must not slip through as being in range.
  const RectF refused[] = {
      {-1, 0, 5, 5},
      {0, -0.1f, 5, 5},
      {0, 0, -1, 5},
      {1, 0, 10, 5},
      {0, 0, 5, -2},
      {0, 4, 5, 4.5f},
      {0.5f, 0, 9.5f, 5},  // passes the float tests but its rounded block reaches
                           // column 10
      {0, 0, 0, 5},
      {0, 0, 5, 0},  // empty
      {nan, 0, 2, 2},
  };
  for (const RectF& r : refused) {
    Log::current().clear();
    EXPECT_EQ(TU::Crop(*src, r), nullptr) << r.x << "," << r.y << "," << r.width << "," << r.height;
    EXPECT_EQ(Log::current().count(LogLevel::Warning, kCropRefused), 1);
  }
}

TEST(AutoCrop, CutsAwayTheBorder) {
  // The clear pixel has a visible colour under zero alpha, so the transparency crop has to judge
  // by alpha and not by colour.
  const Rgba8 clear{10, 20, 30, 0}, solid{1, 2, 3, 255}, paper{255, 255, 255, 255};
  auto make = [](int w, int h, Rgba8 fill) {
    auto t = TextureImage::create(w, h);
    std::fill_n(t->data(), t->pixelCount(), fill);
    return t;
  };
  struct Case {
    const char* name;
    TexturePtr src;
    bool byColour;
    int x0, y0, w, h;
  };
  auto opaque = make(6, 5, solid);
  auto transparent = make(6, 5, clear);
  auto corner = make(6, 5, clear);
  corner->data()[0] = solid;
  auto island = make(6, 5, clear);
  island->data()[2 * 6 + 1] = solid;  // (1, 2)
  island->data()[3 * 6 + 3] = solid;  // (3, 3)
  auto wide = make(6, 5, clear);
  wide->data()[1 * 6 + 0] = solid;
  wide->data()[3 * 6 + 5] = solid;
  auto framed = make(6, 5, paper);
  framed->data()[1 * 6 + 2] = solid;
  framed->data()[2 * 6 + 4] = {255, 255, 255, 254};
  // The kept block is the smallest one around the remaining pixels: island has (1, 2) and (3, 3),
  // giving 3 × 2 from (1, 2). In framed, the pixel at (4, 2) differs from paper only by alpha 254
  // and still counts. With nothing to keep, as in transparent and all paper, the whole picture
  // comes back.
  const Case cases[] = {
      {"opaque", opaque, false, 0, 0, 6, 5},        {"transparent", transparent, false, 0, 0, 6, 5},
      {"corner", corner, false, 0, 0, 1, 1},        {"island", island, false, 1, 2, 3, 2},
      {"edge to edge", wide, false, 0, 1, 6, 3},    {"paper border", framed, true, 2, 1, 3, 2},
      {"colour nowhere", opaque, true, 0, 0, 6, 5}, {"all paper", make(3, 3, paper), true, 0, 0, 3, 3},
  };
  for (const Case& c : cases) {
    auto out = c.byColour ? TU::AutoCropColor(*c.src, TextureImage::toRgba(paper)) : TU::AutoCropTransparency(*c.src);
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_EQ(out->width(), c.w) << c.name;
    EXPECT_EQ(out->height(), c.h) << c.name;
    EXPECT_EQ(out->pixels32(), block(*c.src, c.x0, c.y0, c.w, c.h)) << c.name;
  }
}

TEST(Rotate, ZeroIsExactAndHalfTurnPivotsOffCentre) {
  auto src = randomTexture(4, 4, 8);
  EXPECT_EQ(TU::Rotate(*src, 0)->pixels32(), src->pixels32());

  auto half = TU::Rotate(*src, 180);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The pivot is (2, 2), so result (x, y) reads source (4 − x, 4 − y): (1, 1) reads (3, 3),
      // while row or column 0 would read index 4, outside the picture, and stays clear.
      const Rgba8 expected = (x == 0 || y == 0) ? Rgba8{} : at(*src, 4 - x, 4 - y);
      EXPECT_EQ(at(*half, x, y), expected) << x << "," << y;
    }

  auto quarter = TU::Rotate(*src, 90);
  // Column 0 lies 2 left of the pivot, so it reads source row 2 + 2 = 4, just past the top.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(at(*quarter, 0, y), Rgba8{}) << "column 0 is uncovered, row " << y;
  // Counter-clockwise: the middle of the right edge moves towards the top. Result (2, 3) reads source
  // (ceil(1 + 2), ceil(0 − 0 + 2)) = (3, 2), up to the float error of cos 90°.
  EXPECT_EQ(at(*quarter, 2, 3), at(*src, 3, 2));
}

TEST(Rotate, MatchesTheFloatRuleAtManyAngles) {
  auto src = randomTexture(33, 20, 9);
  auto wide = randomTexture(300, 21, 11);  // wider than the blocks the fast path works in
  // Negative angles and those beyond a full turn are included; 725° is two turns and 5°. Equality
  // is exact, so any faster path has to round each coordinate as the reference does.
  for (float angle : {0.0f, 1.0f, 30.0f, 45.0f, 90.0f, 133.7f, 180.0f, -60.0f, 270.0f, 725.0f}) {
    EXPECT_EQ(TU::Rotate(*src, angle)->pixels32(), testing::ref::Rotate(*src, angle)->pixels32()) << angle;
    EXPECT_EQ(TU::Rotate(*wide, angle)->pixels32(), testing::ref::Rotate(*wide, angle)->pixels32()) << angle;
  }
  auto odd = randomTexture(1, 7, 10);
  EXPECT_EQ(TU::Rotate(*odd, 45)->pixels32(), testing::ref::Rotate(*odd, 45)->pixels32());
  // An infinite angle has no sine or cosine, so no source pixel can be found; the result is a
  // clear picture of the same pixel count, not null.
  auto none = TU::Rotate(*src, std::numeric_limits<float>::infinity());
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->pixels32(), std::vector<Rgba8>(src->pixelCount(), Rgba8{}));
}

}  // namespace
}  // namespace tess
