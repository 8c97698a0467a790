/*
 * Checks how TextureUtility combines pictures: blending two colours, taking alpha from a mask,
 * joining two pictures on a shared canvas and painting bands along edges. Small hand-built
 * pictures pin exact pixels, sizes and warnings, while random ones are compared with the reference
 * versions in testing::ref, which must agree byte for byte. The log reached through Log::current()
 * is shared state, so a test that counts warnings clears it before the calls it counts.
 */
#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/Reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

using TU = TextureUtility;
using testing::randomTexture;

// Widening to size_t before multiplying keeps the index from overflowing an int. Nothing checks
// bounds, so x and y must lie inside t.
Rgba8 at(const TextureImage& t, int x, int y) { return t.data()[static_cast<std::size_t>(y) * t.width() + x]; }

TexturePtr filled(int w, int h, Rgba8 p) {
  auto t = TextureImage::create(w, h);
  std::fill_n(t->data(), t->pixelCount(), p);
  return t;
}

TEST(BlendColors, EveryMode) {
  // c1 is the first operand, so order matters where a mode subtracts or divides: red in
  // Subtraction is 0.2 − 1 = −0.8, blue in Subdivide is 0.6 / 0.25 = 2.4. Alpha takes part too, as
  // 1 + 0.5 = 1.5 in Additive shows, and nothing is clamped.
  const Rgba c1{0.2f, 0.4f, 0.6f, 1}, c2{1, 0.5f, 0.25f, 0.5f};
  struct Case {
    TU::BlendMode mode;
    Rgba expected;
  };
  // The last two rows cast numbers that match none of the modes above them and expect the first
  // colour back unchanged.
  const Case cases[] = {
      {TU::BlendMode::Normal, c2},
      {TU::BlendMode::Additive, {1.2f, 0.9f, 0.85f, 1.5f}},
      {TU::BlendMode::Subtraction, {-0.8f, -0.1f, 0.35f, 0.5f}},
      {TU::BlendMode::Multiply, {0.2f, 0.2f, 0.15f, 0.5f}},
      {TU::BlendMode::Subdivide, {0.2f, 0.8f, 2.4f, 2}},
      {TU::BlendMode::MaskAlpha, {0.2f, 0.4f, 0.6f, 0.5f}},
      {static_cast<TU::BlendMode>(6), c1},
      {static_cast<TU::BlendMode>(-1), c1},
  };
  for (const Case& c : cases) {
    const Rgba r = TU::BlendColors(c1, c2, c.mode);
    EXPECT_NEAR(r.r, c.expected.r, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(r.g, c.expected.g, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(r.b, c.expected.b, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(r.a, c.expected.a, 1e-6f) << static_cast<int>(c.mode);
  }
  // Float division gives infinity for 1 / 0 and NaN for 0 / 0. These need their own checks,
  // because EXPECT_NEAR fails whenever the difference is NaN.
  const Rgba div = TU::BlendColors({1, 0, 1, 1}, {0, 0, 1, 1}, TU::BlendMode::Subdivide);
  EXPECT_TRUE(std::isinf(div.r));
  EXPECT_TRUE(std::isnan(div.g));
  EXPECT_EQ(TU::BlendColors(Rgba::white(), Rgba::red(), TU::BlendMode::Additive).a, 2);
}

TEST(ApplyMask, StretchesTheMaskAlphaOverTheSource) {
  auto src = randomTexture(4, 4, 300);
  auto mask = TextureImage::create(2, 2);
  // Four different alphas reveal a swapped row or column, and the 9s must not reach the result.
  // Each mask pixel covers 2 × 2 source pixels: (3, 1) takes mask pixel (1, 0), alpha 20, in place
  // of its own alpha.
  mask->data()[0] = {9, 9, 9, 10};
  mask->data()[1] = {9, 9, 9, 20};
  mask->data()[2] = {9, 9, 9, 30};
  mask->data()[3] = {9, 9, 9, 40};
  auto out = TU::ApplyMask(*src, *mask);
  ASSERT_NE(out, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const Rgba8 s = at(*src, x, y);
      EXPECT_EQ(at(*out, x, y), (Rgba8{s.r, s.g, s.b, at(*mask, x / 2, y / 2).a})) << x << "," << y;
    }
  // Same size: alpha pixel for pixel. Uneven sizes take the lower neighbour: (x · MW) / W.
  auto same = randomTexture(4, 4, 301);
  auto copied = TU::ApplyMask(*src, *same);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copied->data()[i].a, same->data()[i].a);
  // Four source columns read mask columns 0, 1, 3 and 5, and four rows read mask rows 0, 0, 1 and
  // 2.
  auto wide = randomTexture(7, 3, 302);
  auto uneven = TU::ApplyMask(*src, *wide);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(*uneven, x, y).a, at(*wide, x * 7 / 4, 3 * y / 4).a);
}

TEST(ApplyMask, ArrayFormChangesTheArrayAndTheGivenTexture) {
  auto mask = randomTexture(3, 5, 303);
  PixelArray px(6 * 4, Rgba{0.2f, 0.4f, 0.6f, 2});
  px[0] = {1.5f, -1, 0.5f, 1};
  auto target = TextureImage::create(6, 4);
  TextureImage* before = target.get();
  const auto version = target->version();
  TU::ApplyMask(px, *mask, *target);
  EXPECT_EQ(target.get(), before);
  EXPECT_GT(target->version(), version) << "applied";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // The array must hold the mask's alpha as the exact float converted from its byte, replacing
      // the initial 2. With a 3 × 5 mask, pixel (5, 3) reads mask pixel (2, 3).
      const float alpha = TextureImage::toRgba(at(*mask, x * 3 / 6, 5 * y / 4)).a;
      EXPECT_EQ(px[y * 6 + x].a, alpha) << x << "," << y;
      EXPECT_EQ(at(*target, x, y), TextureImage::toRgba8(px[y * 6 + x]));
    }
  EXPECT_EQ(px[0].r, 1.5f) << "the array keeps unclamped colours; only the texture limits them";

  Log::current().clear();
  PixelArray wrong(5);
  TU::ApplyMask(wrong, *mask, *target);
  EXPECT_EQ(Log::current().count(LogLevel::Warning,
                                 "ApplyMask is impossible! _sourcePixels should hold as many pixels as _result"),
            1);
}

