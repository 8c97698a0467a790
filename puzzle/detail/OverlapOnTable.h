#pragma once

#include "core/Box3.h"

namespace tess::detail {

/// Whether two piece boxes overlap as seen by the player (touching counts). Depth is left out: pieces
/// lie at slightly different depths for their drawing order, and flat boxes at different depths would
/// never meet.
inline bool overlapOnTable(const Box3& a, const Box3& b) {
  const Vec3 aMin = a.min(), aMax = a.max(), bMin = b.min(), bMax = b.max();
  return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y;
}

}  // namespace tess::detail
