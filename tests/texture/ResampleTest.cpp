#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/Reference.h"
#include "texture/detail/Dispatch.h"
#include "texture/detail/PixelConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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

// Halving both sides has a kernel of its own; it must give the general lookup's bytes.
class ScaleHalving : public ::testing::Test {
 protected:
  void TearDown() override {
    detail::halvingKernels() = true;
    detail::wideVectorKernels() = true;
  }
  static TexturePtr general(const TextureImage& src, int tw, int th) {
    detail::halvingKernels() = false;
    auto out = TextureUtility::Scale(src, tw, th);
    detail::halvingKernels() = true;
    return out;
  }
};

TEST_F(ScaleHalving, MatchesTheGeneralLookupAtHalvedSizes) {
  struct Case {
    int sw, sh, tw, th;
    WrapMode mode;
  };
  // Odd targets, one-pixel sides, targets whose float division rounds some columns' weights off a half
  // (1000 and 1500 wide), both wrap modes; 37 and 23 are no halvings (a side one texel more) and must agree too.
  const Case cases[] = {
      {2, 2, 1, 1, WrapMode::Clamp},        {4, 2, 2, 1, WrapMode::Repeat},      {2, 8, 1, 4, WrapMode::Clamp},
      {6, 10, 3, 5, WrapMode::Repeat},      {34, 18, 17, 9, WrapMode::Clamp},    {34, 18, 17, 9, WrapMode::Repeat},
      {18, 34, 9, 17, WrapMode::Clamp},     {64, 64, 32, 32, WrapMode::Clamp},   {2000, 6, 1000, 3, WrapMode::Clamp},
      {3000, 4, 1500, 2, WrapMode::Repeat}, {6, 3000, 3, 1500, WrapMode::Clamp}, {37, 23, 18, 11, WrapMode::Clamp},
  };
  std::uint32_t seed = 70;
  for (const Case& c : cases) {
    // A quarter of the pixels fully transparent, so alpha takes its extremes as well as random values.
    auto src = randomTexture(c.sw, c.sh, seed++, 0.25);
    src->wrapMode = c.mode;
    auto fast = TextureUtility::Scale(*src, c.tw, c.th);
    auto slow = general(*src, c.tw, c.th);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(fast->width(), c.tw);
    EXPECT_EQ(fast->height(), c.th);
    EXPECT_EQ(fast->pixels32(), slow->pixels32()) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
    if (c.sw * c.sh <= 64 * 64) {
      EXPECT_EQ(fast->pixels32(), testing::ref::Scale(*src, c.tw, c.th)->pixels32()) << c.sw << "x" << c.sh;
    }
  }
}

TEST_F(ScaleHalving, MatchesTheGeneralLookupForEveryPairOfRowBlends) {
  // A halved pixel is the blend of two row blends, each of two bytes. Byte pairs whose row blend is the
  // same float give the same pixel, so one pair per distinct blend, against every other, covers every
  // pixel a halving can make: each channel of the target takes one such pair of pairs.
  struct Pair {
    unsigned char a, b;
  };
  std::vector<Pair> classes;
  {
    std::vector<std::pair<float, Pair>> blends;
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) {
        const float fa = static_cast<float>(a) * detail::kByteToFloat;
        const float fb = static_cast<float>(b) * detail::kByteToFloat;
        blends.push_back({fa + (fb - fa) * 0.5f, {static_cast<unsigned char>(a), static_cast<unsigned char>(b)}});
      }
    std::sort(blends.begin(), blends.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < blends.size(); ++i)
      if (i == 0 || blends[i].first != blends[i - 1].first) classes.push_back(blends[i].second);
  }
  ASSERT_GT(classes.size(), 511u) << "more blends than byte sums";
  const std::size_t combos = classes.size() * classes.size();
  // Target pixels (i, j) with i, j ≥ 1 read source rows 2i − 1, 2i and columns 2j − 1, 2j.
  const int tw = 512;
  const int th = 1 + static_cast<int>((combos + 4 * (tw - 1) - 1) / (4 * (tw - 1)));
  auto src = TextureImage::create(2 * tw, 2 * th);
  const int sw = 2 * tw;
  std::size_t k = 0;
  for (int i = 1; i < th; ++i)
    for (int j = 1; j < tw; ++j)
      for (int ch = 0; ch < 4; ++ch, ++k) {
        const Pair lower = classes[(k % combos) / classes.size()], upper = classes[(k % combos) % classes.size()];
        auto at = [&](int row, int col) -> unsigned char& {
          Rgba8& p = src->data()[static_cast<std::size_t>(row) * sw + col];
          return ch == 0 ? p.r : ch == 1 ? p.g : ch == 2 ? p.b : p.a;
        };
        at(2 * i - 1, 2 * j - 1) = lower.a, at(2 * i - 1, 2 * j) = lower.b;
        at(2 * i, 2 * j - 1) = upper.a, at(2 * i, 2 * j) = upper.b;
      }
  ASSERT_GE(k, combos);
  for (bool wide : {true, false}) {
    detail::wideVectorKernels() = wide;
    auto fast = TextureUtility::Scale(*src, tw, th);
    auto slow = general(*src, tw, th);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    const auto a = fast->pixels32(), b = slow->pixels32();
    std::size_t differing = 0;
    for (std::size_t p = 0; p < a.size(); ++p) differing += a[p] != b[p];
    EXPECT_EQ(differing, 0u) << (wide ? "wide" : "baseline");
  }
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
