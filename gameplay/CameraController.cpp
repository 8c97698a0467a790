#include "gameplay/CameraController.h"

#include "core/MathUtil.h"
#include "core/Rgba.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/DebugDraw.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cmath>

namespace tess {

TESS_COMPONENT(CameraController) {
  t.field("zoomSpeed", &CameraController::zoomSpeed);
  t.field("zoomLimits", &CameraController::zoomLimits);
  t.field("doubleClickZooming", &CameraController::doubleClickZooming);
  t.field("disableZooming", &CameraController::disableZooming);
  t.field("panLimits", &CameraController::panLimits);
  t.field("disablePanning", &CameraController::disablePanning);
  t.operation("ReturnCamera", &CameraController::ReturnCamera);
}

Camera* CameraController::GetControlledCamera() const { return controlledCamera.get(); }

void CameraController::onStart() {
  // A camera that is already set wins, then one on this object, then the scene's main camera.
  if (!controlledCamera) controlledCamera = getComponent<Camera>();
  if (!controlledCamera) {
    controlledCamera = scene().mainCamera();
    engine().log().warning("There's no camera attached/assigned for CameraController component of " + node().name() +
                           ". We'll use first found Main Camera.");
  }
  if (!controlledCamera) {
    engine().log().error("We can't find any camera in scene - please add it");
    return;
  }
  cameraTransform = &controlledCamera->node();
  // Has to follow the assignment of cameraTransform, because TakeStartPlacement returns without
  // recording anything while that is unset.
  TakeStartPlacement();
  started = true;
}

void CameraController::TakeStartPlacement() {
  if (!controlledCamera || !cameraTransform) return;
  initialZoom = controlledCamera->orthographicSize;
  initialPosition = cameraTransform->position();
}

void CameraController::FitCamera(Camera& camera, const Box3& area, const Screen& screen) {
  const float w = static_cast<float>(std::max(1, screen.width)), h = static_cast<float>(std::max(1, screen.height));
  FitCameraInto(camera, area, screen, {0, 0, w, h - TopBand(screen)});
}

// With uiScale 2 the band is 256 pixels on a screen 1000 high, but on one 500 high the two-fifths
// cap makes it 200.
float CameraController::TopBand(const Screen& screen) {
  const float h = static_cast<float>(std::max(1, screen.height));
  // The rows of buttons along the top, in points, so that a dense phone screen keeps the same room for
  // them; on a short landscape screen at most two fifths of it.
  return std::min(128.0f * std::max(0.1f, screen.uiScale), 0.4f * h);
}

void CameraController::FitCameraInto(Camera& camera, const Box3& area, const Screen& screen, RectF room) {
  const float w = static_cast<float>(std::max(1, screen.width)), h = static_cast<float>(std::max(1, screen.height));
  const float margin = std::min(16.0f, 0.03f * std::min(w, h));
  // The floor of one pixel keeps the divisors below positive when the room is smaller than its two
  // margins.
  const float freeW = std::max(1.0f, room.width - 2 * margin), freeH = std::max(1.0f, room.height - 2 * margin);
  const Vec3 size = area.size();
  // Half the visible height, in world units, that lets the area's width and its height fit their room.
  const float half = std::max({size.x * h / (2 * freeW), size.y * h / (2 * freeH), 0.01f});
  camera.orthographicSize = half;
  // The camera moves opposite to the room's offset from the screen centre. On a screen 600 high
  // with a room from 0 to 500, the room's centre is at 250, so the camera rises by 50 pixels'
  // worth of units and the area appears lower.
  const float unitsPerPixel = 2 * half / h;
  const Vec2 roomCentre = room.center();  // pixels from the bottom-left corner
  SceneNode& n = camera.node();
  n.setPosition({area.center.x + (0.5f * w - roomCentre.x) * unitsPerPixel,
                 area.center.y + (0.5f * h - roomCentre.y) * unitsPerPixel, n.position().z});
}

void CameraController::SetPuzzleRange(float deepest, float widest, const Box3& _table) {
  if (!(deepest > 0) || !(widest >= deepest)) return;
  hasPuzzleRange = true;
  puzzleZoom = {deepest, widest};
  table = _table;
}

Vec2 CameraController::GetZoomRange() const {
  if (hasPuzzleRange && zoomLimits == kDefaultZoomLimits) return puzzleZoom;
  return {initialZoom + zoomLimits.y, initialZoom + zoomLimits.x};
}

Vec2 CameraController::GetPanLimits() const {
  if (!hasPuzzleRange || !(panLimits == kDefaultPanLimits)) return panLimits;
  // Far enough that the middle of the view reaches every edge of the table.
  const Vec3 lo = table.min(), hi = table.max();
  return {std::max({panLimits.x, initialPosition.x - lo.x, hi.x - initialPosition.x}),
          std::max({panLimits.y, initialPosition.y - lo.y, hi.y - initialPosition.y})};
}

Vec3 CameraController::pointerWorldPosition() const {
  return controlledCamera->screenToWorldPoint(Vec3(engine().input().mousePosition(), 0));
}

void CameraController::onAfterUpdates() {
  if (!controlledCamera || !cameraTransform) return;
  Camera& cam = *controlledCamera;
  SceneNode& camNode = *cameraTransform;
  Engine& e = engine();
  const Input& input = e.input();
  const float slop = kTapSlop * std::max(1.0f, e.screen().uiScale);
  if (input.mousePressed()) {
    tapCandidate = input.touchCount() <= 1 && !input.isPointerOverUI();
    tapStart = input.mousePosition();
    // As a phone tells a double tap: the second touch must begin in time, however long it is held (a
    // busy phone's page sees a finger's lift frames late).
    secondTapInTime = doubleClickDelay > e.time().gameTime();
  }
  if (input.touchCount() >= 2 || (input.mouseHeld() && (input.mousePosition() - tapStart).magnitude() > slop))
    tapCandidate = false;
  const Vec2 pan = GetPanLimits();

  if (!disablePanning && input.touchCount() <= 1) {
    inMovement = false;
    if (input.mousePressed() || oldPointerPosition == Vec3{0, 0, 1}) oldPointerPosition = pointerWorldPosition();
    if (input.mouseHeld()) {
      inMovement = true;
      // Against the finger, so that the picture follows it.
      deltaPosition = oldPointerPosition - pointerWorldPosition();
      if (std::fabs(deltaPosition.x) > 0.001f || std::fabs(deltaPosition.y) > 0.001f) {
        const Vec3 p = camNode.position();
        camNode.setPosition({clamp(p.x + deltaPosition.x, initialPosition.x - pan.x, initialPosition.x + pan.x),
                             clamp(p.y + deltaPosition.y, initialPosition.y - pan.y, initialPosition.y + pan.y), p.z});
        oldPointerPosition = pointerWorldPosition();
      }
    }
  }

  if (disableZooming) return;

  if (input.touchCount() >= 2) {
    oldPointerPosition = {0, 0, 1};
    const Touch& t0 = input.touch(0);
    const Touch& t1 = input.touch(1);
    const float before = ((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition)).magnitude();
    const float now = (t0.position - t1.position).magnitude();
    if (hasPuzzleRange && zoomLimits == kDefaultZoomLimits) {
      // Over a range that spans many times the start, fingers spread twice as far show the picture twice
      // as large, wherever in the range.
      if (before > 0 && now > 0) cam.orthographicSize *= std::pow(before / now, zoomSpeed);
    } else {
      cam.orthographicSize += (before - now) * zoomSpeed / 100.0f;
    }
  }

  const Vec2 range = GetZoomRange();
  const bool tapped = input.mouseReleased() && tapCandidate;
  if (input.mouseReleased()) tapCandidate = false;
  if (doubleClickZooming && input.mouseReleased() && !tapped) {
    doubleClickDelay = 0;  // a drop, a pan or a pinch ends here: the next tap starts afresh
  } else if (doubleClickZooming && tapped && e.time().timeScale() > 0) {
    const float now = e.time().gameTime();
    if (secondTapInTime && doubleClickDelay > 0) {
      if (cam.orthographicSize < initialZoom) {
        // Back to the whole view the game fitted, not merely to its zoom somewhere off to the side.
        ReturnCamera(true);
      } else {
        // Zoom in on the tapped point; the next pan brings the camera back within its limits.
        const Vec3 target = pointerWorldPosition();
        camNode.setPosition({target.x, target.y, camNode.position().z});
        cam.orthographicSize = range.x;
      }
      doubleClickDelay = 0;
    } else {
      doubleClickDelay = now + doubleClickMaxDelay;
    }
  }

  cam.orthographicSize = clamp(cam.orthographicSize, range.x, range.y);
}

void CameraController::ReturnCamera(bool resetZoom) {
  if (!controlledCamera || !cameraTransform) return;
  cameraTransform->setPosition(initialPosition);
  if (resetZoom) controlledCamera->orthographicSize = initialZoom;
}

void CameraController::onDebugDraw(DebugDraw& draw) {
  const Vec3 centre = started ? initialPosition : node().position();
  const Vec2 pan = GetPanLimits();
  draw.wireBox(centre, {2 * pan.x, 2 * pan.y, 0}, Rgba::blue());
}

}  // namespace tess
