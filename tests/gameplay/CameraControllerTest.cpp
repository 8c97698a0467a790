// The zoom-and-pan camera: one finger pans against its motion, two fingers pinch, a double tap zooms.
#include "gameplay/CameraController.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace tess {
namespace {

// At 1280 × 720 pixels and an orthographic size of 5, one world unit is 72 pixels.
constexpr float kUnit = 72;
// The middle of the screen, which looks at world (0, 0) while the camera is at its start. Screen y
// grows upwards in these tests.
const Vec2 kCentre{640, 360};

// A main camera at (0, 0, −10) with size 5 and a controller on the same node. The constructor's
// step has to come before a test moves the camera, because the view at that moment is what
// ReturnCamera and the pan limits refer to.
class CameraTest : public testing::Test {
 protected:
  HeadlessHost host;
  SceneNode* camNode = nullptr;
  Camera* cam = nullptr;
  CameraController* controller = nullptr;

  CameraTest() {
    camNode = &host.scene().createNode("Main Camera");
    camNode->setPosition({0, 0, -10});
    cam = &camNode->addComponent<Camera>();
    cam->isMainCamera = true;
    cam->orthographicSize = 5;
    controller = &camNode->addComponent<CameraController>();
    host.step();  // the controller remembers where the camera starts
  }

  Vec3 camPos() const { return camNode->position(); }

  // Press and release get a frame each, so a tap takes two frames and the controller can see both
  // states.
  void tap(Vec2 at) {
    host.touchDown(0, at);
    host.step();
    host.touchUp(0);
    host.step();
  }
  /// Two taps whose releases lie `frames` frames apart.
  void doubleTap(Vec2 at, int frames) {
    tap(at);
    // The second tap uses two frames itself, one to press and one to release, so frames − 2 idle
    // ones put the releases exactly `frames` apart. The count must therefore be at least 2.
    host.step(frames - 2);
    tap(at);
  }
};

TEST_F(CameraTest, PanningMovesTheCameraAgainstTheFingerSoThatThePictureFollowsIt) {
  struct Case {
    const char* name;
    Vec2 move;  ///< pixels
    Vec3 expected;
  };
  for (const Case c : {Case{"right", {2 * kUnit, 0}, {-2, 0, -10}}, Case{"up and left", {-kUnit, kUnit}, {1, -1, -10}},
                       Case{"below the threshold", {0.05f, -0.05f}, {0, 0, -10}}}) {
    // The cases share one camera, so each begins by undoing the previous one's pan.
    controller->ReturnCamera(true);
    const Vec3 grabbed = cam->screenToWorldPoint(Vec3(kCentre, 0));
    host.touchDown(0, kCentre);
    host.step();
    host.touchMove(0, kCentre + c.move);
    host.step();
    // The flag is also set in the case below the threshold, where the camera stays put: it tells
    // that a finger is panning, not that the position changed.
    EXPECT_TRUE(controller->IsCameraMoved()) << c.name;
    EXPECT_EQ(camPos(), c.expected) << c.name << ": " << camPos().x << ", " << camPos().y;
    // The small case is left out because the camera ignores it: 0.05 pixels are about 0.0007
    // units, more than the tolerance of 1e-4.
    if (c.move.magnitude() > 1) {
      const Vec3 under = cam->screenToWorldPoint(Vec3(kCentre + c.move, 0));
      EXPECT_NEAR(under.x, grabbed.x, 1e-4f) << c.name;
      EXPECT_NEAR(under.y, grabbed.y, 1e-4f) << c.name;
    }
    host.touchUp(0);
    host.step(30);  // no double tap with the next case
    EXPECT_FALSE(controller->IsCameraMoved()) << c.name;
  }
}

TEST_F(CameraTest, PanningStopsAtTheLimitsAroundTheStart) {
  host.touchDown(0, kCentre);
  host.step();
  for (int i = 1; i <= 10; ++i) {
    // Ten moves add up to 2000 pixels left and up, nearly 28 units. The camera goes the opposite
    // way, right and down, and is held at 10 and −8.
    host.touchMove(0, kCentre + Vec2{-200, 200} * static_cast<float>(i));
    host.step();
  }
  EXPECT_EQ(camPos(), Vec3(10, -8, -10));
}

// In the moderate cases, 100 pixels at speed 1 change the size by 1, and speed 2 doubles that. The
// two far cases would overshoot by this measure, to −5 and 14, and are held at 2 and 8.
TEST_F(CameraTest, PinchZoomsByTheChangeOfTheFingersDistanceWithinTheLimits) {
  struct Case {
    const char* name;
    float spread;  ///< pixels the fingers move apart (negative: together)
    float zoomSpeed;
    bool disableZooming;
    float expected;
  };
  // The fingers start 1000 pixels apart.
  for (const Case c : {Case{"apart", 100, 1, false, 4}, Case{"together", -100, 1, false, 6},
                       Case{"faster", 100, 2, false, 3}, Case{"far apart", 1000, 1, false, 2},
                       Case{"far together", -900, 1, false, 8}, Case{"zooming off", 100, 1, true, 5}}) {
    controller->ReturnCamera(true);
    controller->zoomSpeed = c.zoomSpeed;
    controller->disableZooming = c.disableZooming;
    host.touchDown(0, {140, 360});
    host.touchDown(1, {1140, 360});
    // This frame gives the controller a starting distance of 1000 pixels, against which the next
    // move is measured.
    host.step();
    host.touchMove(1, {1140 + c.spread, 360});
    host.step();
    EXPECT_NEAR(cam->orthographicSize, c.expected, 1e-4f) << c.name;
    host.touchUp(0);
    host.touchUp(1);
    host.step(30);
  }
}

// While zooming is on, the limits are applied without any touch: a size of 20 set from outside
// falls to 8 within one frame. A view that has to be larger needs zooming switched off.
TEST_F(CameraTest, WithZoomingOffTheSizeIsNotHeldToTheLimits) {
  controller->disableZooming = true;
  cam->orthographicSize = 20;
  host.step(2);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 20);
  controller->disableZooming = false;
  host.step();
  EXPECT_FLOAT_EQ(cam->orthographicSize, 8);
}

