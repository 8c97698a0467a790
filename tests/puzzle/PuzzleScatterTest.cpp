/*
 * Checks how a puzzle scatters its pieces and brings them home: where the targets may fall, how
 * the clock's millisecond fixes the draws, which pieces the lists name and which requests are
 * refused. Targets, lists and turns change within the call, while positions follow over later
 * frames, so a test reads targetPosition or the lists directly but calls settle before comparing
 * where gliding pieces end up. An unforced scatter acts only on an assembled puzzle, so a test
 * that scatters repeatedly resets the puzzle first or forces the call.
 */
#include "PuzzleFixture.h"

#include "core/MathUtil.h"

namespace tess::test {
namespace {

class PuzzleScatterTest : public PuzzleFixture {
 protected:
  /// Glide targets of every piece after a fresh scatter in millisecond `ms`.
  std::vector<Vec3> scatterTargets(int ms) {
    // An unforced scatter does nothing while a piece is out of place, so the pieces of the
    // previous call must be back first.
    puzzle->ResetProgress("scatter");
    // The millisecond seeds the draws, so it has to be set before the scatter reads it.
    host.setMillisecond(ms);
    puzzle->DecomposePuzzle(false, nullptr);
    std::vector<Vec3> out;
    // targetPosition holds the end of the glide as soon as the scatter returns; the piece itself
    // is still on its way.
    for (const PuzzlePiece& p : puzzle->pieces) out.push_back(p.targetPosition);
    return out;
  }
};

TEST_F(PuzzleScatterTest, DefaultSidesLandInTheirAreas) {
  // A frame from (0, −4) to (4, 0) with pieces of size 1 and the default areas and gap.
  prepared(4, 4);
  int left = 0, right = 0;
  for (int ms = 0; ms < 40; ++ms) {
    const std::vector<Vec3> targets = scatterTargets(ms);
    ASSERT_EQ(puzzle->movedPieces.size(), 16u);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const Vec3 t = targets[i];
      SCOPED_TRACE(testing::Message() << "ms " << ms << " piece " << i << " at " << t.x << "," << t.y);
      // Depth follows the index, not a draw: piece 0 lies at −0.001 and piece 15 at −0.016, so
      // overlapping pieces never share a depth.
      EXPECT_FLOAT_EQ(t.z, -0.001f * static_cast<float>(i + 1));
      // The frame's centre is at y = −2 and an area is 5 high, shifted up by half a piece: −2 −
      // 2.5 + 0.5 = −4 up to −2 + 2.5 + 0.5 = 1.
      EXPECT_GE(t.y, -4.0f);
      EXPECT_LE(t.y, 1.0f);
      // The left area runs from 0 − 1 (gap) − 1 (piece) = −2 down to 0 − 1 − 5 = −6. Nothing may
      // land between −2 and 5, so this one comparison tells the sides apart.
      if (t.x <= -2) {
        EXPECT_GE(t.x, -6.0f);
        ++left;
      } else {
        // The right area starts at 4 + 1 = 5 and ends half a piece short of its width: 4 + 1 + 5 −
        // 0.5 = 9.5.
        EXPECT_GE(t.x, 5.0f);
        EXPECT_LE(t.x, 9.5f);
        ++right;
      }
    }
  }
  // 40 scatters of 16 pieces make 640 placements, about 320 a side if split evenly; 100 leaves
  // room for chance but still fails when one side is hardly used.
  EXPECT_GT(left, 100);
  EXPECT_GT(right, 100);
  // The pieces glide there at half the usual smoothing time and are listed in index order.
  settle();
  const std::vector<Vec3> last = scatterTargets(39);
  settle();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(piece(i).position(), last[i]);
  EXPECT_EQ(puzzle->movedPieces, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(puzzle->GetUngroupedPieces(), puzzle->movedPieces);
}

TEST_F(PuzzleScatterTest, APileTallerThanTheLiftIsLaidInThinnerLayersBehindAHeldPiece) {
  // 36 pieces at the usual thousandth each would reach past a lift of 0.02: half of them would cover the
  // piece being held. They keep their order, one layer apart, within half the lift.
  prepared(6, 6);
  // 36 × 0.001 = 0.036 is more than this lift. To fit into half of it, 0.01, equal layers can be
  // at most about 0.00028 apart.
  puzzle->dragOffsetZ = 0.02f;
  const std::vector<Vec3> targets = scatterTargets(5);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "piece " << i);
    EXPECT_LT(targets[i].z, 0.0f);
    EXPECT_GE(targets[i].z, -0.5f * puzzle->dragOffsetZ - 1e-6f);
    if (i > 0) {
      // Strictly less, so that squeezing the layers never puts two pieces at one depth.
      EXPECT_LT(targets[i].z, targets[i - 1].z);
    }
  }
}

