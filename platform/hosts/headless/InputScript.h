#pragma once

#include "core/Vec2.h"
#include "platform/Input.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class HeadlessHost;

/// Scripted input for runs without a person at the screen, one command a line:
///
///   # comment (also after a command)
///   <frame> down <id> <x> <y>     finger <id> touches the screen
///   <frame> move <id> <x> <y>     finger <id> moves
///   <frame> up <id>               finger <id> lifts
///   <frame> mouse <x> <y>         the mouse moves
///   <frame> mousedown | mouseup   the primary button
///   <frame> key escape            a key is released (escape, space, enter, f1, f2, f3)
///   <frame> screenshot <file.png> hosts that draw save a picture; the headless host ignores it
///   <frame> wait <state>          the script holds here until the game is in that state (see below)
///   <frame> end                   the run ends before this frame is stepped
///
/// Frames count from 0; a command applies just before its frame is stepped. Coordinates are screen
/// pixels with the origin at the bottom-left. The parser knows no host, so that every host can play
/// the same scripts.
///
/// A wait holds the script's frames still while the game runs on, so that every later command comes
/// that many frames later: `puzzle` (a puzzle is cut and in play), `still` (nothing glides or waits
/// to happen), `paused`, `won` (the puzzle in play is finished), `scene <path>` (that scene is the
/// one shown). Hosts that cannot tell a state go on at once.
struct InputCommand {
  enum class Kind { TouchDown, TouchMove, TouchUp, MouseMove, MouseDown, MouseUp, KeyRelease, Screenshot, Wait, End };

  int frame = 0;
  Kind kind = Kind::End;
  int id = 0;     ///< finger id
  Vec2 position;  ///< pixels
  Key key = Key::Escape;
  std::string file;   ///< screenshot file
  std::string state;  ///< what a wait waits for: "puzzle", "still", "paused", "won" or "scene <path>"
  int line = 0;       ///< line in the script, from 1
};

struct InputScriptError {
  int line = 0;
  std::string message;
};

class InputScript {
 public:
  /// Reads every line; a malformed one is recorded in `errors()` with its line number and skipped.
  static InputScript parse(std::string_view text);
  /// Reads a file; one that cannot be opened gives an error on line 0.
  static InputScript load(const std::filesystem::path& file);

  /// Every command, ordered by frame (script order within a frame).
  const std::vector<InputCommand>& commands() const { return commands_; }
  /// The commands of one frame, in script order.
  std::span<const InputCommand> commandsAt(int frame) const;
  const std::vector<InputScriptError>& errors() const { return errors_; }
  bool ok() const { return errors_.empty(); }
  /// The frame of the first `end`, or -1 when the script has none.
  int endFrame() const { return endFrame_; }
  /// The last frame that has a command, or -1 for an empty script.
  int lastFrame() const { return commands_.empty() ? -1 : commands_.back().frame; }

  /// "line 3: unknown command 'jump'" for each error, one a line.
  std::string errorText() const;

 private:
  std::vector<InputCommand> commands_;
  std::vector<InputScriptError> errors_;
  int endFrame_ = -1;
};

/// Feeds the commands of `frame` to the headless host (screenshots and waits are ignored). False when the
/// script ends at this frame: the caller steps no further.
bool applyInputFrame(const InputScript& script, int frame, HeadlessHost& host);

}  // namespace tess
