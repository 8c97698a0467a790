/*
 * Pins down the numeric behaviour of vectors, colours, smoothing, angles, interpolation, boxes and
 * rectangles, largely through tables of inputs with worked results. The tests share no state and
 * can run in any order. Vector checks with EXPECT_EQ go through the types' own operator==, which
 * forgives a distance below 1e-5, so the equality test that comes first decides how exact the
 * later ones are.
 */
#include "core/Box3.h"
#include "core/MathUtil.h"
#include "core/RectF.h"
#include "core/Rgba.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

TEST(EqualityTest, VectorsAndColoursCompareBySquaredDistance) {
  struct Case {
    float dx, dy, dz, dw;
    bool equal;
  };
  // The threshold is on the sum of the squares: three offsets of 6e-6 (1.08e-10) differ although each
  // one alone (3.6e-11) would pass.
  const Case cases[] = {
      {0, 0, 0, 0, true},         {9e-6f, 0, 0, 0, true},          {1.1e-5f, 0, 0, 0, false},
      {6e-6f, 6e-6f, 0, 0, true}, {6e-6f, 6e-6f, 6e-6f, 0, false}, {0, 0, 0, 1.1e-5f, false},
      {0, 0, 6e-6f, 6e-6f, true}, {-0.5f, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << "," << c.dz << "," << c.dw);
    // Partial sums, because a shorter vector ignores the later offsets. For {0, 0, 0, 1.1e-5} both
    // sums are 0, so Vec2 and Vec3 compare equal, while Vec4 and Rgba see 1.21e-10 and differ.
    const float two = c.dx * c.dx + c.dy * c.dy;
    const float three = two + c.dz * c.dz;
    // Offsets are added to 1 and 2, where floats are about 1.2e-7 and 2.4e-7 apart. That rounding
    // is too small to carry any row across the threshold.
    EXPECT_EQ(Vec2(1, 2) == Vec2(1 + c.dx, 2 + c.dy), two < 1e-10f);
    EXPECT_EQ(Vec3(0, 0, 0) == Vec3(c.dx, c.dy, c.dz), three < 1e-10f);
    EXPECT_EQ(Vec3(0, 0, 0) != Vec3(c.dx, c.dy, c.dz), !(three < 1e-10f));
    EXPECT_EQ(Vec4(0, 0, 0, 0) == Vec4(c.dx, c.dy, c.dz, c.dw), c.equal);
    EXPECT_EQ(Rgba(0, 0, 0, 0) == Rgba(c.dx, c.dy, c.dz, c.dw), c.equal);
    EXPECT_EQ(Rgba(0, 0, 0, 0) != Rgba(c.dx, c.dy, c.dz, c.dw), !c.equal);
  }
  // Colours are not clamped in arithmetic.
  EXPECT_EQ(Rgba(0.8f, 0.8f, 0.8f, 1) * 2.0f, Rgba(1.6f, 1.6f, 1.6f, 2));
}

TEST(SmoothDampTest, OneStepFollowsTheCriticallyDampedSpring) {
  // Worked by hand: smooth time 0.5 → ω 4; Δt 0.1 → x 0.4, k = 1 / 1.49184.
  Vec3 velocity;
  const Vec3 next = smoothDamp({0, 0, 0}, {10, 0, 0}, velocity, 0.5f, 0.1f);
  // From rest, 10 units short of the target: x = 10 − (10 + 4) · k = 0.6156, and the velocity is
  // 16 · k = 10.725. The wider tolerances leave room for float rounding.
  EXPECT_NEAR(next.x, 0.615623f, 1e-4f);
  EXPECT_NEAR(velocity.x, 10.72501f, 1e-3f);
  EXPECT_FLOAT_EQ(next.y, 0);
  EXPECT_FLOAT_EQ(velocity.z, 0);
}

// A frame without elapsed time has to keep the velocity too, or a motion in progress would lose
// its speed when time stands still.
TEST(SmoothDampTest, ZeroFrameTimeLeavesPositionAndVelocity) {
  Vec3 velocity{3, -1, 0};
  const Vec3 next = smoothDamp({1, 2, 3}, {10, 0, 0}, velocity, 0.2f, 0.0f);
  EXPECT_EQ(next, Vec3(1, 2, 3));
  EXPECT_EQ(velocity, Vec3(3, -1, 0));
}