TEST(BooleanOperation, SizesAndPlacementsByOffset) {
  const Rgba8 b{10, 0, 0, 255}, a{0, 20, 0, 255};
  struct Case {
    int bw, bh, aw, ah;
    Vec2 offset;
    int sw, sh, bx, by, ax, ay;
  };
  // Each axis is worked out alone after the offset is rounded up. The canvas is max(base, addition
  // + |offset|) long. A positive offset leaves the base at 0 and moves the addition; zero or less
  // puts the addition at 0 and the base against the far edge. Widths 4 and 4 at −2 give 6, with
  // the base at 6 − 4 = 2; widths 4 and 2 at −1 give max(4, 3) = 4, so both start at 0.
  const Case cases[] = {
      {4, 4, 2, 2, {3, 1}, 5, 4, 0, 0, 3, 1},        {4, 4, 4, 4, {-2, 0}, 6, 4, 2, 0, 0, 0},
      {4, 4, 2, 2, {-1, 0}, 4, 4, 0, 0, 0, 0},       {2, 2, 4, 4, {0, 0}, 4, 4, 2, 2, 0, 0},
      {4, 4, 2, 2, {0.2f, -0.7f}, 4, 4, 0, 0, 1, 0},  // the offset counts as (1, 0)
      {3, 2, 2, 2, {1, 3}, 3, 5, 0, 0, 1, 3},
  };
  for (const Case& c : cases) {
    // Union paints the addition over the base; everything else of the canvas is transparent black.
    auto out = TU::ApplyBooleanOperation(TU::BooleanOperation::Union, *filled(c.bw, c.bh, b), *filled(c.aw, c.ah, a),
                                         c.offset);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), c.sw) << c.offset.x << "," << c.offset.y;
    ASSERT_EQ(out->height(), c.sh) << c.offset.x << "," << c.offset.y;
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) {
        const bool inA = x >= c.ax && x < c.ax + c.aw && y >= c.ay && y < c.ay + c.ah;
        const bool inB = x >= c.bx && x < c.bx + c.bw && y >= c.by && y < c.by + c.bh;
        EXPECT_EQ(at(*out, x, y), inA ? a : (inB ? b : Rgba8{}))
            << "offset " << c.offset.x << "," << c.offset.y << " at " << x << "," << y;
      }
  }
}

