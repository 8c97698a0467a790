#pragma once

#include <string>

namespace tess {
class Engine;
}

namespace tess::app {

/// The game's states that a script's `wait` may name and only the game can tell: "puzzle" (a puzzle is
/// cut and its controller runs it) and "won" (that puzzle is finished). False for any other name.
bool gameInState(Engine& engine, const std::string& state);

}  // namespace tess::app