// The first finger travels 100 pixels during the pinch. If panning resumed from where that finger
// was first put down, the camera would jump by that distance once the second finger lifts.
TEST_F(CameraTest, AfterAPinchTheRemainingFingerPansFromWhereItIsNow) {
  host.touchDown(0, kCentre);
  host.touchDown(1, kCentre + Vec2{100, 0});
  host.step();
  host.touchMove(0, kCentre + Vec2{-100, 0});  // both fingers move during the pinch
  host.touchMove(1, kCentre + Vec2{200, 0});
  host.step();
  host.touchUp(1);
  host.step(2);
  EXPECT_EQ(camPos(), Vec3(0, 0, -10)) << "no jump when the pinch ends";
  // Read back because the pinch has changed it. The screen's 720 pixels show 2 · size units, so 72
  // pixels are a tenth of that, size / 5.
  const float size = cam->orthographicSize;
  host.touchMove(0, kCentre + Vec2{-100 + kUnit, 0});
  host.step();
  EXPECT_NEAR(camPos().x, -size / 5, 1e-4f) << "72 pixels are size / 5 world units";
}

// The cases bracket the time window: 15 frames are within it, 21 are too late. The tapped pixel
// lies two units right and one up of the centre, so zooming in puts the camera at (2, 1) with the
// smallest size, 2.
TEST_F(CameraTest, DoubleTapZoomsInOnTheTappedPointAndBackOut) {
  struct Case {
    const char* name;
    int frames;  ///< between the two releases, at 60 frames per second
    bool paused;
    bool zooms;
  };
  const Vec2 at = kCentre + Vec2{2 * kUnit, kUnit};
  for (const Case c : {Case{"0.25 s", 15, false, true}, Case{"0.35 s", 21, false, false},
                       Case{"0.25 s while paused", 15, true, false}}) {
    controller->ReturnCamera(true);
    host.engine().time().setTimeScale(c.paused ? 0.0f : 1.0f);
    doubleTap(at, c.frames);
    if (c.zooms) {
      EXPECT_FLOAT_EQ(cam->orthographicSize, 2) << c.name;
      EXPECT_EQ(camPos(), Vec3(2, 1, -10)) << c.name;
    } else {
      EXPECT_FLOAT_EQ(cam->orthographicSize, 5) << c.name;
      EXPECT_EQ(camPos(), Vec3(0, 0, -10)) << c.name;
    }
    // Time runs again before the wait, so that these 30 frames also count as scaled time and the
    // taps cannot pair with the next case's.
    host.engine().time().setTimeScale(1);
    host.step(30);
  }
}