TEST(BooleanOperation, EachOperationOnOverlaps) {
  // Base opaque on its left half only; the addition fully opaque, same size, no offset.
  auto base = filled(4, 2, {10, 0, 0, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) base->data()[y * 4 + x] = {10, 0, 0, 255};
  auto add = filled(4, 2, {0, 20, 0, 200});
  // Subtraction takes the base's shape out of the addition: where the base is opaque the
  // addition's colour stays but its alpha drops to 0.
  auto sub = TU::ApplyBooleanOperation(TU::BooleanOperation::Subtraction, *base, *add, {0, 0});
  auto uni = TU::ApplyBooleanOperation(TU::BooleanOperation::Union, *base, *add, {0, 0});
  auto inter = TU::ApplyBooleanOperation(TU::BooleanOperation::Intersection, *base, *add, {0, 0});
  auto other = TU::ApplyBooleanOperation(static_cast<TU::BooleanOperation>(7), *base, *add, {0, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      EXPECT_EQ(at(*sub, x, y), (left ? Rgba8{0, 20, 0, 0} : Rgba8{0, 20, 0, 200})) << x;
      EXPECT_EQ(at(*other, x, y), at(*sub, x, y)) << "unknown operations subtract";
      EXPECT_EQ(at(*uni, x, y), (Rgba8{0, 20, 0, 200}));
      EXPECT_EQ(at(*inter, x, y), (left ? Rgba8{0, 20, 0, 200} : Rgba8{})) << x;
    }
  // Union with a partly transparent addition keeps the base where the addition is clear.
  auto holey = filled(4, 2, {0, 20, 0, 200});
  holey->data()[0] = {0, 0, 0, 0};
  EXPECT_EQ(at(*TU::ApplyBooleanOperation(TU::BooleanOperation::Union, *base, *holey, {0, 0}), 0, 0),
            (Rgba8{10, 0, 0, 255}));
  // The canvas is max(4, 2 + 3) = 5 by max(2, 3) = 3. A clear addition intersects nothing, yet a
  // picture still comes back, and the colour under its zero alpha must not leak into it.
  auto none = TU::ApplyBooleanOperation(TU::BooleanOperation::Intersection, *base, *filled(3, 3, {1, 2, 3, 0}), {2, 0});
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->width(), 5);
  EXPECT_EQ(none->height(), 3);
  EXPECT_EQ(none->pixels32(), std::vector<Rgba8>(15, Rgba8{}));
}

TEST(BooleanOperation, MatchesTheFloatRuleOnRandomPictures) {
  auto base = randomTexture(9, 7, 310, 0.4);
  auto add = randomTexture(5, 8, 311, 0.4);
  const Vec2 offsets[] = {{0, 0}, {3.5f, 1}, {-2, -3}, {6, -0.5f}, {-7.2f, 4}};
  for (int op = 0; op < 4; ++op)
    for (Vec2 o : offsets) {
      auto fast = TU::ApplyBooleanOperation(static_cast<TU::BooleanOperation>(op), *base, *add, o);
      auto slow = testing::ref::Boolean(op, *base, *add, o.x, o.y);
      ASSERT_NE(fast, nullptr);
      EXPECT_EQ(fast->pixels32(), slow->pixels32()) << "operation " << op << " offset " << o.x << "," << o.y;
    }
  Log::current().clear();
  // An offset that is NaN or far too large yields null and one warning per call, not a canvas.
  EXPECT_EQ(TU::ApplyBooleanOperation(TU::BooleanOperation::Union, *base, *add, {std::nanf(""), 0}), nullptr);
  EXPECT_EQ(TU::ApplyBooleanOperation(TU::BooleanOperation::Union, *base, *add, {0, 1e9f}), nullptr);
  EXPECT_EQ(
      Log::current().count(LogLevel::Warning, "ApplyBooleanOperation is impossible! _additionOffset is too far away"),
      2);
}

int countPainted(const TextureImage& t, Rgba8 paint) {
  int n = 0;
  // Only exact matches count, alpha included, so the source must not already hold the paint
  // colour.
  for (const Rgba8& p : t.pixels32()) n += p == paint;
  return n;
}

TEST(Stroke, BandsAlongEdgesAndHoles) {
  const Rgba8 solid{0, 0, 255, 255}, paint{255, 0, 0, 255};
  auto square = filled(5, 5, solid);
  auto holed = filled(9, 9, solid);
  holed->data()[4 * 9 + 4] = {0, 0, 0, 0};
  struct Case {
    const char* name;
    TexturePtr src;
    int thickness, painted;
  };
  // The counts come from nested squares. On 5 × 5, thickness 1 paints 25 − 9 = 16 and thickness 2
  // paints 25 − 1 = 24. On 9 × 9, thickness 2 paints 81 − 25 = 56 plus the hole's 4 side
  // neighbours, and thickness 1 paints 81 − 49 = 32, leaving the hole alone.
  const Case cases[] = {
      {"5x5 thickness 1", square, 1, 16},     {"5x5 thickness 2", square, 2, 24},
      {"9x9 hole thickness 2", holed, 2, 60}, {"9x9 hole thickness 1", holed, 1, 32},
      {"thickness 0", square, 0, 0},          {"thickness -3", square, -3, 0},
  };
  for (const Case& c : cases) {
    auto out = TU::Stroke(*c.src, c.thickness, Rgba::red(), TU::BlendMode::Normal);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(countPainted(*out, paint), c.painted) << c.name;
    if (c.thickness <= 0) {
      EXPECT_EQ(out->pixels32(), c.src->pixels32()) << c.name;
    }
  }
  auto ring = TU::Stroke(*holed, 2, Rgba::red(), TU::BlendMode::Normal);
  for (auto [x, y] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}}) EXPECT_EQ(at(*ring, x, y), paint);
  for (auto [x, y] : {std::pair{3, 3}, {5, 5}, {3, 5}, {5, 3}}) EXPECT_EQ(at(*ring, x, y), solid) << "diagonal";
}

