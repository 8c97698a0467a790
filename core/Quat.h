#pragma once

#include "core/Vec3.h"

namespace tess {

/// Rotation quaternion (x, y, z, w); identity is (0, 0, 0, 1).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  /// Rotation by `degrees` about `axis` (normalised here).
  static Quat angleAxis(float degrees, Vec3 axis);
  /// From Euler angles in degrees: about z first, then x, then y (q = qy · qx · qz).
  static Quat euler(float xDeg, float yDeg, float zDeg);
  static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }

  /// Inverse of `euler`: each angle in degrees, 0 to below 360.
  Vec3 eulerAngles() const;

  constexpr float sqrNorm() const { return x * x + y * y + z * z + w * w; }
  Quat normalized() const;
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  /// Conjugate divided by the squared norm.
  constexpr Quat inverse() const {
    const float n = sqrNorm();
    return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : identity();
  }

  /// Hamilton product: (a · b) turns by b first, then by a.
  constexpr Quat operator*(Quat b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  /// Turns v by this rotation: q · v · q⁻¹ (for a unit quaternion).
  Vec3 rotate(Vec3 v) const;

  /// Component-wise tolerant equality (squared difference below 1e-10); q and −q differ here.
  constexpr bool operator==(Quat o) const {
    const float dx = x - o.x, dy = y - o.y, dz = z - o.z, dw = w - o.w;
    return dx * dx + dy * dy + dz * dz + dw * dw < 1e-10f;
  }
  constexpr bool operator!=(Quat o) const { return !(*this == o); }
};

constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
/// Angle in degrees between two rotations (0..180).
float angleBetween(Quat a, Quat b);

}  // namespace tess