TEST_F(PuzzleScatterTest, LayoutDependsOnlyOnTheMillisecond) {
  prepared(3, 3);
  const std::vector<Vec3> a = scatterTargets(417);
  host.step(90);  // a second and a half later, same millisecond
  const std::vector<Vec3> b = scatterTargets(417);
  const std::vector<Vec3> c = scatterTargets(418);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

// Replays the scatter with a second generator of the same seed. One generator serves all pieces,
// so a draw added, dropped or moved for one piece shifts the results of those after it.
TEST_F(PuzzleScatterTest, DrawsComeInTheOrderSideDepthXYTurn) {
  prepared(3, 2);
  puzzle->fullyIn3D = true;
  puzzle->randomizeRotation = true;
  puzzle->decomposeToTop = true;
  puzzle->decomposeToBottom = true;
  host.setMillisecond(250);
  puzzle->DecomposePuzzle(false, nullptr);

  Random r;
  r.seed(250);
  const Box3 f = puzzle->puzzleBounds;
  // d is the size of an area, o the gap to the frame and s the size of a piece. The frame here
  // goes from (0, −2) to (3, 0), so its centre is (1.5, −1).
  const Vec3 c = f.center, mn = f.min(), mx = f.max(), d{5, 5, 5}, o{1, 1, 1}, s{1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const int side = r.range(0, 4);
    // Depth is drawn before x and y, from 3.5 to −1.5 around the centre. Several ranges run from
    // their high end to their low one; keep the ends as they stand.
    const float z = r.range(c.z + d.z / 2 + o.z, c.z - d.z / 2 + o.z);
    float x = 0, y = 0;
    switch (side) {
      case 0:
        x = r.range(mn.x - o.x - s.x, mn.x - o.x - d.x);
        y = r.range(c.y + d.y / 2 + s.y / 2, c.y - d.y / 2 + s.y / 2);
        break;
      case 1:
        // Above the frame, x runs from −1 to 3 and y from 0 + 1 + 1 = 2 to 0 + 1 + 5 = 6.
        x = r.range(c.x - d.x / 2, c.x + d.x / 2 - s.x);
        y = r.range(mx.y + o.y + s.y, mx.y + o.y + d.y);
        break;
      case 2:
        x = r.range(mx.x + o.x, mx.x + o.x + d.x - s.x / 2);
        y = r.range(c.y + d.y / 2 + s.y / 2, c.y - d.y / 2 + s.y / 2);
        break;
      default:
        // Below the frame, y runs from −2 − 1 = −3 to −2 − 1 − 5 + 1 = −7.
        x = r.range(c.x - d.x / 2, c.x + d.x / 2 - s.x);
        y = r.range(mn.y - o.y, mn.y - o.y - d.y + s.y);
        break;
    }
    EXPECT_EQ(puzzle->pieces[i].targetPosition, Vec3(x, y, z));
    // The turn is the last draw of each piece and must be taken even if unused, or the next piece
    // would start one draw early. A z of −0.3 gives −30, compared as 330.
    const float turn = 100 * r.rotationUniform().z;
    EXPECT_NEAR(deltaAngle(piece(i).rotation().eulerAngles().z, turn < 0 ? turn + 360 : turn), 0, 1e-3f);
  }
}

TEST_F(PuzzleScatterTest, OnlyTopSendsEveryPieceAboveTheFrame) {
  prepared(4, 4);
  // Left and right are the sides that are on by default, so both must go off to leave the top
  // alone.
  puzzle->decomposeToLeft = puzzle->decomposeToRight = false;
  puzzle->decomposeToTop = true;
  for (const Vec3& t : scatterTargets(5)) {
    EXPECT_GE(t.y, 2.0f);  // max.y + gap + piece height
    EXPECT_LE(t.y, 6.0f);
    // x is centred on the frame: 2 − 2.5 = −0.5 to 2 + 2.5 − 1 = 3.5, leaving room for the piece's
    // width.
    EXPECT_GE(t.x, -0.5f);
    EXPECT_LE(t.x, 3.5f);
  }
}

TEST_F(PuzzleScatterTest, AnUnpreparedPuzzleWithListsFromAFileIgnoresThem) {
  // A scene file may set the lists of a puzzle that is not prepared; its operations must not take
  // those ids for pieces.
  make(2, 2);
  // Two ids lie outside the four pieces; 1 would be a fitting index, but before Prepare it must be
  // ignored as well.
  puzzle->movedPieces = {100000, -5, 1};
  puzzle->ShufflePuzzle();
  puzzle->DecomposePuzzle(true, nullptr);
  puzzle->CreateUngroupedPiecesList();
  puzzle->UpdateUngroupedPiecesList();
  puzzle->TryToClampAllGroups();
  puzzle->ReturnPiece(-1, 0);
  puzzle->SaveProgress("U");
  EXPECT_FALSE(host.engine().prefs().hasKey("U"));
  host.step(2);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(puzzle->node().child(static_cast<std::size_t>(i))->localPosition(), gridCellCenter(i % 2, i / 2)) << i;

  // Once prepared, the lists are the puzzle's own and the same operations work.
  puzzle->Prepare();
  EXPECT_TRUE(puzzle->movedPieces.empty());
  puzzle->ShufflePuzzle();
  puzzle->DecomposePuzzle(false, nullptr);
  EXPECT_EQ(puzzle->movedPieces.size(), 4u);
}

TEST_F(PuzzleScatterTest, NoSideMovesNothing) {
  prepared(2, 2);
  puzzle->decomposeToLeft = puzzle->decomposeToRight = false;
  puzzle->DecomposePuzzle(false, nullptr);
  EXPECT_TRUE(puzzle->movedPieces.empty());
  // No glide may be started either, not just no piece listed.
  EXPECT_EQ(host.engine().taskCount(), 0u);
}

TEST_F(PuzzleScatterTest, ChangeOnlyRotationListsEachPieceOnceAndMovesNothing) {
  prepared(2, 2);
  puzzle->changeOnlyRotation = true;
  puzzle->DecomposePuzzle(false, nullptr);
  // The second call is forced and meets pieces that are already listed; it must not list them
  // twice.
  puzzle->DecomposePuzzle(true, nullptr);
  EXPECT_EQ(puzzle->movedPieces, (std::vector<std::int32_t>{0, 1, 2, 3}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(piece(i).position(), home(i));
    EXPECT_EQ(piece(i).rotation(), Quat::identity());
  }
  // With rotation on, the pieces turn about their box centres.
  puzzle->randomizeRotation = true;
  puzzle->DecomposePuzzle(true, nullptr);
  // The centre is compared, not the position: turning about the centre can shift a node whose
  // origin lies elsewhere.
  for (int i = 0; i < 4; ++i) expectNear(center(i), home(i));
  EXPECT_NE(piece(0).rotation(), Quat::identity());
}

TEST_F(PuzzleScatterTest, ScatterNeedsAnAssembledPuzzleUnlessForced) {
  prepared(2, 2);
  // One piece out of place is enough to make the unforced scatter do nothing.
  place(1, {9, 9, 0});
  puzzle->DecomposePuzzle(false, nullptr);
  EXPECT_EQ(puzzle->movedPieces, std::vector<std::int32_t>{1});
  EXPECT_EQ(piece(0).position(), home(0));
}

TEST_F(PuzzleScatterTest, ShuffleScattersOnlyLooseUngroupedPieces) {
  prepared(3, 1);
  // Pieces 0 and 1 keep their spacing of 1 from the picture, so they join; piece 2 lies 4 from
  // piece 1 and stays loose.
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(2, {15, 0, 0});
  puzzle->TryToClampAllGroups();
  ASSERT_NE(groupOf(0), nullptr);
  EXPECT_EQ(puzzle->GetUngroupedPieces(), std::vector<std::int32_t>{2});
  puzzle->ShufflePuzzle();
  settle();
  EXPECT_NE(piece(2).position(), Vec3(15, 0, 0));
  expectNear(piece(0).position(), {10, 0, 0}, 1e-3f);
  expectNear(piece(1).position(), {11, 0, 0}, 1e-3f);
}

TEST_F(PuzzleScatterTest, MovePieceHomeCountsAsPlacedAtOnce) {
  prepared(2, 1);
  place(1, {7, 7, 0});
  EXPECT_TRUE(listed(1));
  puzzle->MovePiece(1, puzzle->pieces[1].startPosition, true, 0.5f);
  // The list and the material change with the call, before the piece arrives.
  EXPECT_FALSE(listed(1));
  EXPECT_FLOAT_EQ(puzzle->pieces[1].renderer->sharedMaterial()->color.a, 0.7f);
  EXPECT_NE(piece(1).position(), home(1));  // still gliding
  settle();
  EXPECT_EQ(piece(1).position(), home(1));
}

TEST_F(PuzzleScatterTest, MovePieceOutsideThePiecesWarnsAndChangesNothing) {
  prepared(2, 1);
  // The ids just outside both ends of the valid range 0 to 1.
  for (const int id : {-1, 2}) {
    puzzle->MovePiece(id, {1, 1, 0}, false, 0);
    EXPECT_EQ(host.log().count(LogLevel::Message, "WARNING: No suitable piece for returning (all in place or grouped)"),
              id == -1 ? 1 : 2);
  }
  EXPECT_TRUE(puzzle->movedPieces.empty());
  EXPECT_EQ(piece(0).position(), home(0));
}

TEST_F(PuzzleScatterTest, ImmediatePlacementOverridesAGlideUnderWay) {
  prepared(2, 1);
  puzzle->MovePiece(1, {9, 0, 0}, false, 0.5f);
  host.step(2);
  puzzle->ReturnPiece(1, 0);
  // Lets time pass so that a glide still alive would carry the piece off towards (9, 0, 0).
  settle();
  EXPECT_EQ(piece(1).position(), home(1));
  EXPECT_FALSE(listed(1));
}

TEST_F(PuzzleScatterTest, ReturnRequests) {
  prepared(2, 2);
  // Nothing held, nothing loose: nothing happens and nothing is logged.
  puzzle->ReturnCurrentPiece(0);
  // −1 names no piece but asks for one of the loose ones.
  puzzle->ReturnPiece(-1, 0);
  EXPECT_TRUE(host.log().entries().empty());

  puzzle->randomizeRotation = true;
  place(2, {8, 1, 0});
  piece(2).setLocalRotation(Quat::euler(0, 0, 50));
  puzzle->CreateUngroupedPiecesList();
  puzzle->ReturnPiece(-1, 0);  // the only loose piece
  EXPECT_EQ(piece(2).position(), home(2));
  EXPECT_EQ(piece(2).localRotation(), Quat::identity());
  EXPECT_TRUE(puzzle->IsAssembled());
  // Unlike MovePiece, this leaves no message for an id out of range.
  puzzle->ReturnPiece(4, 0);  // beyond the pieces: ignored
  EXPECT_TRUE(host.log().entries().empty());
}

TEST_F(PuzzleScatterTest, ReturnAllBringsGroupedPiecesHomeToo) {
  prepared(3, 2);
  puzzle->randomizeRotation = true;
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(4, {20, 0, 0});
  puzzle->TryToClampAllGroups();
  Ref<SceneNode> group = groupOf(0);
  ASSERT_TRUE(group);
  // The pieces inherit this tilt through their parent, so bringing them home has to undo it too.
  group->setLocalRotation(Quat::euler(0, 0, 5));
  puzzle->ReturnAll(-1);
  EXPECT_TRUE(puzzle->IsAssembled());
  settle();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(piece(i).parent(), &puzzle->node());
    expectNear(piece(i).position(), home(i));
  }
  EXPECT_FALSE(group);  // emptied, so gone
}

TEST_F(PuzzleScatterTest, NonrandomPuzzleOnlyFromTheAssembledState) {
  prepared(2, 1);
  place(0, {5, 5, 0});
  puzzle->NonrandomPuzzle();
  EXPECT_FALSE(puzzle->invertedRules);
  EXPECT_EQ(puzzle->movedPieces, std::vector<std::int32_t>{0});
}

}  // namespace
}  // namespace tess::test
