#include "core/Quat.h"

#include "core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace tess {

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  const Vec3 n = axis.normalized();
  const float half = degrees * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
  const Quat qx = angleAxis(xDeg, {1, 0, 0});
  const Quat qy = angleAxis(yDeg, {0, 1, 0});
  const Quat qz = angleAxis(zDeg, {0, 0, 1});
  return qy * qx * qz;
}

Quat Quat::normalized() const {
  const float n = std::sqrt(sqrNorm());
  return n > 1e-12f ? Quat{x / n, y / n, z / n, w / n} : identity();
}

Vec3 Quat::rotate(Vec3 v) const {
  // v' = v + 2w (u × v) + 2 u × (u × v), with u the vector part: q · v · q⁻¹ for unit q.
  const Vec3 u{x, y, z};
  const Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

static float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 Quat::eulerAngles() const {
  const Quat q = normalized();
  // Rotation matrix entries needed for R = Ry · Rx · Rz.
  const float r02 = 2 * (q.x * q.z + q.w * q.y);
  const float r12 = 2 * (q.y * q.z - q.w * q.x);
  const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  const float r10 = 2 * (q.x * q.y + q.w * q.z);
  const float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  const float r01 = 2 * (q.x * q.y - q.w * q.z);
  const float sx = std::clamp(-r12, -1.0f, 1.0f);
  float ax, ay, az;
  if (std::fabs(sx) < 0.9999995f) {
    ax = std::asin(sx);
    ay = std::atan2(r02, r22);
    az = std::atan2(r10, r11);
  } else {
    // Looking straight up or down: y and z turn about the same line; put it all in y.
    ax = sx > 0 ? kPi / 2 : -kPi / 2;
    az = 0;
    ay = std::atan2(sx > 0 ? r01 : -r01, r00);
  }
  return {wrap360(ax * kRad2Deg), wrap360(ay * kRad2Deg), wrap360(az * kRad2Deg)};
}

float angleBetween(Quat a, Quat b) {
  const float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

}  // namespace tess
