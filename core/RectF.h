#pragma once

#include "core/Vec2.h"

namespace tess {

/// A float rectangle: lower-left corner (x, y), width and height.
struct RectF {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr RectF() = default;
  constexpr RectF(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
  /// Boundaries included.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const RectF&) const = default;
};

}  // namespace tess
