#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/Reference.h"
#include "texture/detail/Dispatch.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using testing::randomTexture;

const char* const kScaleRefused = "Scale is impossible! Target size should be at least 1x1";

TEST(Scale, RefusesTargetsBelowOnePixel) {
  auto src = randomTexture(4, 4, 1);
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-3, 5}, {0, 0}}) {
    Log::current().clear();
    EXPECT_EQ(TextureUtility::Scale(*src, w, h), nullptr) << w << "x" << h;
    EXPECT_EQ(Log::current().count(LogLevel::Warning, kScaleRefused), 1) << w << "x" << h;
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define TESS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_UNDER_ASAN 1
#endif
#endif

TEST(Scale, AnImpossiblyLargeTargetIsRefusedNotThrown) {
#ifdef TESS_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer stops at the huge allocation instead of failing it";
#else
  auto src = randomTexture(2, 2, 3);
  Log::current().clear();
  TexturePtr out;
  EXPECT_NO_THROW(out = TextureUtility::Scale(*src, 1 << 30, 1 << 30));
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(Log::current().containsPart(LogLevel::Warning, "Not enough memory for a texture of 1073741824x"));
#endif
}

TEST(Scale, OnePixelIsTheBilinearSampleAtTheOrigin) {
  auto src = randomTexture(5, 3, 2);
  auto out = TextureUtility::Scale(*src, 1, 1);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->pixelCount(), 1u);
  EXPECT_EQ(out->data()[0], TextureImage::toRgba8(src->getPixelBilinear(0, 0)));
  // The first sample sits on the source's first texel's centre minus half a texel: clamped to that texel.
  EXPECT_EQ(out->data()[0], src->data()[0]);
}

TEST(Scale, SamplesLowerLeftCornersNotCentres) {
  // A 2 × 1 ramp scaled to 4 × 1: u = 0, 1/4, 1/2, 3/4 → source x = -0.5, 0, 0.5, 1 texel centres away.
  auto src = testing::textureOf(2, 1, {{0, 0, 0, 1}, {1, 1, 1, 1}});
  auto out = TextureUtility::Scale(*src, 4, 1);
  ASSERT_NE(out, nullptr);
  const unsigned char expected[] = {0, 0, 128, 255};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(out->data()[j].r, expected[j]) << "column " << j;
  EXPECT_EQ(out->version(), src->version() + 1) << "the result is applied";
}

TEST(Scale, MatchesThePlatformLookupOnRandomPictures) {
  struct Case {
    int sw, sh, tw, th;
    WrapMode mode;
  };
  const Case cases[] = {
      {37, 23, 18, 11, WrapMode::Clamp},     {37, 23, 51, 31, WrapMode::Clamp}, {16, 16, 8, 8, WrapMode::Clamp},
      {16, 16, 23, 9, WrapMode::Repeat},     {1, 1, 7, 5, WrapMode::Clamp},     {1, 9, 4, 13, WrapMode::Repeat},
      {64, 48, 87, 65, WrapMode::Repeat},    {64, 48, 1, 30, WrapMode::Clamp},  {300, 200, 150, 100, WrapMode::Clamp},
      {300, 200, 411, 274, WrapMode::Clamp}, {97, 61, 2, 2, WrapMode::Repeat},  {37, 23, 17, 9, WrapMode::Clamp},
      {50, 40, 25, 13, WrapMode::Repeat},
  };
  // Both the wide-vector kernels (where the processor has them) and the baseline ones.
  for (bool wide : {true, false}) {
    detail::wideVectorKernels() = wide;
    std::uint32_t seed = 10;
    for (const Case& c : cases) {
      auto src = randomTexture(c.sw, c.sh, seed++);
      src->wrapMode = c.mode;
      auto fast = TextureUtility::Scale(*src, c.tw, c.th);
      auto slow = testing::ref::Scale(*src, c.tw, c.th);
      ASSERT_NE(fast, nullptr);
      EXPECT_EQ(fast->width(), c.tw);
      EXPECT_EQ(fast->height(), c.th);
      EXPECT_EQ(fast->pixels32(), slow->pixels32())
          << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << (wide ? " wide" : " baseline");
    }
  }
  detail::wideVectorKernels() = true;
}

TEST(Rotate90, ThreeByTwoArrayBothWays) {
  PixelArray src;
  for (int i = 0; i < 6; ++i) src.push_back({static_cast<float>(i), 0, 0, 1});
  struct Case {
    bool clockwise;
    int expected[6];  // source entry that lands in each result entry
  };
  const Case cases[] = {
      {false, {3, 0, 4, 1, 5, 2}},  // bottom row → right column upwards, top row → left column
      {true, {2, 5, 1, 4, 0, 3}},   // result 1, 3, 5 ← source 5, 4, 3; 0, 2, 4 ← 2, 1, 0
  };
  for (const Case& c : cases) {
    const PixelArray out = TextureUtility::Rotate90(src, 3, 2, c.clockwise);
    ASSERT_EQ(out.size(), 6u);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(out[i].r, static_cast<float>(c.expected[i])) << "clockwise " << c.clockwise << " entry " << i;
  }
}

TEST(Rotate90, ThreeByTwoTextureIsTwoByThreeAndExact) {
  auto src = randomTexture(3, 2, 5);
  for (bool clockwise : {false, true}) {
    auto out = TextureUtility::Rotate90(*src, clockwise);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 2);
    EXPECT_EQ(out->height(), 3);
    EXPECT_EQ(out->pixels32(), testing::ref::Rotate90(src->pixels32(), 3, 2, clockwise));
  }
  // Counter-clockwise: (x, y) → (H − 1 − y, x); source (2, 0) goes to (1, 2).
  auto ccw = TextureUtility::Rotate90(*src, false);
  EXPECT_EQ(ccw->data()[2 * 2 + 1], src->data()[2]);
}

TEST(Rotate90, MatchesTheIndexRuleAndTurnsBack) {
  // Sizes around the tile edge of the fast path.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {9, 1}, {31, 33}, {32, 32}, {65, 40}, {100, 3}};
  std::uint32_t seed = 40;
  for (auto [w, h] : sizes) {
    auto src = randomTexture(w, h, seed++);
    for (bool clockwise : {false, true}) {
      auto turned = TextureUtility::Rotate90(*src, clockwise);
      ASSERT_NE(turned, nullptr);
      EXPECT_EQ(turned->pixels32(), testing::ref::Rotate90(src->pixels32(), w, h, clockwise)) << w << "x" << h;
      auto back = TextureUtility::Rotate90(*turned, !clockwise);
      EXPECT_EQ(back->pixels32(), src->pixels32()) << w << "x" << h;
    }
    const PixelArray px = src->getPixels();
    const PixelArray cw = TextureUtility::Rotate90(px, w, h, true);
    EXPECT_EQ(cw, testing::ref::Rotate90(px, w, h, true));
    EXPECT_EQ(TextureUtility::Rotate90(cw, h, w, false), px) << w << "x" << h;
  }
}

TEST(Rotate90, RefusesAnArrayOfTheWrongLength) {
  Log::current().clear();
  EXPECT_TRUE(TextureUtility::Rotate90(PixelArray(5), 3, 2, false).empty());
  EXPECT_TRUE(TextureUtility::Rotate90(PixelArray(6), -3, -2, true).empty());
  EXPECT_EQ(
      Log::current().count(LogLevel::Warning, "Rotate90 is impossible! The array should hold _width x _height pixels"),
      2);
  EXPECT_TRUE(TextureUtility::Rotate90(PixelArray{}, 0, 4, false).empty());
}

}  // namespace
}  // namespace tess
