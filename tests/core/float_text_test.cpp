#include "core/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tess {
namespace {

// Scene files write floats as the shortest text that reads back as the same float.
TEST(FloatTextShortest, WritesTheShortestTextOfCommonValues) {
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"}, {1, "1"}, {-2.5f, "-2.5"}, {0.3f, "0.3"}, {1234.5f, "1234.5"}, {0, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatText::shortest(value), text) << value;
}

TEST(FloatTextShortest, EveryFloatReadsBackExactly) {
  // The extremes, and a spread of bit patterns over the whole float range.
  std::vector<float> values = {std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               16777217.0f,
                               0.333333343f};
  for (std::uint32_t bits = 0x00000001u; bits < 0x7f800000u; bits += 0x00012345u) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
  }
  for (const float f : values) {
    const std::string text = FloatText::shortest(f);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tess
