/*
 * Converts between screen pixels, viewport fractions and world points, using half the visible
 * width and height around the node's position; the node's rotation plays no part.
 */
#include "platform/Camera.h"

#include "platform/Engine.h"
#include "platform/SceneNode.h"

#include <cmath>

namespace tess {

float Camera::aspect() const { return attached() ? engine().screen().aspect() : 16.0f / 9.0f; }

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
  const Screen& sc = engine().screen();
  // A size of 0 or less counts as 1, so the division below stays defined.
  const float w = static_cast<float>(sc.width > 0 ? sc.width : 1);
  const float h = static_cast<float>(sc.height > 0 ? sc.height : 1);
  return viewportToWorldPoint({s.x / w, s.y / h, s.z});
}

Vec3 Camera::viewportToWorldPoint(Vec3 v) const {
  const Vec3 p = node().position();
  // In perspective the half height grows with depth: 60 degrees at depth 10 gives about 5.77.
  // Depths not above 0 count as 1.
  const float halfH =
      orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f) * (v.z > 0 ? v.z : 1.0f);
  const float halfW = halfH * aspect();
  return {p.x + (2 * v.x - 1) * halfW, p.y + (2 * v.y - 1) * halfH, p.z + v.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Screen& sc = engine().screen();
  const Vec3 p = node().position();
  const float depth = world.z - p.z;
  const float halfH = orthographic ? orthographicSize
                                   : std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f) * (depth > 0 ? depth : 1.0f);
  const float halfW = halfH * aspect();
  // Undoes viewportToWorldPoint: with halfW 8, a point 4 right of the camera gives 0.75.
  const float vx = ((world.x - p.x) / halfW + 1) * 0.5f;
  const float vy = ((world.y - p.y) / halfH + 1) * 0.5f;
  return {vx * static_cast<float>(sc.width), vy * static_cast<float>(sc.height), depth};
}

}  // namespace tess