// A pair of taps is used up once it has zoomed. If the third tap were compared with the second, it
// would zoom out at once; instead it waits for the fourth, whose position 200 pixels off centre
// has no influence.
TEST_F(CameraTest, AThirdQuickTapOnlyOpensANewWindowAndTheFourthGoesBackToTheStartView) {
  doubleTap(kCentre + Vec2{kUnit, 0}, 10);
  ASSERT_FLOAT_EQ(cam->orthographicSize, 2);
  const Vec3 zoomedAt = camPos();
  tap(kCentre);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 2);
  EXPECT_EQ(camPos(), zoomedAt);
  tap(kCentre + Vec2{200, 0});
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
  EXPECT_EQ(camPos(), Vec3(0, 0, -10)) << "zooming out goes back to the whole view the game fitted";
}

TEST_F(CameraTest, OnlyTapsThatBeganHereAndBarelyMovedMakeADoubleTap) {
  struct Case {
    const char* name;
    std::function<void()> first;  ///< the touch before a quick plain tap
    bool zooms;
  };
  const Vec2 at = kCentre + Vec2{kUnit, 0};
  const Case cases[] = {
      {"two plain taps", [&] { tap(at); }, true},
      // Still a tap: a finger trembles by a few pixels.
      {"a tap that trembles",
       [&] {
         host.touchDown(0, at);
         host.step();
         host.touchMove(0, at + Vec2{4, -3});
         host.step();
         host.touchUp(0);
         host.step();
       },
       true},
      {"a short pan",
       [&] {
         host.touchDown(0, at);
         host.step();
         host.touchMove(0, at + Vec2{40, 0});
         host.step();
         host.touchUp(0);
         host.step();
       },
       false},
      // The game disables the controller while a piece is held, from the frame of the pick-up on; it is
      // enabled again in the frame of the drop and sees that release.
      {"a drop",
       [&] {
         controller->setEnabled(false);
         host.touchDown(0, at);
         host.step(3);
         host.touchUp(0);
         controller->setEnabled(true);
         host.step();
       },
       false},
      {"the end of a pinch",
       [&] {
         host.touchDown(0, at);
         host.touchDown(1, at + Vec2{300, 0});
         host.step();
         host.touchUp(1);
         host.step();
         host.touchUp(0);
         host.step();
       },
       false},
  };
  for (const Case& c : cases) {
    controller->ReturnCamera(true);
    host.step(30);
    c.first();
    tap(at);
    EXPECT_FLOAT_EQ(cam->orthographicSize, c.zooms ? 2.0f : 5.0f) << c.name;
  }
}

TEST_F(CameraTest, ADoubleTapCountsFromTheSecondTouchBeginningNotItsRelease) {
  // A busy phone page sees the second finger's lift late: the touch began in time, so it is a double tap.
  const Vec2 at = kCentre + Vec2{kUnit, 0};
  tap(at);
  host.step(12);
  host.touchDown(0, at);
  host.step(12);  // held 0.2 s: released 0.43 s after the first tap
  host.touchUp(0);
  host.step();
  EXPECT_FLOAT_EQ(cam->orthographicSize, 2);
  // A second touch that begins too late only opens a new window.
  controller->ReturnCamera(true);
  host.step(30);
  tap(at);
  host.step(19);
  tap(at);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
}

