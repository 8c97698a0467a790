#pragma once

#include "core/Vec3.h"

#include <algorithm>

namespace tess {

/// Axis-aligned box given by centre and extents (half sizes).
struct Box3 {
  Vec3 center;
  Vec3 extents;

  constexpr Box3() = default;
  constexpr Box3(Vec3 center_, Vec3 extents_) : center(center_), extents(extents_) {}

  static constexpr Box3 fromMinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

  constexpr Vec3 min() const { return center - extents; }
  constexpr Vec3 max() const { return center + extents; }
  constexpr Vec3 size() const { return extents * 2.0f; }

  /// Boundaries included.
  constexpr bool contains(Vec3 p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  /// Boxes that only touch intersect.
  constexpr bool intersects(const Box3& o) const {
    const Vec3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
  }
  /// Grows the box so that it holds p.
  constexpr void encapsulate(Vec3 p) {
    const Vec3 lo = min(), hi = max();
    *this = fromMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                       {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
  }
  constexpr bool operator==(const Box3& o) const { return center == o.center && extents == o.extents; }
};

}  // namespace tess
