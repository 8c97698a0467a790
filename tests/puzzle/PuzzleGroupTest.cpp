/*
 * Lays pieces out away from home, joins them and checks the resulting groups. Joining happens
 * directly through merge(), through a pointer drop, or through TryToClampAllGroups(). The result
 * is read from the group node that the pieces hang under, from its puzzlePieces list and from the
 * puzzle's list of ungrouped pieces. Ids run row by row from the top left with unit spacing, so a
 * fitting position can be worked out from two ids.
 */
#include "PuzzleFixture.h"

#include "core/MathUtil.h"

namespace tess::test {
namespace {

class PuzzleGroupTest : public PuzzleFixture {
 protected:
  // Argument order matters: of two loose pieces, a is moved onto b, and of two groups, a's group
  // moves and survives. If just one of them is grouped, the loose one moves whichever comes first.
  bool merge(int a, int b) {
    return PuzzlePieceGroup::MergeGroupsOrPieces(puzzle->pieces[a], puzzle->pieces[b], *puzzle);
  }
  // Null for a piece that is in no group, so tests can compare the pointers to see whether two
  // pieces share one.
  PuzzlePieceGroup* group(int id) {
    SceneNode* g = groupOf(id);
    return g ? g->getComponent<PuzzlePieceGroup>() : nullptr;
  }
};

TEST_F(PuzzleGroupTest, DiagonalNeighboursNeverJoin) {
  prepared(3, 3);
  // In a 3 by 3 grid piece 4 is the centre and 0 the top left corner. Offset and turn fit
  // perfectly, so only the missing shared edge can cause the refusal.
  place(4, {10, 0, 0});
  place(0, {9, 1, 0});  // exactly where it lies in the picture relative to 4
  EXPECT_FALSE(merge(0, 4));
  EXPECT_FALSE(merge(4, 0));
  EXPECT_EQ(groupOf(0), nullptr);
}

TEST_F(PuzzleGroupTest, NonNeighboursNeverJoin) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  // Two apart, as in the picture, with the place of piece 1 between them left empty.
  place(2, {12, 0, 0});
  EXPECT_FALSE(merge(2, 0));
}

TEST_F(PuzzleGroupTest, RelativeTurnDecidesAndTheMovedPieceTakesTheOthersTurn) {
  struct Case {
    float degrees;
    bool joins;
  };
  // Turn of piece 1 against the unturned piece 0. 350 is the same orientation as -10 and is
  // refused, while 5 is accepted in both directions.
  for (const Case& c : {Case{15, false}, Case{5, true}, Case{-5, true}, Case{350, false}}) {
    SCOPED_TRACE(c.degrees);
    prepared(2, 1);
    place(0, {10, 0, 0});
    place(1, {11, 0, 0});
    const Quat before = Quat::euler(0, 0, c.degrees);
    piece(1).setLocalRotation(before);
    EXPECT_EQ(merge(1, 0), c.joins);
    if (c.joins) {
      EXPECT_EQ(piece(1).rotation(), piece(0).rotation());
      expectNear(piece(1).position(), {11, 0, 0}, 1e-3f);
    } else {
      EXPECT_EQ(piece(1).localRotation(), before);  // the trial turn is undone
      EXPECT_EQ(piece(1).position(), Vec3(11, 0, 0));
    }
  }
}

TEST_F(PuzzleGroupTest, OffsetWithinAllowedDistanceSnapsExactly) {
  struct Case {
    float error;
    bool joins;
  };
  // The error is added to the fitting distance of 1: 0.3 puts piece 2 at y = -1.3, from where it
  // snaps to -1, while 0.6 puts it at -1.6, where it must stay untouched.
  for (const Case& c : {Case{0.3f, true}, Case{0.6f, false}}) {
    SCOPED_TRACE(c.error);
    prepared(2, 2);
    place(0, {10, 0, -0.001f});
    place(2, {10, -1 - c.error, -0.003f});  // 2 lies below 0 in the picture
    EXPECT_EQ(merge(2, 0), c.joins);
    if (c.joins) {
      const Vec3 p = piece(2).position();
      EXPECT_NEAR(p.x, 10, 1e-4f);
      EXPECT_NEAR(p.y, -1, 1e-4f);
      EXPECT_EQ(group(2), group(0));
    } else {
      EXPECT_EQ(piece(2).position(), Vec3(10, -1 - c.error, -0.003f));
    }
  }
}

TEST_F(PuzzleGroupTest, ExpectedOffsetTurnsWithThePieces) {
  prepared(2, 1);
  place(0, {10, 0, 0});
  place(1, {10.1f, 1.1f, 0});  // a quarter turn moves the right neighbour above
  piece(0).setLocalRotation(Quat::euler(0, 0, 90));
  piece(1).setLocalRotation(Quat::euler(0, 0, 92));
  ASSERT_TRUE(merge(1, 0));
  // The offset (1, 0) turned by piece 0's 90 degrees is (0, 1), hence (10, 1). Piece 1 started
  // about 0.14 away from there and 2 degrees off.
  expectNear(piece(1).position(), {10, 1, 0}, 1e-3f);
}

TEST_F(PuzzleGroupTest, NewGroupStandsAtTheMeanOfItsMembersJustBehindThem) {
  prepared(2, 1);
  place(0, {10, 0, -0.5f});
  place(1, {11.2f, 0.1f, -0.5f});
  ASSERT_TRUE(merge(1, 0));
  SceneNode* g = groupOf(0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name(), "_PieceGroup");
  EXPECT_EQ(g->parent(), &puzzle->node());
  // Piece 1 has snapped from (11.2, 0.1) to (11, 0) before the mean is taken, which gives 10.5 and
  // 0 rather than 10.6 and 0.05.
  expectNear(g->position(), {10.5f, 0, -0.5f}, 1e-3f);
  for (int i : {0, 1}) EXPECT_FLOAT_EQ(piece(i).localPosition().z, -0.0001f);
  // The moved piece is listed first, then the one it was joined to.
  EXPECT_EQ(group(0)->puzzlePieces, (std::vector<PuzzlePiece*>{&puzzle->pieces[1], &puzzle->pieces[0]}));
  EXPECT_EQ(group(0)->thisTransform.get(), g);
}

TEST_F(PuzzleGroupTest, TwoGroupsMergeIntoTheFirstAndTheOtherObjectGoes) {
  prepared(2, 2);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(2, {10.2f, -1.2f, 0});
  place(3, {11.2f, -1.2f, 0});
  ASSERT_TRUE(merge(0, 1));
  ASSERT_TRUE(merge(2, 3));
  // Held through Ref because the bottom node is destroyed later in the test; the Ref then tests
  // false, where a raw pointer would dangle.
  Ref<SceneNode> top = groupOf(0), bottom = groupOf(2);
  ASSERT_NE(top.get(), bottom.get());
  const Vec3 bottomPiece = piece(2).position();
  ASSERT_TRUE(merge(0, 2));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(groupOf(i), top.get());
  EXPECT_EQ(group(0)->puzzlePieces.size(), 4u);
  // The first group moved into alignment; the second one's pieces stayed where they lay.
  expectNear(piece(2).position(), bottomPiece, 1e-3f);
  // Piece 0 belongs one unit above piece 2, so it moves from (10, 0) to (10.2, -0.2).
  expectNear(piece(0).position(), bottomPiece + Vec3{0, 1, 0}, 1e-3f);
  // The emptied group object outlives the merge and goes when the frame ends, so it can still be
  // reached until the next step.
  EXPECT_TRUE(bottom);
  host.step();
  EXPECT_FALSE(bottom);
  EXPECT_TRUE(top);
}

TEST_F(PuzzleGroupTest, LooseAndGroupedJoinByMovingTheLoosePiece) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(2, {12.3f, 0, 0});
  ASSERT_TRUE(merge(0, 1));
  const Vec3 groupAt = groupOf(0)->position();
  ASSERT_TRUE(merge(0, 2));  // the grouped piece comes first, still the loose one moves
  // The mean of 10 and 11 is 10.5; with the third piece snapped to 12 it becomes 11. The group
  // node shifts by 0.5 although its old members do not move.
  EXPECT_EQ(groupOf(0)->position().xy(), groupAt.xy() + Vec2(0.5f, 0));  // recentred only
  expectNear(piece(2).position(), {12, 0, 0}, 1e-3f);
  EXPECT_EQ(group(0)->puzzlePieces.size(), 3u);
  EXPECT_FALSE(merge(1, 2));  // already one group
}

