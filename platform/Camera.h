#pragma once

#include "core/Rgba.h"
#include "core/Vec3.h"
#include "platform/Component.h"

namespace tess {

/// A camera looking along +z. Orthographic unless switched: `orthographicSize` is half the visible
/// height in world units; the visible width is that times the screen's aspect.
class Camera : public Component {
 public:
  bool orthographic = true;
  float orthographicSize = 5;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float fieldOfView = 60;  ///< degrees, vertical; only when not orthographic
  bool isMainCamera = false;
  Rgba backgroundColor{0.12f, 0.12f, 0.14f, 1};

  float aspect() const;
  /// Screen pixels (origin bottom-left) and a depth → world:
  /// (cam.x + (2·sx / W − 1) · size · aspect, cam.y + (2·sy / H − 1) · size, cam.z + depth).
  Vec3 screenToWorldPoint(Vec3 screen) const;
  /// The same with viewport coordinates 0..1.
  Vec3 viewportToWorldPoint(Vec3 viewport) const;
  /// World → screen pixels; z is the depth in front of the camera.
  Vec3 worldToScreenPoint(Vec3 world) const;
};

}  // namespace tess
