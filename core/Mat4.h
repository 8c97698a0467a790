#pragma once

#include "core/Quat.h"
#include "core/Vec3.h"

namespace tess {

/// Affine 4 × 4 matrix, row-major: m[row][col]; points are columns (p' = M · p).
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 identity() { return {}; }
  /// Translation · rotation · scale.
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);

  Mat4 operator*(const Mat4& b) const;
  Vec3 transformPoint(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  Vec3 transformVector(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  /// Inverse of an affine matrix; identity when it is singular.
  Mat4 inverseAffine() const;
};

}  // namespace tess
