/*
 * Swaps the puzzle and background held by a game controller for fresh copies of a chosen list
 * entry. Going live runs the swap once with activePuzzle. The controller is off while its
 * references change and is switched on last, so it does not come live with a half-replaced pair.
 */
#include "gameplay/ChoosePuzzleFromList.h"

#include "core/Quat.h"
#include "gameplay/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Renderer.h"
#include "platform/SceneNode.h"
#include "puzzle/PuzzleController.h"

namespace tess {

TESS_COMPONENT(ChoosePuzzleFromList) {
  t.field("gameController", &ChoosePuzzleFromList::gameController);
  t.field("activePuzzle", &ChoosePuzzleFromList::activePuzzle);
  t.field("puzzlePosition", &ChoosePuzzleFromList::puzzlePosition);
  t.record("puzzles", &ChoosePuzzleFromList::puzzles, "Puzzles", [](auto& s) {
    s.field("puzzle", &ChoosePuzzleFromList::Puzzles::puzzle);
    s.field("background", &ChoosePuzzleFromList::Puzzles::background);
  });
}

void ChoosePuzzleFromList::onLive() {
  if (!gameController) {
    engine().log().warning("There's no GameController assigned to ChoosePuzzle component");
    // If this finds nothing either, SwitchPuzzle returns at once and nothing is copied.
    gameController = getComponent<GameController>();
  }
  SwitchPuzzle(activePuzzle);
  setEnabled(false);
}

void ChoosePuzzleFromList::SwitchPuzzle(std::int32_t _id) {
  if (!gameController) return;
  GameController& gc = *gameController;

  // An index outside the list, which includes any index into an empty list, leaves the
  // controller's present puzzle and background alone and just makes sure it is enabled.
  if (_id < 0 || static_cast<std::size_t>(_id) >= puzzles.size()) {
    engine().log().warning("Saved puzzle number is out of Puzzles list in ChoosePuzzle component");
    gc.setEnabled(true);
    return;
  }

  gc.setEnabled(false);
  // The previous copies stay in the scene, switched off.
  if (gc.background) gc.background->node().setActive(false);
  // Has to come before gc.puzzle is overwritten below, since that reference is the one used here
  // to reach the old copy.
  if (gc.puzzle) gc.puzzle->node().setActive(false);

  activePuzzle = _id;
  const Puzzles& entry = puzzles[static_cast<std::size_t>(_id)];

  if (entry.puzzle) {
    SceneNode& copy = scene().instantiate(entry.puzzle->node());
    copy.setPosition(puzzlePosition);
    copy.setRotation(Quat::identity());
    gc.puzzle = copy.getComponent<PuzzleController>();
  } else {
    // Cleared so that the controller does not keep the puzzle that was just switched off.
    gc.puzzle = nullptr;
  }

  if (entry.background) {
    SceneNode& copy = scene().instantiate(entry.background->node());
    copy.setPosition({0, 0, 0});
    copy.setRotation(Quat::identity());
    gc.background = copy.getComponent<Renderer>();
  }

  gc.setEnabled(true);
}

}  // namespace tess
