// A generated puzzle re-fits the camera; the camera controller's pan and zoom limits must follow it.

#include "FrontEndKit.h"
#include "gameplay/CameraController.h"

namespace tess::test {
namespace {

using CameraFollow = FrontEnd;

TEST_F(CameraFollow, AFittedCameraIsNotClampedBackToTheOldZoomLimits) {
  auto& control = cameraNode.addComponent<CameraController>();
  host.step();  // the controller takes the scene's starting size (5) as its start
  ASSERT_FLOAT_EQ(control.GetInitialZoom(), 5);

  // A wide picture: 40 world units across, far more than the starting view and its zoom-out limit of 8.
  auto picture = TextureImage::create(4000, 600);
  ASSERT_NE(picture, nullptr);
  for (int i = 0; i < 4000 * 600; ++i) picture->data()[i] = {120, 160, 200, 255};
  picture->name = "wide";
  front.image = picture;
  gen.cols = 3;
  gen.rows = 2;
  front.GeneratePuzzle();
  ASSERT_TRUE(game.enabled());
  const float fitted = camera.orthographicSize;
  ASSERT_GT(fitted, 8.0f);

  host.step(5);
  EXPECT_FLOAT_EQ(camera.orthographicSize, fitted);
  EXPECT_FLOAT_EQ(control.GetInitialZoom(), fitted);
  EXPECT_EQ(control.GetInitialPosition(), cameraNode.position());
}

}  // namespace
}  // namespace tess::test
