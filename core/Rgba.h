#pragma once

namespace tess {

/// A colour of four 32-bit floats, nominally 0..1 but unclamped in arithmetic.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;

  constexpr Rgba() = default;
  constexpr Rgba(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Rgba white() { return {1, 1, 1, 1}; }
  static constexpr Rgba black() { return {0, 0, 0, 1}; }
  static constexpr Rgba clear() { return {0, 0, 0, 0}; }
  static constexpr Rgba red() { return {1, 0, 0, 1}; }
  static constexpr Rgba green() { return {0, 1, 0, 1}; }
  static constexpr Rgba blue() { return {0, 0, 1, 1}; }

  constexpr Rgba operator+(Rgba o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Rgba operator-(Rgba o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Rgba operator*(Rgba o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Rgba operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Rgba operator/(float s) const { return {r / s, g / s, b / s, a / s}; }

  /// Tolerant equality: the sum of the squared channel differences below 1e-10.
  constexpr bool operator==(Rgba o) const {
    const Rgba d = *this - o;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
  }
  constexpr bool operator!=(Rgba o) const { return !(*this == o); }
};

constexpr Rgba operator*(float s, Rgba c) { return c * s; }

/// One 8-bit RGBA pixel as textures store it.
struct Rgba8 {
  unsigned char r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba8&) const = default;
};

}  // namespace tess
