#pragma once

#include "common/PuzzleTestKit.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tess::test {

/// A headless engine with one grid puzzle. The drag helpers call the interaction step directly, with
/// the pointer raise and the tilt switched off unless a test turns them on.
class PuzzleFixture : public ::testing::Test {
 protected:
  HeadlessHost host;
  PuzzleController* puzzle = nullptr;

  PuzzleController& make(int cols, int rows, float cellSize = 1.0f) {
    puzzle = &makeGridPuzzle(host.scene(), cols, rows, cellSize);
    puzzle->mobileDragOffsetY = 0;
    puzzle->dragTiltSpeed = 0;
    host.step();  // a frame has run, so the frame time is set
    return *puzzle;
  }
  PuzzleController& prepared(int cols, int rows, float cellSize = 1.0f) {
    make(cols, rows, cellSize).Prepare();
    return *puzzle;
  }
  SceneNode& piece(int id) { return *puzzle->pieces[id].transform; }
  Vec3 home(int id) { return puzzle->node().transformPoint(puzzle->pieces[id].startPosition); }
  Vec3 center(int id) { return puzzle->pieces[id].worldBounds().center; }
  /// Puts a piece at a world position at once and lists it as away from home.
  void place(int id, Vec3 world) { puzzle->MovePiece(id, world, false, 0); }
  bool listed(int id) const {
    return std::find(puzzle->movedPieces.begin(), puzzle->movedPieces.end(), id) != puzzle->movedPieces.end();
  }
  PuzzleState press(Vec3 at) { return puzzle->ProcessPuzzle(at, true, 0); }
  PuzzleState release(Vec3 at) { return puzzle->ProcessPuzzle(at, false, 0); }
  /// Picks up whatever lies under `from` and drops it with the pointer at `to`.
  PuzzleState dragAndDrop(Vec3 from, Vec3 to) {
    press(from);
    return release(to);
  }
  /// Lets every glide finish.
  void settle() {
    host.stepUntil([&] { return host.engine().taskCount() == 0; }, 600);
  }
  SceneNode* groupOf(int id) {
    SceneNode* parent = piece(id).parent();
    return parent && parent->getComponent<PuzzlePieceGroup>() ? parent : nullptr;
  }
};

inline void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace tess::test
