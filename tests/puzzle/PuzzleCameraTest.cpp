/*
 * Checks how a puzzle is placed in a camera's view, how an orthographic camera is sized to it, and
 * what the background and the debug drawing show. Each test builds a grid puzzle through the
 * fixture, usually prepared at the origin, and then calls the controller directly. The expected
 * numbers follow from the grid hanging right and down from its root, so the root is the top left
 * corner and not the centre.
 */
#include "PuzzleFixture.h"

#include "platform/Camera.h"

#include <cmath>

namespace tess::test {
namespace {

class PuzzleCameraTest : public PuzzleFixture {
 protected:
  Camera& camera(Vec3 at, bool main = false) {
    SceneNode& n = host.scene().createNode("Camera");
    n.setPosition(at);
    auto& c = n.addComponent<Camera>();
    c.isMainCamera = main;
    return c;
  }
};

TEST_F(PuzzleCameraTest, AlignCentresThePuzzleAndPreparesItAgain) {
  prepared(4, 3, 2.0f);  // 8 × 6 world units, hanging right and down from the root
  Camera& cam = camera({0, 0, -10}, true);
  // With no camera passed, the one marked as main is used. The false leaves its size alone.
  puzzle->AlignWithCameraCenter(nullptr, false, 0);
  // Half of 8 to the left and half of 6 up puts the middle of the grid at the view centre. The
  // camera's depth of -10 is not taken over.
  expectNear(puzzle->node().position(), {-4, 3, 0});
  expectNear(puzzle->puzzleBounds.center, {0, 0, 0});
  expectNear(puzzle->pieces[0].startPosition, gridCellCenter(0, 0, 2.0f));
  EXPECT_TRUE(puzzle->IsAssembled());
  EXPECT_FLOAT_EQ(cam.orthographicSize, 5);  // untouched

  // Off-centre camera: the view centre is the camera's x and y.
  Camera& other = camera({10, -2, -10});
  // The root lands at 10 - 4 = 6 and -2 + 3 = 1.
  puzzle->AlignWithCameraCenter(&other, false, 0);
  expectNear(puzzle->node().position(), {6, 1, 0});
}

TEST_F(PuzzleCameraTest, OrthographicCameraIsSizedToThePuzzleAndItsSideAreas) {
  struct Case {
    float tuner;
    bool orthographic;
    float expected;
  };
  // The tuner is added after rounding up: 4 - 0.5 = 3.5, whereas rounding 3.25 - 0.5 would give 3.
  // A camera that is not orthographic keeps its size of 5 but still has the puzzle centred.
  for (const Case& c : {Case{0, true, 4}, Case{-0.5f, true, 3.5f}, Case{0, false, 5}}) {
    SCOPED_TRACE(c.tuner);
    prepared(4, 3, 2.0f);
    puzzle->decomposeDistance.x = 2;
    puzzle->decomposeOffset.x = 0.5f;
    Camera& cam = camera({0, 0, -10});
    cam.orthographic = c.orthographic;
    puzzle->AlignWithCameraCenter(&cam, true, c.tuner);  // ceil(0.25 · (8 + 5)) = 4
    EXPECT_FLOAT_EQ(cam.orthographicSize, c.expected);
    expectNear(puzzle->node().position(), {-4, 3, 0});
  }
}

TEST_F(PuzzleCameraTest, AlignWithoutACameraLeavesThePuzzleAlone) {
  prepared(2, 2);
  puzzle->node().setPosition({1, 1, 0});
  // Preparing again would empty the list of moved pieces, so one piece is moved first to make that
  // visible.
  place(0, {7, 7, 0});
  puzzle->AlignWithCameraCenter(nullptr, true, 0);
  EXPECT_TRUE(host.log().contains(LogLevel::Message, "Please ensure that _camera exists"));
  EXPECT_EQ(puzzle->node().position(), Vec3(1, 1, 0));
  EXPECT_EQ(puzzle->movedPieces, std::vector<std::int32_t>{0});  // not prepared again
}

TEST_F(PuzzleCameraTest, BackgroundShowsTheWholePictureFromTheOrigin) {
  prepared(1, 1);
  auto picture = TextureImage::create(512, 256);
  picture->name = "dog";
  SpriteRenderer* bg = puzzle->GenerateBackground(picture);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->node().name(), "dog_background");
  EXPECT_EQ(bg->node().parent(), nullptr);
  EXPECT_EQ(bg->sprite->texture, picture);
  // At 100 pixels per unit 512 × 256 becomes 5.12 × 2.56, hanging right and down from the origin
  // like the puzzle.
  expectNear(bg->bounds().min(), {0, -2.56f, 0});
  expectNear(bg->bounds().max(), {5.12f, 0, 0});

  EXPECT_EQ(puzzle->GenerateBackground(nullptr), nullptr);
  EXPECT_TRUE(host.log().contains(LogLevel::Message, "There's no source image passed (or puzzle generated)"));
}

TEST_F(PuzzleCameraTest, DebugDrawingShowsMovedPiecesAndTheScatterAreas) {
  prepared(4, 4);
  puzzle->decomposeToBottom = true;
  place(5, {-4, -2, 0});
  place(6, {7, -1, 0});
  // Holds piece 6 while piece 5 merely lies away from home, so the two outlines get different
  // colours.
  press(center(6));
  host.step();
  const DebugDraw& draw = host.engine().debugDraw();

  std::vector<DebugDraw::Box> wire, solid;
  for (const DebugDraw::Box& b : draw.boxes()) (b.filled ? solid : wire).push_back(b);
  ASSERT_EQ(wire.size(), 2u);
  expectNear(wire[0].center, center(5));
  expectNear(wire[0].size, {1, 1, 0});
  EXPECT_EQ(wire[0].color, Rgba::white());
  EXPECT_EQ(wire[1].color, Rgba::green());  // the held piece

  // Left, right and bottom, in that order, each the size of the scatter area.
  ASSERT_EQ(solid.size(), 3u);
  // The grid spans 0 to 4 across and 0 to -4 down. A 5 wide area centred at -3.5 ends at -1, one
  // unit from the grid, and the other two keep the same gap.
  expectNear(solid[0].center, {-3.5f, -2, 1});
  expectNear(solid[1].center, {7.5f, -2, 1});
  expectNear(solid[2].center, {2, -7.5f, 1});
  for (const auto& b : solid) {
    expectNear(b.size, {5, 5, 5});
    EXPECT_EQ(b.color, Rgba(0.5f, 0.5f, 0.5f, 0.3f));
  }
  ASSERT_EQ(draw.lines().size(), 1u);
  // The diagonal of the puzzle, from its top left corner to its bottom right.
  expectNear(draw.lines()[0].from, {0, 0, 0});
  expectNear(draw.lines()[0].to, {4, -4, 0});
}

}  // namespace
}  // namespace tess::test