TEST_F(PuzzleGroupTest, GroupObjectIsWhatMovesForAnObject) {
  prepared(2, 1);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  // A loose piece is its own moving object; once grouped, the group node takes its place, and
  // asking for the group node gives the same node back.
  EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(&piece(0)), &piece(0));
  ASSERT_TRUE(merge(0, 1));
  SceneNode* g = groupOf(0);
  EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(&piece(0)), g);
  EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(g), g);
  EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(nullptr), nullptr);
}

TEST_F(PuzzleGroupTest, DroppedPieceJoinsANeighbourLyingAtItsScatterDepth) {
  prepared(2, 1);
  place(0, {10, 0, -0.001f});
  place(1, {3, 3, -0.002f});
  press(center(1));
  // Dropped about 0.11 from its fitting place at (11, 0). The result is still DropPiece: joining a
  // neighbour has no state of its own.
  EXPECT_EQ(release({10.9f, 0.05f, 0}), PuzzleState::DropPiece);
  ASSERT_NE(groupOf(1), nullptr);
  EXPECT_EQ(groupOf(0), groupOf(1));
  EXPECT_TRUE(puzzle->GetUngroupedPieces().empty());
}

TEST_F(PuzzleGroupTest, UngroupedListFollowsTheMovedListAndTheParents) {
  prepared(3, 1);
  place(2, {30, 0, 0});
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  puzzle->CreateUngroupedPiecesList();
  // The order is that in which the pieces were moved out, not the order of their ids.
  EXPECT_EQ(puzzle->GetUngroupedPieces(), (std::vector<std::int32_t>{2, 0, 1}));
  ASSERT_TRUE(merge(1, 0));
  // The list is rebuilt explicitly after the direct merge. Pieces 0 and 1 now have the group as
  // parent and drop out, though they are still away from home.
  puzzle->UpdateUngroupedPiecesList();
  EXPECT_EQ(puzzle->GetUngroupedPieces(), std::vector<std::int32_t>{2});
}

