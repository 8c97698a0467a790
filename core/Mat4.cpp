/*
 * Builds, multiplies and inverts affine transforms for column vectors. Results start as the
 * identity, so trs and inverseAffine fill only the top three rows and leave the bottom row 0, 0,
 * 0, 1. The product computes all sixteen entries, and its right operand acts on a point first.
 */
#include "core/Mat4.h"

#include <cmath>

namespace tess {

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  const Quat q = r;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 o;
  // Scale acts before rotation, so each factor multiplies a whole column. r is not normalised here
  // and must have unit length.
  o.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  o.m[0][1] = (2 * (xy - wz)) * s.y;
  o.m[0][2] = (2 * (xz + wy)) * s.z;
  o.m[1][0] = (2 * (xy + wz)) * s.x;
  o.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  o.m[1][2] = (2 * (yz - wx)) * s.z;
  o.m[2][0] = (2 * (xz - wy)) * s.x;
  o.m[2][1] = (2 * (yz + wx)) * s.y;
  o.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  o.m[0][3] = t.x;
  o.m[1][3] = t.y;
  o.m[2][3] = t.z;
  return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 o;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
      o.m[i][j] = s;
    }
  return o;
}

Mat4 Mat4::inverseAffine() const {
  const float a = m[0][0], b = m[0][1], c = m[0][2];
  const float d = m[1][0], e = m[1][1], f = m[1][2];
  const float g = m[2][0], h = m[2][1], i = m[2][2];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // The determinant shrinks with the cube of a uniform scale: 1e-7 gives about 1e-21 and yields
  // the identity.
  if (std::fabs(det) < 1e-20f) return {};
  const float inv = 1.0f / det;
  Mat4 o;
  o.m[0][0] = (e * i - f * h) * inv;
  o.m[0][1] = (c * h - b * i) * inv;
  o.m[0][2] = (b * f - c * e) * inv;
  o.m[1][0] = (f * g - d * i) * inv;
  o.m[1][1] = (a * i - c * g) * inv;
  o.m[1][2] = (c * d - a * f) * inv;
  o.m[2][0] = (d * h - e * g) * inv;
  o.m[2][1] = (b * g - a * h) * inv;
  o.m[2][2] = (a * e - b * d) * inv;
  const Vec3 t{m[0][3], m[1][3], m[2][3]};
  // The inverse offset is minus the inverted 3 × 3 part times t: scale 2 with offset 10 gives 0.5
  // and -5.
  const Vec3 it = o.transformVector(t);
  o.m[0][3] = -it.x;
  o.m[1][3] = -it.y;
  o.m[2][3] = -it.z;
  return o;
}

}  // namespace tess
