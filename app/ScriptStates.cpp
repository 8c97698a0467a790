#include "app/ScriptStates.h"

#include "gameplay/GameController.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "puzzle/PuzzleController.h"

namespace tess::app {

bool gameInState(Engine& engine, const std::string& state) {
  const auto* game = engine.scene().findComponent<GameController>();
  // A controller is switched off while its next puzzle is cut, and on again once it is handed over.
  const PuzzleController* puzzle = game && game->isLive() ? game->puzzle.get() : nullptr;
  const bool inPlay = puzzle && puzzle->IsPrepared() && !puzzle->pieces.empty();
  if (state == "puzzle") return inPlay;
  if (state == "won") return inPlay && game->IsGameFinished();
  return false;
}

}  // namespace tess::app
