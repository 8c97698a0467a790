#pragma once

#include "core/Box3.h"
#include "core/RectF.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "platform/Component.h"
#include "platform/Object.h"

namespace tess {

class Camera;
class SceneNode;
struct Screen;

/// Pans the orthographic game camera with the pointer and zooms it with a two-finger pinch or a double
/// tap, within limits around where the camera started. Sits on the camera's object. Its step runs after
/// every frame step, so it sees whether the game controller let it run in the same frame.
class CameraController : public Component {
 public:
  float zoomSpeed = 1;  ///< pinch sensitivity
  /// Orthographic size relative to the starting size: x the largest offset (zoomed out), y the smallest.
  Vec2 zoomLimits{3, -3};
  bool doubleClickZooming = true;
  bool disableZooming = false;  ///< no pinch, no double tap, no size limits
  Vec2 panLimits{10, 8};        ///< largest distance from the starting position along x and y, world units
  bool disablePanning = false;

  CameraController() = default;
  CameraController(const CameraController&) = default;

  /// True while the primary button is held for panning (the last step that ran).
  bool IsCameraMoved() const { return inMovement; }
  /// Camera back to its starting position, and with `resetZoom` to its starting size.
  void ReturnCamera(bool resetZoom);
  /// Takes the camera's current position and size as the start that panning and zooming are limited
  /// around (done at start, and again when the game re-fits the camera to a new puzzle).
  void TakeStartPlacement();
  /// Puts the orthographic `camera` over `area` (world units) and sizes it so that the whole area shows on
  /// `screen`, clear of a band along the top kept for the game's buttons.
  static void FitCamera(Camera& camera, const Box3& area, const Screen& screen);
  /// Puts the orthographic `camera` so that the whole `area` (world units) shows inside `room`, a part of
  /// the screen in pixels (origin bottom-left), with a small margin.
  static void FitCameraInto(Camera& camera, const Box3& area, const Screen& screen, RectF room);
  /// The band along the top of the screen kept for the game's buttons, pixels.
  static float TopBand(const Screen& screen);

  Camera* GetControlledCamera() const;
  float GetInitialZoom() const { return initialZoom; }
  Vec3 GetInitialPosition() const { return initialPosition; }

  void onStart() override;
  void onAfterUpdates() override;
  void onDebugDraw(DebugDraw& draw) override;

 private:
  Vec3 pointerWorldPosition() const;

  Ref<Camera> controlledCamera;
  Ref<SceneNode> cameraTransform;
  float initialZoom = 0;
  Vec3 initialPosition;
  Vec3 deltaPosition;  ///< last pan step, world units
  // (0, 0, 1) marks that no anchor is set: the next one-finger touch anchors afresh.
  Vec3 oldPointerPosition;
  const float doubleClickMaxDelay = 0.3f;  ///< seconds between two releases that make a double tap
  float doubleClickDelay = 0;              ///< game time until which a release completes a double tap
  bool inMovement = false;
  bool started = false;
};

}  // namespace tess
