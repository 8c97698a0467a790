/*
 * Checks the puzzle controller as a registered component: its fields and operations can be reached
 * by name, a copied node drives its own pieces, and saving before preparation changes nothing. The
 * tests use the fixture's puzzle and call the registry, the scene or the controller directly.
 */
#include "PuzzleFixture.h"

#include "platform/ComponentRegistry.h"

namespace tess::test {
namespace {

class PuzzleComponentTest : public PuzzleFixture {};

TEST_F(PuzzleComponentTest, RegisteredWithItsSettingsAndUiOperations) {
  const ComponentTypeInfo* info = ComponentRegistry::instance().find("PuzzleController");
  ASSERT_NE(info, nullptr);
  for (const char* field : {"enablePositionSaving", "allowedDistance", "decomposeDistance", "invertedRules",
                            "movedPieces", "pieces", "puzzleBounds", "maxPieceSize"})
    EXPECT_NE(info->field(field), nullptr) << field;
  EXPECT_NE(ComponentRegistry::instance().find("PuzzlePieceGroup"), nullptr);

  prepared(2, 2);
  place(1, {6, 6, 0});
  place(2, {7, 7, 0});
  // The 0 makes the return immediate, so the pieces can be checked without running a frame.
  EXPECT_TRUE(ComponentRegistry::instance().invoke(*puzzle, "ReturnAll", Argument{0.0f}));
  EXPECT_TRUE(puzzle->IsAssembled());
  EXPECT_EQ(piece(2).position(), home(2));
  EXPECT_TRUE(ComponentRegistry::instance().invoke(*puzzle, "ShufflePuzzle", Argument{}));
  EXPECT_TRUE(ComponentRegistry::instance().invoke(*puzzle, "ReturnCurrentPiece", Argument{-1.0f}));
}

TEST_F(PuzzleComponentTest, CopiedPreparedPuzzleDrivesItsOwnPieces) {
  prepared(2, 1);
  SceneNode& copy = host.scene().instantiate(puzzle->node());
  auto* other = copy.getComponent<PuzzleController>();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->pieces.size(), 2u);
  // The copy's references must lead to its own children. If they still led to the first puzzle,
  // moving a piece here would move one there.
  EXPECT_EQ(other->pieces[1].transform.get(), copy.child(1));
  EXPECT_EQ(other->pieces[1].renderer.get(), copy.child(1)->getComponent<Renderer>());
  other->MovePiece(1, {9, 9, 0}, false, 0);
  EXPECT_EQ(copy.child(1)->position(), Vec3(9, 9, 0));
  EXPECT_EQ(piece(1).position(), home(1));
}

TEST_F(PuzzleComponentTest, UnpreparedPuzzleSavesNothing) {
  // Built but not prepared. The entry stored next must survive the save, and no entry for
  // positions may appear beside it.
  make(2, 1);
  host.engine().prefs().setString("TestPuzzle", "0|");
  puzzle->SaveProgress("TestPuzzle");
  EXPECT_EQ(host.engine().prefs().getString("TestPuzzle"), "0|");
  EXPECT_FALSE(host.engine().prefs().hasKey("TestPuzzle_Positions"));
}

}  // namespace
}  // namespace tess::test
