/*
 * Checks what the puzzle records about itself and how it answers questions about its pieces.
 * Prepare() turns the root's children into piece records and measures their sizes and two frames;
 * the lookups by pointer position, the in-place test and the assembled check then work on those
 * records. Tests that must alter the root or a child before it is measured use make() and call
 * Prepare() themselves, while the others start from prepared().
 */
#include "PuzzleFixture.h"

#include "core/MathUtil.h"

namespace tess::test {
namespace {

class PuzzleModelTest : public PuzzleFixture {};

TEST_F(PuzzleModelTest, PrepareRecordsEveryChildAndMeasuresTheFrame) {
  make(3, 2);
  EXPECT_FALSE(puzzle->IsPrepared());
  // Before Prepare() there are no records, and the puzzle does not count as assembled although
  // nothing has been moved.
  EXPECT_FALSE(puzzle->IsAssembled());
  // A distinctive colour on the first child, set before preparing, lets the check at the end
  // recognise where the assembled material came from.
  puzzle->node().child(0)->getComponent<Renderer>()->setSharedMaterial(
      std::make_shared<Material>(Material{"pieces", {0.2f, 0.4f, 0.6f, 1}, nullptr}));
  puzzle->Prepare();

  ASSERT_EQ(puzzle->pieces.size(), 6u);
  EXPECT_TRUE(puzzle->IsAssembled());
  EXPECT_EQ(puzzle->maxPieceSize, Vec2(1, 1));
  // The grid starts at the origin and grows right and down: three unit columns reach x = 3, two
  // rows reach y = -2.
  expectNear(puzzle->puzzleBounds.min(), {0, -2, 0});
  expectNear(puzzle->puzzleBounds.max(), {3, 0, 0});
  EXPECT_EQ(puzzle->puzzleDefaultBounds, puzzle->puzzleBounds);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(puzzle->GetPieceId(puzzle->pieces[i]), i);
  PuzzlePiece stranger;
  EXPECT_EQ(puzzle->GetPieceId(stranger), -1);

  // The assembled material is a copy of the first piece's shared one with the final transparency.
  puzzle->MovePiece(0, puzzle->pieces[0].startPosition, true, 0);
  const Material& m = *puzzle->pieces[0].renderer->sharedMaterial();
  EXPECT_EQ(m.color, Rgba(0.2f, 0.4f, 0.6f, 0.7f));
  EXPECT_EQ(m.name, "pieces");
}

TEST_F(PuzzleModelTest, TurnedRootIsMeasuredBothWaysAndKeepsItsTurn) {
  make(2, 2);
  const Quat turn = Quat::euler(0, 0, 45);
  puzzle->node().setLocalRotation(turn);
  puzzle->Prepare();
  // Measuring along the puzzle's own axes must not leave the root straightened.
  EXPECT_EQ(puzzle->node().localRotation(), turn);
  // Sizes are taken along the puzzle's own axes, not of the turned boxes.
  expectNear(puzzle->pieces[0].size, {1, 1, 0});
  expectNear(puzzle->puzzleDefaultBounds.min(), {0, -2, 0});
  expectNear(puzzle->puzzleDefaultBounds.max(), {2, 0, 0});
  // The turned frame is read from the turned first and last pieces.
  const Box3 first = puzzle->pieces[0].worldBounds(), last = puzzle->pieces[3].worldBounds();
  // The first piece is the top left one and the last the bottom right one, so the top edge comes
  // from the first and the right edge from the last. A frame taken around all the turned boxes
  // would be larger.
  expectNear(puzzle->puzzleBounds.max(), {last.max().x, first.max().y, last.max().z});
  expectNear(puzzle->puzzleBounds.min(), {first.min().x, last.min().y, first.max().z});
  EXPECT_FALSE(puzzle->puzzleBounds == puzzle->puzzleDefaultBounds);
}

TEST_F(PuzzleModelTest, SinglePieceFrameIsItsOwnBox) {
  make(1, 1);
  puzzle->node().child(0)->setLocalPosition({1, 2, 0.5f});
  puzzle->Prepare();
  const Box3 b = puzzle->pieces[0].worldBounds();
  for (const Box3& f : {puzzle->puzzleBounds, puzzle->puzzleDefaultBounds}) {
    // First and last piece are the same here. The near corner takes its z from the box's max, so
    // the frame has no depth even if the box had some.
    expectNear(f.min(), {b.min().x, b.min().y, b.max().z});
    expectNear(f.max(), b.max());
  }
}

TEST_F(PuzzleModelTest, RootWithoutChildrenWarnsAndCountsAsAssembled) {
  SceneNode& root = host.scene().createNode("Empty");
  auto& empty = root.addComponent<PuzzleController>();
  empty.Prepare();
  EXPECT_TRUE(host.log().contains(LogLevel::Warning, "In some reason the amount of pieces is 0!"));
  EXPECT_TRUE(empty.IsPrepared());
  EXPECT_TRUE(empty.pieces.empty());
  // An empty list has no piece out of place, so the puzzle is complete at once and ProcessPuzzle
  // reports that on its very first call.
  EXPECT_TRUE(empty.IsAssembled());
  EXPECT_EQ(empty.ProcessPuzzle({0, 0, 0}, true, 0), PuzzleState::PuzzleAssembled);
}

TEST_F(PuzzleModelTest, ChildWithoutARendererIsKeptAsAPointSizedPiece) {
  make(2, 1);
  host.scene().createNode("stray", &puzzle->node()).setLocalPosition({5, -0.5f, 0});
  puzzle->Prepare();
  EXPECT_TRUE(host.log().contains(LogLevel::Warning, "A piece object without a renderer: stray"));
  ASSERT_EQ(puzzle->pieces.size(), 3u);
  EXPECT_EQ(puzzle->pieces[2].size, Vec3(0, 0, 0));
  // The piece without a renderer must survive the full round of scattering and returning, not just
  // the preparation.
  puzzle->DecomposePuzzle(false, nullptr);
  settle();
  puzzle->ReturnAll(0);
  EXPECT_EQ(piece(2).localPosition(), Vec3(5, -0.5f, 0));
  EXPECT_TRUE(puzzle->IsAssembled());
}

TEST_F(PuzzleModelTest, DecomposeOffsetFromTheLargestPiece) {
  SceneNode& root = host.scene().createNode("Wide");
  SceneNode& p = host.scene().createNode("piece_0", &root);
  // 8 by 6 pixels at 4 pixels per unit make 2 by 1.5 units; the offset expected below is half of
  // that on each axis.
  p.addComponent<SpriteRenderer>().sprite = Sprite::create(TextureImage::create(8, 6), {0.5f, 0.5f}, 4);
  auto& c = root.addComponent<PuzzleController>();
  c.calculateDecomposeOffset = true;
  c.Prepare();
  EXPECT_EQ(c.maxPieceSize, Vec2(2, 1.5f));
  EXPECT_EQ(c.decomposeOffset, Vec3(1, 0.75f, 0));
}

TEST_F(PuzzleModelTest, PointedPieceIsTheLaterListedOnAnOverlap) {
  prepared(3, 1);
  // Pieces 0 and 2 share the edge x = 10.5; piece 1 stays home.
  place(2, {11, 5, 0});
  place(0, {10, 5, 0});
  EXPECT_EQ(puzzle->GetPointedPieceId({10.5f, 5, 0}, true), 0);
  // Reversing the list by hand while the pieces stay where they are shows that list order, not
  // position, settles the overlap.
  puzzle->movedPieces = {0, 2};
  EXPECT_EQ(puzzle->GetPointedPieceId({10.5f, 5, 0}, true), 2);
  EXPECT_EQ(puzzle->GetPointedPieceId({10.2f, 5, 0}, true), 0);
  EXPECT_EQ(puzzle->GetPointedPieceId({1.5f, -0.5f, 0}, true), -1);  // placed pieces are not offered
  // With false as second argument, pieces lying at home are found as well.
  EXPECT_EQ(puzzle->GetPointedPieceId({1.5f, -0.5f, 0}, false), 1);
  EXPECT_EQ(puzzle->GetPointedPieceId({10.5f, 5, 0}, false), 2);
  EXPECT_EQ(puzzle->GetPointedPieceId({50, 50, 0}, false), -1);
}

TEST_F(PuzzleModelTest, InPlaceTestIsStrictOnDistanceAndReadsTheTurnComponent) {
  struct Case {
    Vec3 shift;
    float turnDegrees;
    bool randomizeRotation;
    bool inPlace;
  };
  // The tested value is the quaternion's z component, sin(turn / 2), times 57.3. For -19 degrees
  // that is about -9.5, and its size is below 10. Distance is checked too, and must be strictly
  // less than 0.5.
  const Case cases[] = {
      {{0.5f, 0, 0}, 0, false, false},                                     // exactly allowedDistance away
      {{0.49f, 0, 0}, 0, false, true},  {{0, 0, -0.49f}, 0, false, true},  // depth counts too
      {{0, -0.5f, 0}, 0, false, false}, {{0.1f, 0, 0}, 120, false, true},  // any turn while rotation is off
      {{0.1f, 0, 0}, 15, true, true},                                      // sin(7.5°)·57.3 ≈ 7.5 < 10
      {{0.1f, 0, 0}, 30, true, false},                                     // sin(15°)·57.3 ≈ 14.8
      {{0.1f, 0, 0}, -19, true, true},                                     // about ±20° pass with 10
  };
  prepared(2, 2);
  // One prepared puzzle serves all cases because each sets both position and turn of piece 1 from
  // scratch.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shift.x << "," << c.shift.y << "," << c.shift.z << " turn " << c.turnDegrees
                                    << " rotation " << c.randomizeRotation);
    puzzle->randomizeRotation = c.randomizeRotation;
    piece(1).setLocalPosition(puzzle->pieces[1].startPosition + c.shift);
    piece(1).setLocalRotation(Quat::euler(0, 0, c.turnDegrees));
    // The overloads taking an id and a record must agree.
    EXPECT_EQ(puzzle->IsPieceInPlace(1, 0.5f, 10), c.inPlace);
    EXPECT_EQ(puzzle->IsPieceInPlace(puzzle->pieces[1], 0.5f, 10), c.inPlace);
  }
}

