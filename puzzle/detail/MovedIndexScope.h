#pragma once

#include "puzzle/PuzzleController.h"

namespace tess {

// Keeps `movedIndex` for as long as it lives, so that a run of moves over many pieces finds each piece's
// membership at once instead of searching the list for it (which made restoring 10,000 pieces
// quadratic). Only the controller's own moves change the list meanwhile, and each keeps the index.
class PuzzleController::MovedIndexScope {
 public:
  explicit MovedIndexScope(PuzzleController& puzzle) : puzzle_(puzzle), outer_(!puzzle.movedIndexed) {
    if (!outer_) return;
    puzzle.movedIndex.assign(puzzle.pieces.size(), 0);
    for (const std::int32_t id : puzzle.movedPieces)
      if (id >= 0 && static_cast<std::size_t>(id) < puzzle.pieces.size()) puzzle.movedIndex[id] = 1;
    puzzle.movedIndexed = true;
  }
  ~MovedIndexScope() {
    if (!outer_) return;
    puzzle_.movedIndexed = false;
    puzzle_.movedIndex.clear();
  }
  MovedIndexScope(const MovedIndexScope&) = delete;
  MovedIndexScope& operator=(const MovedIndexScope&) = delete;

 private:
  PuzzleController& puzzle_;
  bool outer_;
};

}  // namespace tess
