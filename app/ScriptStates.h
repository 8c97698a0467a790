#pragma once

#include <string>

namespace tess {
class Engine;
}

namespace tess::app {

/// The game's states that a script's `wait` may name and only the game can tell: "puzzle" (a puzzle is
/// cut and its controller runs it), "won" (that puzzle is finished), "home N" (at least N of its pieces
/// are home), "room" (it is played on a shared table, in the room and with its table) and "held" (another
/// player of the room holds a piece). False for any other name.
bool gameInState(Engine& engine, const std::string& state);

}  // namespace tess::app