TEST_F(CameraTest, ThePuzzleRangeHoldsWhileTheLimitsKeepTheirDefaults) {
  // The game's range: from 0.5 (zoomed in) to 40 (zoomed out), over a table 60 units wide.
  controller->SetPuzzleRange(0.5f, 40, Box3{{0, 0, 0}, {30, 20, 0}});
  auto pinch = [&](float spread, int times) {
    for (int i = 0; i < times; ++i) {
      host.touchDown(0, {440, 360});
      host.touchDown(1, {840, 360});
      host.step();
      host.touchMove(1, {840 + spread, 360});
      host.step();
      host.touchUp(0);
      host.touchUp(1);
      host.step(30);
    }
    return cam->orthographicSize;
  };
  // Twice the fingers' distance halves the size: a pinch zooms alike over the whole range.
  EXPECT_NEAR(pinch(400, 1), 2.5f, 1e-3f);
  EXPECT_NEAR(pinch(400, 6), 0.5f, 1e-4f) << "held at the deepest zoom";
  EXPECT_NEAR(pinch(-300, 12), 40, 1e-3f) << "held at the widest";
  // Panning reaches the table's edges.
  for (int i = 0; i < 40; ++i) {
    host.touchDown(0, {100, 100});
    host.step();
    host.touchMove(0, {1100, 700});
    host.step();
    host.touchUp(0);
    host.step(30);
  }
  EXPECT_EQ(camPos(), Vec3(-30, -20, -10));
  // A scene's own limits hold over the game's range.
  controller->ReturnCamera(true);
  controller->zoomLimits = {1, -1};
  EXPECT_NEAR(pinch(-300, 3), 6, 1e-3f);
}

TEST_F(CameraTest, ReturnCameraRestoresThePositionAndOnRequestTheSize) {
  host.touchDown(0, kCentre);
  host.step();
  host.touchMove(0, kCentre + Vec2{kUnit, kUnit});
  host.step();
  host.touchUp(0);
  host.step();
  // Set directly, so that the size differs from the remembered 5 and the two calls can be told
  // apart.
  cam->orthographicSize = 3;
  controller->ReturnCamera(false);
  EXPECT_EQ(camPos(), Vec3(0, 0, -10));
  EXPECT_FLOAT_EQ(cam->orthographicSize, 3);
  controller->ReturnCamera(true);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
}

TEST_F(CameraTest, ThePanAreaIsDrawnForTheEditor) {
  // Moved after the start view was remembered, so a box that followed the camera would be centred
  // on (3, 3). Its size of 20 × 16 is twice the pan limits of 10 and 8.
  camNode->setPosition({3, 3, -10});
  host.step();
  const auto& boxes = host.engine().debugDraw().boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].center, Vec3(0, 0, -10)) << "around where the camera started";
  EXPECT_EQ(boxes[0].size, Vec3(20, 16, 0));
  EXPECT_FALSE(boxes[0].filled);
}

TEST(CameraControllerStart, FallsBackToTheMainCameraOrReportsThatThereIsNone) {
  {
    HeadlessHost host;
    SceneNode& camNode = host.scene().createNode("Main Camera");
    Camera& cam = camNode.addComponent<Camera>();
    cam.isMainCamera = true;
    // The controller sits on a node without a camera, which forces the search for the main one.
    host.scene().createNode("Rig").addComponent<CameraController>();
    host.step();
    EXPECT_TRUE(host.log().contains(LogLevel::Warning,
                                    "There's no camera attached/assigned for CameraController component of Rig. "
                                    "We'll use first found Main Camera."));
    EXPECT_FALSE(host.log().contains(LogLevel::Error, "We can't find any camera in scene - please add it"));
    host.touchDown(0, kCentre);
    host.step();
    host.touchMove(0, kCentre + Vec2{kUnit, 0});
    host.step();
    // Neither position nor size is set here, so the expected −1 relies on a new camera standing at
    // the origin with a size of 5, which makes 72 pixels one unit.
    EXPECT_EQ(camNode.position(), Vec3(-1, 0, 0)) << "the main camera is the one moved";
  }
  {
    HeadlessHost host;
    host.scene().createNode("Rig").addComponent<CameraController>();
    host.step();
    EXPECT_TRUE(host.log().contains(LogLevel::Error, "We can't find any camera in scene - please add it"));
    host.touchDown(0, kCentre);
    // There is nothing to compare afterwards; getting through these frames with a finger down and
    // no camera is the check.
    host.step(2);  // and goes on without one
  }
}

}  // namespace
}  // namespace tess