TEST_F(PuzzleGroupTest, PieceSentHomeLeavesItsGroupAndAGroupOfOneDissolves) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(2, {12, 0, 0});
  puzzle->TryToClampAllGroups();
  Ref<SceneNode> group = groupOf(0);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->getComponent<PuzzlePieceGroup>()->puzzlePieces.size(), 3u);

  // With 0 as second argument the piece is home at once, without any frame being stepped. Pieces 0
  // and 2 stay grouped although they are not neighbours of each other.
  puzzle->ReturnPiece(1, 0);
  EXPECT_EQ(piece(1).position(), home(1));
  EXPECT_EQ(piece(1).parent(), &puzzle->node());
  EXPECT_EQ(group->getComponent<PuzzlePieceGroup>()->puzzlePieces.size(), 2u);
  EXPECT_TRUE(puzzle->GetUngroupedPieces().empty());

  // This leaves piece 2 alone, so the group dissolves: the piece goes back under the puzzle node,
  // keeps its world position and counts as ungrouped again.
  puzzle->ReturnPiece(0, 0);
  EXPECT_EQ(piece(2).parent(), &puzzle->node());
  expectNear(piece(2).position(), {12, 0, 0}, 1e-3f);
  EXPECT_EQ(puzzle->GetUngroupedPieces(), std::vector<std::int32_t>{2});
  host.step();
  EXPECT_FALSE(group);
}

TEST_F(PuzzleGroupTest, ClampAllFormsGroupsFromTouchingPiecesOnly) {
  prepared(3, 3);
  puzzle->enablePiecesGroups = false;
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  puzzle->TryToClampAllGroups();
  EXPECT_EQ(groupOf(0), nullptr);  // nothing without groups

  puzzle->enablePiecesGroups = true;
  // Piece 3 belongs directly below 0 and touches it, while 8 lies far from everything. The pieces
  // never placed are at home and appear in no list.
  place(3, {10, -1, 0});
  place(8, {30, 0, 0});
  puzzle->TryToClampAllGroups();
  ASSERT_NE(groupOf(0), nullptr);
  EXPECT_EQ(groupOf(1), groupOf(0));
  EXPECT_EQ(groupOf(3), groupOf(0));
  EXPECT_EQ(groupOf(8), nullptr);
  EXPECT_EQ(puzzle->GetUngroupedPieces(), std::vector<std::int32_t>{8});
}

}  // namespace
}  // namespace tess::test
