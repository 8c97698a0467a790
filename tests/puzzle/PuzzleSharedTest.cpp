// A shared table's places, as the game sends them to the room and lays them from it.

#include "PuzzleFixture.h"

namespace tess::test {
namespace {

using PuzzleShared = PuzzleFixture;

TEST_F(PuzzleShared, ATiltedPieceIsSentWithItsTurnAlone) {
  prepared(3, 2);
  place(0, {5, 5, 0});
  // A dragged piece tilts towards where it goes (its rotation's x and y), on top of its turn of 40°.
  const Quat turned = Quat::angleAxis(40, {0, 0, 1});
  for (const Vec2 tilt : {Vec2{0, 0}, Vec2{0.25f, -0.3f}, Vec2{-0.4f, 0.1f}}) {
    piece(0).setLocalRotation({tilt.x, tilt.y, turned.z, turned.w});
    EXPECT_NEAR(puzzle->GetSharedPlace(0).turn, 40, 1e-3) << tilt.x << ", " << tilt.y;
  }
  piece(0).setLocalRotation(Quat::angleAxis(-30, {0, 0, 1}));
  EXPECT_NEAR(puzzle->GetSharedPlace(0).turn, 330, 1e-3);
}

TEST_F(PuzzleShared, APieceAnotherPlayerSentHomeLiesAsInThePicture) {
  prepared(3, 2);
  place(1, {6, 6, 0});
  piece(1).setLocalRotation(Quat::angleAxis(8, {0, 0, 1}));  // as the last turn that came in left it
  puzzle->PlaceShared({{1, 0, 0, 0, true}});
  settle();
  EXPECT_FALSE(listed(1));
  EXPECT_EQ(piece(1).localRotation(), puzzle->pieces[1].startRotation);
  expectNear(center(1), home(1));
}

}  // namespace
}  // namespace tess::test
