#include "core/Quat.h"
#include "core/Mat4.h"
#include "core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

// q and −q are the same rotation.
bool sameRotation(Quat a, Quat b) { return std::fabs(dot(a.normalized(), b.normalized())) > 1.0f - 1e-6f; }

void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

TEST(QuatTest, AngleAxisTurnsByTheRightHandRule) {
  struct Case {
    Vec3 axis;
    Vec3 in, out;
  };
  // A positive turn about z takes +x to +y (counter-clockwise on screen); likewise y→z about x, z→x about y.
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 7}, {1, 0, 0}, {0, 1, 0}},  // the axis need not be a unit vector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << "," << c.axis.y << "," << c.axis.z);
    const Quat q = Quat::angleAxis(90, c.axis);
    EXPECT_NEAR(q.sqrNorm(), 1.0f, 1e-6f);
    expectNear(q.rotate(c.in), c.out);
  }
  const Quat q = Quat::angleAxis(60, {0, 0, 1});
  EXPECT_NEAR(q.z, std::sin(30 * kDeg2Rad), 1e-6f);
  EXPECT_NEAR(q.w, std::cos(30 * kDeg2Rad), 1e-6f);
}

TEST(QuatTest, ProductIsHamiltonAndComposesRightToLeft) {
  const Quat i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
  EXPECT_EQ(i * j, k);
  EXPECT_EQ(j * i, (Quat{0, 0, -1, 0}));
  EXPECT_EQ(j * k, i);
  EXPECT_EQ(i * i, (Quat{0, 0, 0, -1}));

  // (a · b) turns by b first, then by a.
  const Quat a = Quat::angleAxis(90, {0, 0, 1});
  const Quat b = Quat::angleAxis(90, {1, 0, 0});
  const Vec3 v{0, 1, 0};
  expectNear((a * b).rotate(v), a.rotate(b.rotate(v)));
  expectNear((a * b).rotate(v), {0, 0, 1});
  expectNear((b * a).rotate(v), {-1, 0, 0});
  expectNear((b * a).rotate({1, 0, 0}), {0, 0, 1});
  expectNear((a * b).rotate({1, 0, 0}), {0, 1, 0});
}

TEST(QuatTest, InverseUndoesEvenANonUnitQuaternion) {
  const Quat unit = Quat::angleAxis(37, Vec3{1, 2, 3});
  const Quat scaled{unit.x * 2, unit.y * 2, unit.z * 2, unit.w * 2};
  EXPECT_EQ(unit * unit.inverse(), Quat::identity());
  EXPECT_EQ(scaled * scaled.inverse(), Quat::identity());
  EXPECT_EQ(scaled.inverse() * scaled, Quat::identity());
  const Vec3 v{0.3f, -2, 5};
  expectNear(unit.inverse().rotate(unit.rotate(v)), v);
  EXPECT_EQ(Quat(0, 0, 0, 0).inverse(), Quat::identity());
}

TEST(QuatTest, EulerTurnsAboutZThenXThenY) {
  struct Case {
    Vec3 euler, in, out;
  };
  const Case cases[] = {
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      // z takes +x to +y first, then x takes +y to +z.
      {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      // x leaves +x alone, then y takes +x to −z; the other order would give +y.
      {{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      // z takes +y to −x, x leaves it, y takes −x to +z.
      {{30, 90, 90}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    expectNear(Quat::euler(c.euler).rotate(c.in), c.out);
  }
  const Quat composed =
      Quat::angleAxis(20, {0, 1, 0}) * Quat::angleAxis(-50, {1, 0, 0}) * Quat::angleAxis(170, {0, 0, 1});
  EXPECT_TRUE(sameRotation(Quat::euler(-50, 20, 170), composed));
}

TEST(QuatTest, EulerAnglesReadBackInZeroToBelow360) {
  // With x strictly between −90 and 90 the decomposition is unique.
  for (float x : {-80.0f, -33.0f, 0.0f, 12.5f, 89.0f})
    for (float y : {-170.0f, -45.0f, 0.0f, 90.0f, 179.0f, 300.0f})
      for (float z : {-359.0f, -90.0f, -0.5f, 0.0f, 45.0f, 180.0f, 271.0f, 719.0f}) {
        SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
        const Vec3 e = Quat::euler(x, y, z).eulerAngles();
        for (float a : {e.x, e.y, e.z}) {
          EXPECT_GE(a, 0.0f);
          EXPECT_LT(a, 360.0f);
        }
        EXPECT_NEAR(deltaAngle(e.x, x), 0.0f, 1e-2f);
        EXPECT_NEAR(deltaAngle(e.y, y), 0.0f, 1e-2f);
        EXPECT_NEAR(deltaAngle(e.z, z), 0.0f, 1e-2f);
      }
  EXPECT_NEAR(Quat::euler(0, 0, -90).eulerAngles().z, 270.0f, 1e-3f);
  // A hair below a full turn must not read as 360.
  const Vec3 tiny = Quat::euler(-1e-5f, -1e-5f, -1e-5f).eulerAngles();
  EXPECT_LT(tiny.x, 360.0f);
  EXPECT_LT(tiny.y, 360.0f);
  EXPECT_LT(tiny.z, 360.0f);
}

TEST(QuatTest, EulerAnglesRebuildTheSameRotationWhenLookingStraightUpOrDown) {
  for (float x : {90.0f, -90.0f, 270.0f})
    for (float y : {0.0f, 40.0f, -120.0f})
      for (float z : {0.0f, 25.0f, 200.0f}) {
        SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
        const Quat q = Quat::euler(x, y, z);
        const Vec3 e = q.eulerAngles();
        EXPECT_TRUE(sameRotation(Quat::euler(e), q)) << e.x << "," << e.y << "," << e.z;
        EXPECT_LT(e.y, 360.0f);
        EXPECT_GE(e.y, 0.0f);
      }
}

TEST(QuatTest, AngleBetweenIgnoresTheSignOfTheQuaternion) {
  const Quat a = Quat::angleAxis(30, {0, 0, 1});
  const Quat minusA{-a.x, -a.y, -a.z, -a.w};
  EXPECT_NEAR(angleBetween(a, minusA), 0.0f, 0.05f);
  EXPECT_NEAR(angleBetween(a, Quat::angleAxis(120, {0, 0, 1})), 90.0f, 1e-3f);
  EXPECT_NEAR(angleBetween(Quat::identity(), Quat::angleAxis(180, {1, 0, 0})), 180.0f, 1e-3f);
}

TEST(Mat4Test, TrsScalesThenTurnsThenMovesAndInverts) {
  const Mat4 m = Mat4::trs({1, 2, 3}, Quat::angleAxis(90, {0, 0, 1}), {2, 1, 1});
  expectNear(m.transformPoint({1, 0, 0}), {1, 4, 3});
  expectNear(m.transformPoint({0, 1, 0}), {0, 2, 3});
  expectNear(m.transformVector({1, 0, 0}), {0, 2, 0});
  const Mat4 inv = m.inverseAffine();
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{5, -3, 2}, Vec3{-1, 7, 0.5f}})
    expectNear(inv.transformPoint(m.transformPoint(p)), p);
  const Mat4 both = m * inv;
  expectNear(both.transformPoint({3, 4, 5}), {3, 4, 5});
}

}  // namespace
}  // namespace tess