TEST_F(PuzzleModelTest, InPlaceUsesTheRootsFullTransform) {
  make(2, 1);
  puzzle->node().setLocalPosition({5, 5, 0});
  puzzle->node().setLocalScale({2, 2, 1});
  puzzle->Prepare();
  // Home is (1.5, -0.5) in the root's space, scaled by 2 and shifted by 5 to (8, 4) in the world.
  // The piece lies 0.4 to the right of that, inside the 0.5 allowed.
  piece(1).setPosition({5 + 2 * 1.5f + 0.4f, 5 - 2 * 0.5f, 0});
  EXPECT_TRUE(puzzle->IsPieceInPlace(1, 0.5f, 10));
  piece(1).setLocalPosition(puzzle->pieces[1].startPosition + Vec3{0.3f, 0, 0});  // 0.6 in world units
  EXPECT_FALSE(puzzle->IsPieceInPlace(1, 0.5f, 10));
}

TEST_F(PuzzleModelTest, SetPiecesActiveLooksAtTheFirstPieceOnly) {
  prepared(2, 2);
  piece(2).setActive(false);
  // The first piece is already active, so the call changes nothing and piece 2 stays hidden. The
  // next call differs from the first piece's state and therefore reaches all of them.
  puzzle->SetPiecesActive(true);
  EXPECT_FALSE(piece(2).activeSelf());
  puzzle->SetPiecesActive(false);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(piece(i).activeSelf());
  puzzle->SetPiecesActive(true);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(piece(i).activeSelf());
}

TEST_F(PuzzleModelTest, CurrentPieceIsNoneUntilSomethingIsHeld) {
  prepared(2, 1);
  EXPECT_EQ(puzzle->GetCurrentPiece(), nullptr);
  place(1, {8, 0, 0});
  // A piece has to be away from home to be taken, hence the placing before the press.
  press({8, 0, 0});
  EXPECT_EQ(puzzle->GetCurrentPiece(), &puzzle->pieces[1]);
}

}  // namespace
}  // namespace tess::test
