/*
 * Checks colour operations in their two forms: on arrays of float pixels, where results may leave
 * the range 0 to 1, and on images, where they are stored as bytes. Single pixels and small arrays
 * with hand-worked results fix the float rules first. The image forms are then compared byte for
 * byte with slow versions that apply those rules pixel by pixel, on random images with special
 * colours planted in them. The choice of vector kernel is a setting shared by the whole process,
 * which one test switches and puts back.
 */
#include "texture/TextureUtility.h"

#include "texture/Reference.h"
#include "texture/detail/Dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tess {
namespace {

using TU = TextureUtility;
using testing::randomTexture;

::testing::AssertionResult near(Rgba actual, Rgba expected, float tolerance = 1e-5f) {
  // The alpha difference counts like the others, so a change of transparency alone is a failure.
  const float d[] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b, actual.a - expected.a};
  // The comparison is negated so that a NaN fails: it is never less than or equal to the
  // tolerance. A tolerance of 0 asks for equal values.
  for (float x : d)
    if (!(std::fabs(x) <= tolerance))
      return ::testing::AssertionFailure()
             << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a << ") is not ("
             << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
  return ::testing::AssertionSuccess();
}

TEST(ColourStorage, EveryStoredByteReadsBackToItself) {
  // The fast paths copy bytes where the float path reads and re-stores a channel unchanged.
  for (int b = 0; b < 256; ++b) {
    // One channel is enough if all are converted alike: the byte becomes a float and must round
    // back to itself, for all 256 values.
    Rgba8 p{static_cast<unsigned char>(b), 0, 0, 0};
    EXPECT_EQ(TextureImage::toRgba8(TextureImage::toRgba(p)).r, b);
  }
}

