#pragma once

#include "core/Vec2.h"

#include <string>
#include <string_view>
#include <vector>

namespace tess::sdl {

/// One line of a scripted input file. Frames count from 0; coordinates are window pixels with the
/// origin at the bottom-left.
///
///   # a comment
///   <frame> down <id> <x> <y>      <frame> move <id> <x> <y>      <frame> up <id>
///   <frame> mouse <x> <y>          <frame> mousedown              <frame> mouseup
///   <frame> key escape             <frame> screenshot <file.png>  <frame> end
struct ScriptCommand {
  enum class Kind { Down, Move, Up, Mouse, MouseDown, MouseUp, KeyEscape, Screenshot, End };
  int frame = 0;
  Kind kind = Kind::End;
  int id = 0;
  Vec2 position;
  std::string file;
  int line = 0;  ///< where it stood in the file, for messages
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;  ///< ordered by frame; commands of one frame keep the file's order
  std::string error;                    ///< "line N: ..." for the first bad line; empty when all were read
  bool ok() const { return error.empty(); }
};

ParsedScript parseInputScript(std::string_view text);
/// Reads and parses a script file; an unreadable file is an error like a bad line.
ParsedScript loadInputScript(const std::string& path);

}  // namespace tess::sdl