TEST(Stroke, DivisionByZeroChannelsIsStoredWithoutUndefinedConversions) {
  // 0 / 0 is not a number and is stored as 0; x / 0 is infinite and stored as 1.
  auto src = filled(3, 3, {0, 128, 255, 255});
  // Each channel meets a different case: red is 0 / 0, green is 0.502 / 0 and so infinite, blue
  // and alpha are 1 / 1 and stay 255.
  auto out = TU::Stroke(*src, 1, {0, 0, 1, 1}, TU::BlendMode::Subdivide);
  EXPECT_EQ(at(*out, 0, 0), (Rgba8{0, 255, 255, 255}));
  EXPECT_EQ(at(*out, 1, 1), (Rgba8{0, 128, 255, 255})) << "the centre is not on the border";
}

TEST(Stroke, CompoundingAndOrderMatchTheRule) {
  auto src = randomTexture(23, 17, 320, 0.15);
  src->data()[40] = {255, 255, 255, 3};  // alpha 3/255 ≈ 0.0118, just above the opaque limit
  struct Case {
    TU::BlendMode mode;
    Rgba colour;
    int thickness;
  };
  const Case cases[] = {
      {TU::BlendMode::Normal, {1, 0, 0, 1}, 3},
      {TU::BlendMode::Normal, {1, 0, 0, 0.005f}, 4},
      {TU::BlendMode::Additive, {0.1f, 0.1f, 0, 0}, 5},
      {TU::BlendMode::Subtraction, {0.1f, 0, 0, 0.3f}, 4},
      {TU::BlendMode::Multiply, {0.9f, 0.5f, 1, 0.4f}, 6},
      {TU::BlendMode::MaskAlpha, {0, 0, 0, 0.005f}, 3},
      {TU::BlendMode::Subdivide, {2, 2, 2, 4}, 3},
  };
  for (const Case& c : cases) {
    auto fast = TU::Stroke(*src, c.thickness, c.colour, c.mode);
    // The reference is handed BlendColors itself, so this compares which pixels are blended, how
    // often and in what order; the blend arithmetic has its own test.
    auto slow = testing::ref::Stroke(*src, c.thickness, [&](Rgba p) { return TU::BlendColors(p, c.colour, c.mode); });
    EXPECT_EQ(fast->pixels32(), slow->pixels32()) << "mode " << static_cast<int>(c.mode);
  }
  // Thickness 1 strokes only the outer border, never along holes inside.
  auto holed = filled(6, 6, {0, 0, 255, 255});
  holed->data()[2 * 6 + 2] = {0, 0, 0, 0};
  // The border of 6 × 6 holds 36 − 16 = 20 pixels. Pixel (2, 3) touches the hole at (2, 2) and
  // must still stay blue.
  auto thin = TU::Stroke(*holed, 1, Rgba::red(), TU::BlendMode::Normal);
  EXPECT_EQ(countPainted(*thin, {255, 0, 0, 255}), 20);
  EXPECT_EQ(at(*thin, 2, 3), (Rgba8{0, 0, 255, 255}));
}

}  // namespace
}  // namespace tess