// One pixel in, one pixel out, for the array forms: the worked examples.
TEST(ColourAdjustments, ArrayFormsOnSinglePixels) {
  // Each case holds one array operation, its single input pixel and the result worked out by hand.
  struct Case {
    std::string name;
    std::function<PixelArray(const PixelArray&)> op;
    Rgba in, expected;
  };
  const Rgba orange{1, 0.5f, 0.25f, 0.8f};
  // With one pixel the mean is the pixel itself, so the negative, 3·m − 2·c, and a contrast of 1
  // change nothing. Inverting alpha 1.5 gives 0.5, not -0.5. Greying through HSB keeps the largest
  // channel, so orange turns white, whereas Grayscale takes the mean. The hue range from red to
  // red keeps hue 0, which grey has too; yellow at 1/6 lies outside and becomes its mean 2/3. A
  // range from blue to red is not taken round the circle, so it holds no hue.
  const Case cases[] = {
      {"grayscale of red",
       [](const PixelArray& p) { return TU::Grayscale(p); },
       {1, 0, 0, 1},
       {1 / 3.f, 1 / 3.f, 1 / 3.f, 1}},
      {"negative of one colour", [](const PixelArray& p) { return TU::Negative(p); }, orange, orange},
      {"contrast 1", [](const PixelArray& p) { return TU::Contrast(p, 1); }, orange, orange},
      {"colorize white 1",
       [](const PixelArray& p) {
         // The tint's alpha of 0.3 has no effect; the pixel keeps its own 0.8.
         return TU::Colorize(p, {1, 1, 1, 0.3f}, 1);
       },
       orange, orange},
      {"colorize 0",
       [](const PixelArray& p) {
         return TU::Colorize(p, {1, 1, 1, 1}, 0);
       },
       orange,
       {0, 0, 0, 0.8f}},
      {"colorize below 0",
       [](const PixelArray& p) {
         // A strength below 0 acts as 0: the colour turns black rather than negative, and alpha
         // stays.
         return TU::Colorize(p, {1, 1, 1, 1}, -2);
       },
       orange,
       {0, 0, 0, 0.8f}},
      {"colorize tint",
       [](const PixelArray& p) {
         // Channel times tint times strength, not limited to 1: green is 0.5 · 2 · 2 = 2 and blue
         // 0.25 · 1 · 2 = 0.5.
         return TU::Colorize(p, {0.5f, 2, 1, 0}, 2);
       },
       orange,
       {1, 2, 0.5f, 0.8f}},
      {"invert transparency",
       [](const PixelArray& p) { return TU::InvertTransparency(p); },
       orange,
       {1, 0.5f, 0.25f, 0.2f}},
      {"invert alpha 1.5",
       [](const PixelArray& p) { return TU::InvertTransparency(p); },
       {0, 0, 0, 1.5f},
       {0, 0, 0, 0.5f}},
      {"transparent 1e-6 away",
       [](const PixelArray& p) {
         // Colours are matched with a small tolerance: green is 1e-6 away from the given one and
         // still counts as equal.
         return TU::MakeColorTransparent(p, {1, 0.5f, 0.25f, 0.8f});
       },
       {1, 0.500001f, 0.25f, 0.8f},
       {1, 0.500001f, 0.25f, 0}},
      {"other alpha kept",
       [](const PixelArray& p) {
         // Alpha takes part in the match, so the same colour with alpha 1 does not hit a pixel
         // with 0.8.
         return TU::MakeColorTransparent(p, {1, 0.5f, 0.25f, 1});
       },
       orange, orange},
      {"hsb greying", [](const PixelArray& p) { return TU::ChangeHSB(p, 0, -1, 0); }, orange, {1, 1, 1, 0.8f}},
      {"hsb greying below -1",
       [](const PixelArray& p) { return TU::ChangeHSB(p, 0, -3, 0); },
       {0.2f, 0.6f, 0.4f, 1},
       {0.6f, 0.6f, 0.6f, 1}},
      {"hsb no change", [](const PixelArray& p) { return TU::ChangeHSB(p, 0, 0, 0); }, orange, orange},
      {"hsb brightness unclamped",
       [](const PixelArray& p) { return TU::ChangeHSB(p, 0, 0, 1); },
       {1, 0, 0, 1},
       {2, 0, 0, 1}},
      {"diapason red keeps red",
       [](const PixelArray& p) { return TU::ColorDiapason(p, Rgba::red(), Rgba::red()); },
       {0.9f, 0.2f, 0.2f, 0.5f},
       {0.9f, 0.2f, 0.2f, 0.5f}},
      {"diapason red keeps grey",
       [](const PixelArray& p) { return TU::ColorDiapason(p, Rgba::red(), Rgba::red()); },
       {0.4f, 0.4f, 0.4f, 1},
       {0.4f, 0.4f, 0.4f, 1}},
      {"diapason red greys yellow",
       [](const PixelArray& p) { return TU::ColorDiapason(p, Rgba::red(), Rgba::red()); },
       {1, 1, 0, 0.5f},
       {2 / 3.f, 2 / 3.f, 2 / 3.f, 0.5f}},
      {"diapason reversed greys all",
       [](const PixelArray& p) { return TU::ColorDiapason(p, Rgba::blue(), Rgba::red()); },
       {0, 0, 1, 1},
       {1 / 3.f, 1 / 3.f, 1 / 3.f, 1}},
  };
  for (const Case& c : cases) {
    const PixelArray in{c.in};
    const PixelArray out = c.op(in);
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_TRUE(near(out[0], c.expected)) << c.name;
    // Compared without tolerance, as the operation must return a new array and leave its argument
    // alone.
    EXPECT_TRUE(near(in[0], c.in, 0)) << c.name << ": the input stays";
  }
}

TEST(ColourAdjustments, MeanBasedRulesOverSeveralPixels) {
  const PixelArray px{{1, 0, 0.5f, 1}, {0, 0, 0.5f, 0.5f}};  // mean (0.5, 0, 0.5, 0.75)
  const PixelArray neg = TU::Negative(px);
  // Red is 3 · 0.5 − 2 · 1 = -0.5 here and 3 · 0.5 − 0 = 1.5 in the other pixel. Alpha is not part
  // of the rule and stays.
  EXPECT_TRUE(near(neg[0], {-0.5f, 0, 0.5f, 1}));  // 3·m − 2·c, not 1 − c
  EXPECT_TRUE(near(neg[1], {1.5f, 0, 0.5f, 0.5f}));
  auto stored = TU::Negative(*testing::textureOf(2, 1, px));
  EXPECT_EQ(stored->data()[0], (Rgba8{0, 0, 128, 255})) << "an image stores -0.5 as 0";
  // Storing cuts 1.5 down to 255, and a half becomes 127.5, which rounds to 128.
  EXPECT_EQ(stored->data()[1], (Rgba8{255, 0, 128, 128}));

  // A factor of 0 moves every colour onto the mean; a negative one is held at 0 instead of
  // mirroring colours about the mean.
  for (float k : {0.0f, -1.0f}) {
    const PixelArray flat = TU::Contrast(px, k);
    EXPECT_TRUE(near(flat[0], {0.5f, 0, 0.5f, 1})) << k;
    EXPECT_TRUE(near(flat[1], {0.5f, 0, 0.5f, 0.5f})) << k;
  }
  const PixelArray strong = TU::Contrast(px, 2);
  // Each channel's distance from the mean is doubled: 0.5 + (1 − 0.5) · 2 = 1.5, and 0.5 + (0 −
  // 0.5) · 2 = -0.5 for the other pixel.
  EXPECT_TRUE(near(strong[0], {1.5f, 0, 0.5f, 1}));
  EXPECT_TRUE(near(strong[1], {-0.5f, 0, 0.5f, 0.5f}));

  EXPECT_TRUE(near(TU::GetAverageColor(px), {0.5f, 0, 0.5f, 0.75f}, 0));
  // An empty array has no mean: the result is NaN in all four channels, not black. Operations
  // built on the mean must still return an empty array.
  const Rgba none = TU::GetAverageColor({});
  EXPECT_TRUE(std::isnan(none.r) && std::isnan(none.g) && std::isnan(none.b) && std::isnan(none.a));
  EXPECT_TRUE(TU::Negative(PixelArray{}).empty());
}