// Zero and negative smoothing times are in the table because they must still give finite values
// and arrive. The slowest row, 1 s at 0.02 s per frame, gets 8 s in 400 steps, enough to come
// within 1e-3.
TEST(SmoothDampTest, NeverPassesTheTargetAndArrives) {
  struct Case {
    float smoothTime, dt;
  };
  // Long frames against short smoothing times are where a discrete spring overshoots.
  const Case cases[] = {{0.1f, 1.0f / 60}, {0.1f, 0.5f},  {0.05f, 1.0f},
                        {0.0f, 1.0f / 30}, {1.0f, 0.02f}, {-3.0f, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "smoothTime " << c.smoothTime << " dt " << c.dt);
    const Vec3 start{-4, 7, 1}, target{6, -3, 1};
    Vec3 pos = start, velocity;
    for (int i = 0; i < 400; ++i) {
      // The velocity is both read and updated, so the same variable has to be carried from step to
      // step.
      pos = smoothDamp(pos, target, velocity, c.smoothTime, c.dt);
      ASSERT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(velocity.x));
      // The product is negative while pos is short of the target (−200 at the start), zero on it
      // and positive beyond it. The 1e-6 allows for rounding.
      ASSERT_LE(dot(target - start, pos - target), 1e-6f) << "passed the target at step " << i;
    }
    EXPECT_LT(distance(pos, target), 1e-3f);
  }
  // Arriving by passing the target snaps onto it and stops.
  Vec3 velocity{100, 0, 0};
  // Here ω is 20 and k is 1 / 294, so the bare formula would land at 1 + 39 / 294 ≈ 1.13, beyond
  // the target at 1.
  const Vec3 next = smoothDamp({0, 0, 0}, {1, 0, 0}, velocity, 0.1f, 0.5f);
  EXPECT_EQ(next, Vec3(1, 0, 0));
  EXPECT_EQ(velocity, Vec3(0, 0, 0));
}

// Counter-clockwise is positive and lengths do not matter: (2, 0) to (0, −5) is −90. A zero vector
// on either side gives 0, and exactly opposite vectors give +180.
TEST(AngleTest, SignedAngleFromOneVectorToAnother) {
  struct Case {
    Vec2 a, b;
    float expected;
  };
  const Case cases[] = {
      {{1, 0}, {0, 1}, 90},   {{1, 0}, {0, -1}, -90}, {{1, 1}, {1, 0}, -45}, {{1, 0}, {1, 1}, 45},
      {{1, 0}, {-1, 0}, 180}, {{2, 0}, {0, -5}, -90}, {{0, 0}, {1, 0}, 0},   {{3, 4}, {0, 0}, 0},
      {{3, 4}, {6, 8}, 0},    {{-1, 0}, {0, -1}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << ") → (" << c.b.x << "," << c.b.y << ")");
    EXPECT_NEAR(signedAngle(c.a, c.b), c.expected, 1e-3f);
    EXPECT_NEAR(angle(c.a, c.b), std::fabs(c.expected), 1e-3f);
  }
}

// The result is b − a with whole turns removed: 45 → 1135 is 1090 − 3 · 360 = 10, and 0 → 190
// becomes −170 because that way round is shorter.
TEST(AngleTest, ShortestDifferenceWrapsIntoHalfTurns) {
  struct Case {
    float a, b, expected;
  };
  const Case cases[] = {
      {0, 190, -170}, {10, 350, -20}, {350, 10, 20},   {0, -190, 170}, {720, 0, 0},
      {0, 359, -1},   {45, 1135, 10}, {-725, 725, 10}, {90, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " → " << c.b);
    EXPECT_NEAR(deltaAngle(c.a, c.b), c.expected, 1e-3f);
  }
  // At exactly half a turn both directions are equally short, so either sign is accepted.
  for (float d : {deltaAngle(0, 180), deltaAngle(0, 540), deltaAngle(180, 0)}) EXPECT_NEAR(std::fabs(d), 180.0f, 1e-3f);
}

