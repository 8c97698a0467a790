#pragma once

#include "core/Vec3.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <vector>

namespace tess {

class GameController;
class PuzzleController;
class Renderer;

/// Lets one level scene hold several puzzles: each time it becomes live it hands a copy of the chosen
/// template puzzle (and of its background) to the game controller, restarts the controller with it and
/// switches itself off. To play another entry, a scene sets `activePuzzle` and enables it again.
/// No shipped scene uses it (each level cuts one picture): it serves scenes that ship ready-cut puzzles.
class ChoosePuzzleFromList : public Component {
 public:
  /// One choice: a template puzzle and, optionally, its background picture.
  struct Puzzles {
    Ref<PuzzleController> puzzle;
    Ref<Renderer> background;
  };

  Ref<GameController> gameController;  ///< unset: the controller on this object
  std::int32_t activePuzzle = 0;
  Vec3 puzzlePosition;  ///< world position of the puzzle copy
  std::vector<Puzzles> puzzles;

  ChoosePuzzleFromList() = default;
  ChoosePuzzleFromList(const ChoosePuzzleFromList&) = default;

  void onLive() override;

 private:
  /// Replaces the controller's puzzle and background by fresh copies of entry `_id`. The copies are named
  /// after their templates, so each entry keeps its own saved progress.
  void SwitchPuzzle(std::int32_t _id);
};

}  // namespace tess
