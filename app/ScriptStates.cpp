/*
 * Answers a script's question about the running scene by looking up its controllers afresh on each
 * call and keeping nothing. Each state except an unknown name builds on a puzzle in play, so all
 * are false while one is being cut.
 */
#include "app/ScriptStates.h"

#include "gameplay/GameController.h"
#include "gameplay/TogetherPlay.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cstdlib>

namespace tess::app {

bool gameInState(Engine& engine, const std::string& state) {
  const auto* game = engine.scene().findComponent<GameController>();
  // A controller is switched off while its next puzzle is cut, and on again once it is handed over.
  const PuzzleController* puzzle = game && game->isLive() ? game->puzzle.get() : nullptr;
  const bool inPlay = puzzle && puzzle->IsPrepared() && !puzzle->pieces.empty();
  if (state == "puzzle") return inPlay;
  if (state == "won") return inPlay && game->IsGameFinished();
  // The number starts after the five characters of "home ". With 48 pieces and 40 in movedPieces,
  // 8 are home: "home 8" holds, "home 9" does not. Text that is no number counts as 0.
  if (state.rfind("home ", 0) == 0)
    return inPlay && puzzle->pieces.size() - puzzle->movedPieces.size() >=
                         static_cast<std::size_t>(std::max(0L, std::strtol(state.c_str() + 5, nullptr, 10)));
  const auto* together = engine.scene().findComponent<TogetherPlay>();
  const bool inRoom = inPlay && together && together->GetPhase() == TogetherPlay::Phase::InRoom;
  if (state == "room") return inRoom;
  if (state == "held") {
    if (inRoom)
      for (const TogetherPlay::Player& p : together->GetPlayers())
        if (p.player != together->GetPlayer() && p.holding >= 0) return true;
    return false;
  }
  return false;
}

}  // namespace tess::app
