/*
 * Plays random pick-up, drag and drop sequences on scattered 6×6 puzzles and checks after each
 * frame of play that piece list, scene tree, materials and groups tell the same story. The round's
 * number seeds both the scatter, through the host's millisecond, and the generator behind the
 * moves, so a failing round can be replayed from the seed in its trace. A sequence presses on a
 * listed piece, drags it towards a chosen target and releases it. At the end of a round the
 * remaining pieces are sent home, and the glides must finish before exact positions are compared.
 */
#include "PuzzleFixture.h"

#include "core/MathUtil.h"

#include <random>
#include <set>

namespace tess::test {
namespace {

/// Checks the model after a frame: indices valid and unique, placed pieces home-bound under the root
/// with the placed look, grouped pieces under a live group that lists them.
void checkModel(PuzzleController& p, int frame) {
  SCOPED_TRACE(testing::Message() << "frame " << frame);
  SceneNode& root = p.node();
  const auto n = static_cast<std::int32_t>(p.pieces.size());
  std::set<std::int32_t> moved;
  // The list decides what counts as away from home, so a bad or repeated id has to stop the check
  // before it is used as an index below.
  for (const std::int32_t id : p.movedPieces) {
    ASSERT_TRUE(id >= 0 && id < n) << id;
    ASSERT_TRUE(moved.insert(id).second) << "listed twice: " << id;
  }
  std::set<std::int32_t> loose;
  // Loose pieces are a subset of the moved ones and hang directly under the root; moved pieces
  // inside a group must be missing from this list.
  for (const std::int32_t id : p.GetUngroupedPieces()) {
    ASSERT_TRUE(moved.count(id)) << "loose but not away from home: " << id;
    ASSERT_TRUE(loose.insert(id).second) << id;
    ASSERT_EQ(p.pieces[id].transform->parent(), &root) << id;
  }
  const std::int32_t held = p.GetCurrentPieceId();
  ASSERT_TRUE(held >= -1 && held < n);
  for (std::int32_t i = 0; i < n; ++i) {
    SceneNode* node = p.pieces[i].transform.get();
    ASSERT_NE(node, nullptr);
    const float alpha = p.pieces[i].renderer->sharedMaterial()->color.a;
    if (!moved.count(i)) {
      ASSERT_EQ(node->parent(), &root) << "placed piece " << i << " is not under the root";
      ASSERT_FLOAT_EQ(alpha, 0.7f) << i;
      continue;
    }
    ASSERT_FLOAT_EQ(alpha, 1.0f) << "piece " << i << " away from home has the placed look";
    // A moved piece directly under the root is loose or held and needs no group; any other parent
    // must be a live group.
    if (node->parent() == &root) continue;
    SceneNode* g = node->parent();
    ASSERT_NE(g, nullptr);
    auto* group = g->getComponent<PuzzlePieceGroup>();
    ASSERT_NE(group, nullptr) << i;
    ASSERT_FALSE(g->markedForDestroy());
    ASSERT_EQ(g->parent(), &root);
    // The group lists addresses of elements of p.pieces, so the pieces must not be relocated while
    // groups exist.
    ASSERT_EQ(std::count(group->puzzlePieces.begin(), group->puzzlePieces.end(), &p.pieces[i]), 1) << i;
  }
  // The reverse direction: whatever a group lists must also be its child, and a group with fewer
  // than two pieces must have been dissolved.
  for (std::size_t c = 0; c < root.childCount(); ++c) {
    SceneNode* g = root.child(c);
    auto* group = g->getComponent<PuzzlePieceGroup>();
    if (!group) continue;
    ASSERT_GE(group->puzzlePieces.size(), 2u);
    for (PuzzlePiece* m : group->puzzlePieces) ASSERT_EQ(m->transform->parent(), g);
  }
}

TEST(PuzzleProperty, RandomPlayKeepsTheModelSoundAndAlwaysCompletes) {
  int groupsSeen = 0, returns = 0, drops = 0, sequences = 0;
  // Rounds of play on fresh puzzles until thousands of pick-up-to-drop sequences have run.
  for (int seed = 0; sequences < 3000; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    HeadlessHost host;
    PuzzleController& p = makeGridPuzzle(host.scene(), 6, 6);
    p.randomizeRotation = true;
    p.rotationSpeed = 5;  // small scatter turns, so that neighbours can still join
    p.movementTime = 0.05f;
    host.step();
    p.Prepare();
    host.setMillisecond(seed * 131);
    p.DecomposePuzzle(false, nullptr);
    host.step(3);

    std::mt19937 rng(static_cast<unsigned>(seed));
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto chance = [&](float q) { return uniform(0, 1) < q; };
    const float raise = p.maxPieceSize.y * p.mobileDragOffsetY;
    int frame = 0;
    auto step = [&] {
      host.step();
      checkModel(p, ++frame);
    };

    for (int sequence = 0; sequence < 400 && !p.IsAssembled(); ++sequence) {
      ++sequences;
      // size() - 1 would wrap round for an empty list, so this draw relies on the loop stopping
      // once the puzzle is assembled.
      const std::int32_t id =
          p.movedPieces[std::uniform_int_distribution<std::size_t>(0, p.movedPieces.size() - 1)(rng)];
      const Vec3 grabAt = p.pieces[id].worldBounds().center;
      // The pointer is placed lower by the drag lift, so that the lifted point meets the centre of
      // the piece.
      const PuzzleState picked = p.ProcessPuzzle({grabAt.x, grabAt.y - raise, 0}, true, 0);
      ASSERT_TRUE(picked == PuzzleState::DragPiece || picked == PuzzleState::None);
      PuzzlePiece* grabbed = p.GetCurrentPiece();
      step();
      if (!grabbed) continue;
      // Pieces may overlap, so the press can pick up another piece than the one drawn; the id is
      // therefore looked up again.
      const std::int32_t gid = p.GetPieceId(*grabbed);
      SceneNode& g = *grabbed->transform;
      // A grouped piece moves with its group's origin, so its distance from that origin is taken
      // off the pointer position later.
      const Vec3 fromOrigin = g.position() - PuzzlePieceGroup::GetGroupObjectIfPossible(&g)->position();

      // Where the grabbed piece should land: near home, against a neighbour, or anywhere.
      Vec3 target{uniform(-6, 12), uniform(-10, 4), 0};
      const float pick = uniform(0, 1);
      if (pick < 0.1f) {
        target = p.node().transformPoint(grabbed->startPosition);
      } else if (pick < 0.7f) {
        // Ids run row by row: id 8 is x = 2, y = 1, and its neighbour with k = 2 is id 14. A
        // neighbour outside the grid leaves the random target in place.
        const int x = gid % 6, y = gid / 6;
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        const int k = std::uniform_int_distribution<int>(0, 3)(rng);
        const int nx = x + dx[k], ny = y + dy[k];
        if (nx >= 0 && nx < 6 && ny >= 0 && ny < 6) {
          const PuzzlePiece& nb = p.pieces[ny * 6 + nx];
          const float turn = nb.transform->rotation().eulerAngles().z * kDeg2Rad;
          const Vec2 s = (grabbed->startPosition - nb.startPosition).xy();
          const Vec3 at = nb.transform->position();
          // Turns the home offset by the neighbour's rotation: an offset of (1, 0) beside a piece
          // turned by 90 degrees becomes (0, 1).
          target = {at.x + s.x * std::cos(turn) - s.y * std::sin(turn),
                    at.y + s.x * std::sin(turn) + s.y * std::cos(turn), 0};
        }
      }
      target += Vec3{uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), 0};
      const Vec3 pointer = target - fromOrigin - Vec3{0, raise, 0};

      const int dragFrames = std::uniform_int_distribution<int>(0, 3)(rng);
      for (int f = 0; f < dragFrames; ++f) {
        // Three drag frames give t = 0.25, 0.5 and 0.75; the release covers the last stretch.
        const float t = static_cast<float>(f + 1) / static_cast<float>(dragFrames + 1);
        const Vec3 at = lerp(Vec3{grabAt.x, grabAt.y - raise, 0}, pointer, t);
        const float turn = chance(0.3f) ? uniform(-1, 1) : 0;
        p.ProcessPuzzle(at, true, turn);
        if (chance(0.02f)) p.ReturnCurrentPiece(-1);
        step();
      }
      if (chance(0.03f)) p.ReturnPiece(-1, -1);
      if (chance(0.01f)) p.ShufflePuzzle();
      const PuzzleState dropped = p.ProcessPuzzle(pointer, false, 0);
      // Assembled when the hint or a return request sent the last pieces home during the drag.
      ASSERT_TRUE(dropped == PuzzleState::DropPiece || dropped == PuzzleState::ReturnPiece ||
                  dropped == PuzzleState::None || dropped == PuzzleState::PuzzleAssembled)
          << static_cast<int>(dropped);
      returns += dropped == PuzzleState::ReturnPiece;
      drops += dropped == PuzzleState::DropPiece;
      EXPECT_EQ(p.GetCurrentPiece(), nullptr);
      step();
      // Counts sightings, not distinct groups: a group that survives ten sequences adds ten.
      for (std::size_t c = 0; c < p.node().childCount(); ++c)
        groupsSeen += p.node().child(c)->getComponent<PuzzlePieceGroup>() != nullptr;
    }

    p.ReturnAll(-1);
    EXPECT_TRUE(p.IsAssembled());
    EXPECT_EQ(p.ProcessPuzzle({0, 0, 0}, false, 0), PuzzleState::PuzzleAssembled);
    // ReturnAll counts the pieces as placed at once while they still glide, so exact places can be
    // compared only when no task is left.
    ASSERT_TRUE(host.stepUntil([&] { return host.engine().taskCount() == 0; }, 600));
    checkModel(p, ++frame);
    for (std::size_t i = 0; i < p.pieces.size(); ++i) {
      SceneNode& n = *p.pieces[i].transform;
      EXPECT_EQ(n.parent(), &p.node());
      EXPECT_EQ(n.localPosition(), p.pieces[i].startPosition) << i;
      EXPECT_EQ(n.localRotation(), p.pieces[i].startRotation) << i;
    }
    EXPECT_EQ(p.node().childCount(), p.pieces.size());  // every group object is gone
  }
  // The runs explored what they are meant to: joins, returns home and plain drops.
  EXPECT_GT(groupsSeen, 100);
  EXPECT_GT(returns, 20);
  EXPECT_GT(drops, 100);
}

}  // namespace
}  // namespace tess::test
