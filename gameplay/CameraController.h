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
  static constexpr Vec2 kDefaultZoomLimits{3, -3};
  static constexpr Vec2 kDefaultPanLimits{10, 8};
  /// Points a touch may travel and still be a tap (of a double tap).
  static constexpr float kTapSlop = 10;

  float zoomSpeed = 1;  ///< pinch sensitivity
  /// Orthographic size relative to the starting size: x the largest offset (zoomed out), y the smallest.
  /// Left at this default, the range the game gives for its puzzle holds instead (`SetPuzzleRange`).
  Vec2 zoomLimits{kDefaultZoomLimits};
  bool doubleClickZooming = true;
  bool disableZooming = false;  ///< no pinch, no double tap, no size limits
  /// Largest distance from the starting position along x and y, world units; left at this default, it
  /// grows to reach over the whole table the game gives (`SetPuzzleRange`).
  Vec2 panLimits{kDefaultPanLimits};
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

  /// The zoom range that suits the puzzle on the table, as orthographic sizes: `deepest` (zoomed in)
  /// and `widest`, and the `table` (world units) that panning may reach over. Holds while `zoomLimits`
  /// and `panLimits` keep their defaults; a pinch then zooms by the ratio of the fingers' distances.
  void SetPuzzleRange(float deepest, float widest, const Box3& table);
  /// The orthographic sizes the zoom is held between: (zoomed in, zoomed out).
  Vec2 GetZoomRange() const;
  Vec2 GetPanLimits() const;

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
  float doubleClickDelay = 0;              ///< game time until which a touch may begin that completes a double tap
  bool inMovement = false;
  bool started = false;
  // A release completes or opens a double tap only when its touch began here on the empty table (not on
  // a piece, nor a button, nor as a pinch) and barely moved.
  bool tapCandidate = false;
  Vec2 tapStart;                 ///< screen pixels where that touch began
  bool secondTapInTime = false;  ///< that touch began while a double tap's window was open
  bool hasPuzzleRange = false;
  Vec2 puzzleZoom;  ///< (deepest, widest) orthographic sizes
  Box3 table;
};

}  // namespace tess