TEST(ColourAdjustments, InvertTransparencyTwiceRestoresAlphas) {
  // These alphas and their complements are exact in binary, 0.25 and 0.75 for instance, so even a
  // tolerance of 0 holds after two inversions.
  const PixelArray px{{0.1f, 0.2f, 0.3f, 0}, {0.1f, 0.2f, 0.3f, 0.25f}, {0.1f, 0.2f, 0.3f, 1}};
  const PixelArray twice = TU::InvertTransparency(TU::InvertTransparency(px));
  for (std::size_t i = 0; i < px.size(); ++i) EXPECT_TRUE(near(twice[i], px[i], 0)) << i;
}

TEST(HsbaConversions, KnownColoursAndRoundTrip) {
  struct Case {
    Rgba colour;
    Vec4 hsba;
  };
  // Hue is a fraction of a full turn, so magenta at 300 degrees is 5/6. Greys and black have no
  // hue and report hue and saturation 0. For (0.5, 0.25, 0.5) brightness is 0.5 and saturation
  // (0.5 − 0.25) / 0.5 = 0.5.
  const Case cases[] = {
      {{1, 0, 0, 0.5f}, {0, 1, 1, 0.5f}},
      {{0, 1, 0, 1}, {1 / 3.f, 1, 1, 1}},
      {{0, 0, 1, 0.2f}, {2 / 3.f, 1, 1, 0.2f}},
      {{1, 0, 1, 1}, {300 / 360.f, 1, 1, 1}},
      {{0.5f, 0.5f, 0.5f, 0.7f}, {0, 0, 0.5f, 0.7f}},
      {{0, 0, 0, 1}, {0, 0, 0, 1}},
      {{1, 1, 0, 1}, {1 / 6.f, 1, 1, 1}},
      {{0.5f, 0.25f, 0.5f, 1}, {5 / 6.f, 0.5f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    const Vec4 h = TU::ColorToHSBA(c.colour);
    EXPECT_NEAR(h.x, c.hsba.x, 1e-6f);
    EXPECT_NEAR(h.y, c.hsba.y, 1e-6f);
    EXPECT_NEAR(h.z, c.hsba.z, 1e-6f);
    // Alpha is passed through without arithmetic and must be equal exactly.
    EXPECT_EQ(h.w, c.hsba.w);
    EXPECT_TRUE(near(TU::HSBAtoColor(h), c.colour)) << "round trip of " << c.hsba.x;
  }
  auto src = randomTexture(64, 64, 77);
  for (const Rgba& p : src->getPixels()) EXPECT_TRUE(near(TU::HSBAtoColor(TU::ColorToHSBA(p)), p));
}

TEST(HsbaConversions, HuesOutsideOneTurnAreNotWrapped) {
  EXPECT_TRUE(near(TU::HSBAtoColor({1, 1, 1, 1}), {1, 0, 0, 1}));  // hue 1 is hue 0
  // Hue 1.2: sector 7 falls to the first row with f = 0.2: (v, t, p) = (1, 0.2, 0).
  EXPECT_TRUE(near(TU::HSBAtoColor({1.2f, 1, 1, 1}), {1, 0.2f, 0, 1}));
  // 0.2 · 6 = 1.2 is sector 1 with f = 0.2, where red falls as green stays full: red is 1 − 0.2 =
  // 0.8.
  EXPECT_TRUE(near(TU::HSBAtoColor({0.2f, 1, 1, 1}), {0.8f, 1, 0, 1}));
  EXPECT_TRUE(near(TU::HSBAtoColor({-0.1f, 1, 1, 1}), {1, 0.4f, 0, 1}));  // sector −1, f = 0.4
  EXPECT_TRUE(near(TU::HSBAtoColor({0.5f, 2, 1, 1}), {-1, 1, 1, 1}));     // saturation 2: p = −v
  // A saturation that is NaN or below 0 gives plain grey of the given brightness, so a NaN does
  // not spread into the colour.
  EXPECT_TRUE(near(TU::HSBAtoColor({0.5f, std::nanf(""), 0.3f, 1}), {0.3f, 0.3f, 0.3f, 1}));
  EXPECT_TRUE(near(TU::HSBAtoColor({0.5f, -0.5f, 0.3f, 1}), {0.3f, 0.3f, 0.3f, 1}));
  const Rgba huge = TU::HSBAtoColor({3e9f, 1, 1, 1});  // far beyond any integer sector, no overflow
  EXPECT_TRUE(near(huge, {1, 0, 0, 1}));
}

// The texture forms against the one-pixel-at-a-time float rules.
TEST(ColourAdjustments, TextureFormsMatchTheFloatRules) {
  auto src = randomTexture(61, 37, 99, 0.2);
  // Pixels that are exactly the colour made transparent, and pure hues at the edges of the hue range.
  src->data()[3] = {255, 128, 64, 204};
  // Red and yellow, hues 0 and 1/6, are the two ends of the first hue range below, so they test
  // whether the ends are included.
  src->data()[4] = {255, 0, 0, 255};
  src->data()[5] = {255, 255, 0, 255};
  src->data()[6] = {0, 0, 0, 0};
  // Made from the same bytes as the planted pixel, so the two are equal as floats and pixel 3 must
  // match.
  const Rgba picked = TextureImage::toRgba({255, 128, 64, 204});
  struct Case {
    // The fast function is the one under test; the slow one gives the result expected from the
    // plain float rules.
    std::string name;
    std::function<TexturePtr(const TextureImage&)> fast, slow;
  };
  const Case cases[] = {
      {"invert", [](auto& s) { return TU::InvertTransparency(s); },
       [](auto& s) { return testing::ref::InvertTransparency(s); }},
      {"transparent", [&](auto& s) { return TU::MakeColorTransparent(s, picked); },
       [&](auto& s) { return testing::ref::MakeColorTransparent(s, picked); }},
      {"grayscale", [](auto& s) { return TU::Grayscale(s); }, [](auto& s) { return testing::ref::Grayscale(s); }},
      {"negative", [](auto& s) { return TU::Negative(s); }, [](auto& s) { return testing::ref::Negative(s); }},
      {"contrast 1.7", [](auto& s) { return TU::Contrast(s, 1.7f); },
       [](auto& s) { return testing::ref::Contrast(s, 1.7f); }},
      {"contrast 0.3", [](auto& s) { return TU::Contrast(s, 0.3f); },
       [](auto& s) { return testing::ref::Contrast(s, 0.3f); }},
      {"colorize",
       [](auto& s) {
         // Green is multiplied by 1.3 · 1.1 = 1.43, so bright pixels pass 1 and the limit at 255
         // is tested as well.
         return TU::Colorize(s, {0.9f, 1.3f, 0.2f, 0.1f}, 1.1f);
       },
       [](auto& s) {
         return testing::ref::Colorize(s, {0.9f, 1.3f, 0.2f, 0.1f}, 1.1f);
       }},
      {"diapason",
       [](auto& s) {
         return TU::ColorDiapason(s, {1, 0, 0, 1}, {1, 1, 0, 1});
       },
       [](auto& s) {
         return testing::ref::ColorDiapason(s, {1, 0, 0, 1}, {1, 1, 0, 1});
       }},
      {"diapason blue-magenta",
       [](auto& s) {
         // These colours are not pure: their hues are about 0.63 and 0.85, so the limits fall
         // inside sectors rather than on their borders.
         return TU::ColorDiapason(s, {0, 0.2f, 1, 1}, {1, 0, 0.9f, 1});
       },
       [](auto& s) {
         return testing::ref::ColorDiapason(s, {0, 0.2f, 1, 1}, {1, 0, 0.9f, 1});
       }},
      {"hsb", [](auto& s) { return TU::ChangeHSB(s, 0.3f, -0.2f, 0.1f); },
       [](auto& s) {
         // An HSB change depends on no other pixel, so the array form applied to one pixel at a
         // time can serve as the reference.
         return testing::ref::mapTexture(s, [](Rgba p) { return TU::ChangeHSB(PixelArray{p}, 0.3f, -0.2f, 0.1f)[0]; });
       }},
  };
  for (const Case& c : cases) {
    // A copy taken before the call shows afterwards that the source was only read.
    const auto before = src->pixels32();
    auto fast = c.fast(*src);
    auto slow = c.slow(*src);
    ASSERT_NE(fast, nullptr) << c.name;
    EXPECT_NE(fast, src) << c.name;
    EXPECT_EQ(fast->pixels32(), slow->pixels32()) << c.name;
    EXPECT_EQ(src->pixels32(), before) << c.name << ": the source stays";
  }
  EXPECT_EQ(TU::MakeColorTransparent(*src, picked)->data()[3].a, 0);
}

TEST(ColourAdjustments, ChangeHsbTextureMatchesTheFloatRulesForManyOffsets) {
  // Random colours plus greys, black, white and pure hues, where the hue and sector rules branch.
  auto src = randomTexture(67, 41, 98);
  const Rgba8 special[] = {{0, 0, 0, 255},   {255, 255, 255, 9}, {128, 128, 128, 0}, {255, 0, 0, 255},
                           {0, 255, 0, 255}, {0, 0, 255, 255},   {255, 255, 0, 1},   {255, 0, 255, 2},
                           {0, 255, 255, 3}, {10, 10, 11, 200},  {11, 10, 10, 200},  {10, 11, 10, 200}};
  // Steps of 5 spread the special colours over different places within blocks of 4 or 8 pixels.
  for (std::size_t i = 0; i < std::size(special); ++i) src->data()[i * 5] = special[i];
  // The offsets include none at all, negative hues, hues of several turns, saturation and
  // brightness pushed past their ends, and a hue of 5e8, whose sector number of 3e9 does not fit
  // into a signed 32-bit integer.
  const float offsets[][3] = {{0, 0, 0},      {0.3f, -0.2f, 0.1f}, {1.5f, 0, 0},      {-0.7f, 0.5f, -0.2f},
                              {0, -1, 0},     {0.2f, 2, 1.5f},     {-3.25f, 0.1f, 0}, {0.999f, -0.5f, -1},
                              {5e8f, 0.3f, 0}};
  // Both the wide-vector kernel (where the processor has it) and the baseline one.
  for (bool wide : {true, false}) {
    // Sets a switch that holds for the whole process; the same expected bytes must come from
    // either kernel.
    detail::wideVectorKernels() = wide;
    for (const auto& o : offsets) {
      auto fast = TU::ChangeHSB(*src, o[0], o[1], o[2]);
      auto slow =
          testing::ref::mapTexture(*src, [&](Rgba p) { return TU::ChangeHSB(PixelArray{p}, o[0], o[1], o[2])[0]; });
      EXPECT_EQ(fast->pixels32(), slow->pixels32())
          << o[0] << ", " << o[1] << ", " << o[2] << (wide ? " wide" : " baseline");
    }
  }
  // The loop ends with the switch off, so it is turned on again for tests that run later in the
  // same process.
  detail::wideVectorKernels() = true;
}

TEST(ColourAdjustments, GreyTableMatchesTheFloatMeanForEveryColour) {
  // Every r, g, b once: 4096 × 4096 pixels.
  auto all = TextureImage::create(4096, 4096);
  // The 24 bits of the index are the three channels: 0x010203 gives r = 3, g = 2, b = 1. Alpha
  // takes the low byte of i · 7, so 100 gives 188, to show that it is copied and not derived from
  // the grey.
  for (std::size_t i = 0; i < all->pixelCount(); ++i)
    all->data()[i] = {static_cast<unsigned char>(i & 255), static_cast<unsigned char>((i >> 8) & 255),
                      static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i * 7)};
  auto grey = TU::Grayscale(*all);
  // Mismatches are counted and checked once, since a check per pixel could print more than sixteen
  // million failures.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < all->pixelCount(); ++i) {
    const Rgba p = TextureImage::toRgba(all->data()[i]);
    // The mean is taken in floats and rounded only once at the end: pure red gives 1/3, stored as
    // 85.
    const std::uint8_t expected = TextureImage::toByte((p.r + p.g + p.b) / 3);
    const Rgba8 q = grey->data()[i];
    if (q.r != expected || q.g != expected || q.b != expected || q.a != all->data()[i].a) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace tess
