// The global random generator and the local clock's millisecond.
#include "core/Quat.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace tess {
namespace {

// These tests pin down the seeded generator and the local clock's millisecond. draws mixes
// integer, float and rotation requests on one generator, so comparing two of its results also
// shows whether the different kinds of draw advance the shared state alike. The remaining tests
// check each kind of draw by its limits and its spread, with seeds fixed wherever a statistical
// bound could otherwise fail by chance.
std::vector<float> draws(Random& r) {
  std::vector<float> out;
  for (int i = 0; i < 50; ++i) {
    out.push_back(static_cast<float>(r.range(0, 1000)));
    out.push_back(r.range(-3.0f, 3.0f));
    out.push_back(r.rotationUniform().z);
  }
  return out;
}

TEST(RandomTest, SameSeedSameSequence) {
  Random a, b;
  a.seed(417);
  b.seed(417);
  EXPECT_EQ(draws(a), draws(b));
  b.seed(418);
  a.seed(417);
  EXPECT_NE(draws(a), draws(b));
  // Reseeding starts the sequence over.
  a.seed(417);
  const auto first = draws(a);
  a.seed(417);
  EXPECT_EQ(draws(a), first);
}

TEST(RandomTest, SequenceIsFixedAcrossPlatforms) {
  // Recorded once; every build on every platform must give the same numbers for a seed.
  Random r;
  r.seed(123);
  std::vector<std::int32_t> got;
  for (int i = 0; i < 8; ++i) got.push_back(r.range(0, 1000000));
  EXPECT_EQ(got, (std::vector<std::int32_t>{791417, 280798, 592510, 255564, 361968, 813987, 202780, 529773}));
}

TEST(RandomTest, IntegerRangeExcludesItsMaximum) {
  struct Case {
    std::int32_t lo, hi;
  };
  const Case cases[] = {{3, 7}, {-3, 2}, {0, 1}, {-10, -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    Random r;
    // Derived from the limits, so a case repeats exactly: {3, 7} seeds with 3 * 31 + 7 = 100.
    r.seed(c.lo * 31 + c.hi);
    std::set<std::int32_t> seen;
    // The widest case has five values, so with 4000 draws a missing one means a faulty range, not
    // bad luck.
    for (int i = 0; i < 4000; ++i) {
      const std::int32_t v = r.range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.hi - c.lo));  // every value turns up
  }
  Random r;
  // An empty or reversed range gives back its first argument.
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(5, 2), 5);
  for (int i = 0; i < 1000; ++i) {
    // The width of this range is 2^32 - 1, which does not fit in a signed 32-bit integer.
    const std::int32_t v = r.range(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    ASSERT_LT(v, std::numeric_limits<std::int32_t>::max());
  }
}

TEST(RandomTest, FloatRangeCoversBothEndsInEitherOrder) {
  for (auto [a, b] : {std::pair{2.0f, 5.0f}, std::pair{5.0f, 2.0f}, std::pair{-1.0f, -1.0f}}) {
    SCOPED_TRACE(testing::Message() << a << ".." << b);
    Random r;
    r.seed(9);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
      const float v = r.range(a, b);
      ASSERT_GE(v, std::min(a, b));
      ASSERT_LE(v, std::max(a, b));
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // 20000 draws over a width of 3 lie about 0.00015 apart on average, so 0.01 leaves ample room.
    EXPECT_LT(lo - std::min(a, b), 0.01f);
    EXPECT_LT(std::max(a, b) - hi, 0.01f);
  }
  Random r;
  for (int i = 0; i < 10000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(RandomTest, UniformRotationsAreUnitAndSpreadOut) {
  Random r;
  r.seed(5);
  Vec3 sum;
  for (int i = 0; i < 4000; ++i) {
    const Quat q = r.rotationUniform();
    ASSERT_NEAR(q.sqrNorm(), 1.0f, 1e-5f);
    // The mean of 4000 random unit vectors has a typical length near 1 / sqrt(4000) = 0.016, about
    // a third of the limit below.
    sum += q.rotate({1, 0, 0});
  }
  // A uniform rotation sends +x anywhere on the sphere: the mean direction is near zero.
  EXPECT_LT((sum / 4000.0f).magnitude(), 0.05f);
}

TEST(ClockTest, MillisecondIsFixedByTestsOrRead) {
  Clock c;
  c.setMillisecond(437);
  EXPECT_EQ(c.millisecond(), 437);
  c.useRealClock();
  const int ms = c.millisecond();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 1000);
}

}  // namespace
}  // namespace tess
