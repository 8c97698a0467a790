/*
 * Plain value arithmetic for three-float vectors, usable in constant expressions except where a
 * square root is needed; lengths, distances and equality all build on the squared length.
 */
#pragma once

#include "core/Vec2.h"

#include <cmath>

namespace tess {

/// Three 32-bit floats; x right, y up, z away from the viewer.
struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Explicit, so a Vec2 never turns into a Vec3 unnoticed; the caller has to accept or name the z.
  constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

  constexpr Vec2 xy() const { return {x, y}; }

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // A vector no longer than 1e-5 gives zero instead of a division by almost nothing, so the result
  // is not always of unit length. (3, 4, 0) has length 5 and gives (0.6, 0.8, 0).
  Vec3 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? Vec3{x / m, y / m, z / m} : Vec3{};
  }

  /// Tolerant equality: squared length of the difference below 1e-10.
  constexpr bool operator==(Vec3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  // Points 0.00002 apart differ (4e-10), and a NaN component makes a vector unequal even to
  // itself.
  constexpr bool operator!=(Vec3 o) const { return !(*this == o); }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: x cross y gives (0, 0, 1), y cross x gives (0, 0, -1).
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
/// Component-wise product.
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }

}  // namespace tess
