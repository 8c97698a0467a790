/*
 * Four-component value arithmetic in which each operator returns a new vector and both comparisons
 * go through the squared length of a difference.
 */
#pragma once

namespace tess {

/// Four 32-bit floats.
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;

  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  constexpr Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }

  /// Tolerant equality: squared length of the difference below 1e-10.
  constexpr bool operator==(Vec4 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  // Defined through ==, so the two always disagree; a difference of 1e-6 in w alone still counts
  // as equal.
  constexpr bool operator!=(Vec4 o) const { return !(*this == o); }
};

constexpr float dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace tess