// lerp holds its factor to 0..1, for vectors as well, while lerpUnclamped runs on: 2 + 3 · 2 = 8.
// Ties in roundToEven go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
TEST(MathUtilTest, LerpAndClampStayInRange) {
  EXPECT_FLOAT_EQ(lerp(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(lerp(2, 4, -1), 2);
  EXPECT_FLOAT_EQ(lerp(2, 4, 3), 4);
  EXPECT_FLOAT_EQ(lerpUnclamped(2, 4, 3), 8);
  EXPECT_EQ(lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3));
  EXPECT_EQ(lerp(Vec3(0, 0, 0), Vec3(2, 4, 6), 7), Vec3(2, 4, 6));
  EXPECT_FLOAT_EQ(clamp(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(clamp(-5, 0, 3), 0);
  EXPECT_FLOAT_EQ(clamp01(0.5f), 0.5f);
  EXPECT_EQ(roundToEven(2.5f), 2);
  EXPECT_EQ(roundToEven(3.5f), 4);
  EXPECT_EQ(roundToEven(-0.5f), 0);
}

TEST(Box3Test, CentreExtentsAndCorners) {
  // The second argument is the half size: centre x 1 with extent 0.5 spans 0.5 to 1.5.
  const Box3 b({1, 2, 3}, {0.5f, 1, 2});
  EXPECT_EQ(b.min(), Vec3(0.5f, 1, 1));
  EXPECT_EQ(b.max(), Vec3(1.5f, 3, 5));
  EXPECT_EQ(b.size(), Vec3(1, 2, 4));
  const Box3 c = Box3::fromMinMax({-2, 0, 4}, {2, 6, 4});
  EXPECT_EQ(c.center, Vec3(0, 3, 4));
  EXPECT_EQ(c.extents, Vec3(2, 3, 0));

  Box3 grown({0, 0, 0}, {0, 0, 0});
  // One call can move both ends: this point raises the x maximum to 2 and lowers the y minimum to
  // −1, and the next point must not undo either.
  grown.encapsulate({2, -1, 0});
  grown.encapsulate({-1, 3, 0.5f});
  EXPECT_EQ(grown.min(), Vec3(-1, -1, 0));
  EXPECT_EQ(grown.max(), Vec3(2, 3, 0.5f));
}

// The boundary has to count as inside. A flat box has equal z minimum and maximum, so a strict
// comparison would leave it containing nothing.
TEST(Box3Test, ContainsItsBoundary) {
  const Box3 b = Box3::fromMinMax({0, 0, 0}, {2, 1, 0});  // a flat box, as sprites have
  struct Case {
    Vec3 p;
    bool inside;
  };
  const Case cases[] = {
      {{1, 0.5f, 0}, true}, {{0, 0, 0}, true},          {{2, 1, 0}, true},        {{2, 0.3f, 0}, true},
      {{0, 1, 0}, true},    {{2.001f, 0.5f, 0}, false}, {{1, -0.001f, 0}, false}, {{1, 0.5f, 0.001f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(b.contains(c.p), c.inside);
  }
}

// Touching counts for the same reason: two sprites in one plane share a z range of zero depth, and
// a strict test would find no overlap between them.
TEST(Box3Test, BoxesThatOnlyTouchIntersect) {
  const Box3 a = Box3::fromMinMax({0, 0, 0}, {1, 1, 0});
  struct Case {
    const char* what;
    Box3 other;
    bool hit;
  };
  const Case cases[] = {
      {"overlapping", Box3::fromMinMax({0.5f, 0.5f, 0}, {2, 2, 0}), true},
      {"edge to edge", Box3::fromMinMax({1, 0, 0}, {2, 1, 0}), true},
      {"corner to corner", Box3::fromMinMax({1, 1, 0}, {2, 2, 0}), true},
      {"inside", Box3::fromMinMax({0.2f, 0.2f, 0}, {0.4f, 0.4f, 0}), true},
      {"enclosing", Box3::fromMinMax({-5, -5, -1}, {5, 5, 1}), true},
      {"a gap in x", Box3::fromMinMax({1.01f, 0, 0}, {2, 1, 0}), false},
      {"a gap in y", Box3::fromMinMax({0, -2, 0}, {1, -0.01f, 0}), false},
      {"another depth", Box3::fromMinMax({0, 0, 0.5f}, {1, 1, 0.5f}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(a.intersects(c.other), c.hit);
    // Swapping the two boxes must not change the answer; "inside" and "enclosing" would expose a
    // one-sided test.
    EXPECT_EQ(c.other.intersects(a), c.hit);
  }
}

TEST(RectFTest, CornersCentreAndBoundary) {
  // The fields are x, y, width and height, so the far corner is (10 + 30, 20 + 40). Both the near
  // and the far edges belong to the rectangle.
  const RectF r{10, 20, 30, 40};
  EXPECT_FLOAT_EQ(r.xMax(), 40);
  EXPECT_FLOAT_EQ(r.yMax(), 60);
  EXPECT_EQ(r.center(), Vec2(25, 40));
  EXPECT_TRUE(r.contains({10, 20}));
  EXPECT_TRUE(r.contains({40, 60}));
  EXPECT_FALSE(r.contains({40.01f, 30}));
  EXPECT_FALSE(r.contains({15, 19.99f}));
}

}  // namespace
}  // namespace tess
