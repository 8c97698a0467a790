/*
 * Turns a text script of timed input into commands and plays them into a HeadlessHost. The text is
 * split into lines and words, each line is checked by parseCommand, errors are collected by line
 * number, and the commands end up sorted by frame, which commandsAt needs for its binary searches.
 * applyInputFrame then feeds one frame's commands to the host; a caller does so before stepping
 * that frame and stops when it returns false.
 */
#include "platform/hosts/headless/InputScript.h"

#include "core/FloatText.h"
#include "core/IntText.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace tess {

namespace {

// The words are views into the line, so they are usable only while the script text lives. A
// carriage return counts as a blank, so files with Windows line ends parse alike.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool toInt(std::string_view s, int& out) { return IntText::parse(s, out); }

// Locale-independent, so that a script reads the same on every machine.
bool toFloat(std::string_view s, float& out) { return FloatText::parse(s, out); }

// Matches exactly, so upper case is refused; `out` is left alone when no name fits.
bool toKey(std::string_view s, Key& out) {
  struct Name {
    std::string_view name;
    Key key;
  };
  static constexpr Name names[] = {
      {"escape", Key::Escape}, {"space", Key::Space}, {"enter", Key::Enter},        {"f1", Key::F1},
      {"f2", Key::F2},         {"f3", Key::F3},       {"backspace", Key::Backspace}};
  for (const Name& n : names)
    if (n.name == s) {
      out = n.key;
      return true;
    }
  return false;
}

// Parses one line's words into `cmd`; on failure returns the reason.
std::string parseCommand(const std::vector<std::string_view>& w, InputCommand& cmd) {
  using Kind = InputCommand::Kind;
  if (!toInt(w[0], cmd.frame)) return "the frame '" + std::string(w[0]) + "' is not a whole number";
  if (cmd.frame < 0) return "the frame must not be negative";
  if (w.size() < 2) return "a command is missing after the frame";
  const std::string_view name = w[1];
  // The size check above keeps this from wrapping below zero. "10 down 0 100 200" has five words,
  // so args is 3, w[2] is the id, and w[3] and w[4] are the position.
  const std::size_t args = w.size() - 2;
  // These helpers return an empty string for success. expectArgs has to pass before finger or
  // position runs, since those index `w` without checking its size.
  auto expectArgs = [&](std::size_t n, const char* usage) -> std::string {
    return args == n ? std::string() : std::string("expected: <frame> ") + usage;
  };
  auto position = [&](std::size_t at) -> std::string {
    if (!toFloat(w[at], cmd.position.x) || !toFloat(w[at + 1], cmd.position.y))
      return "the position '" + std::string(w[at]) + " " + std::string(w[at + 1]) + "' is not two numbers";
    return {};
  };
  auto finger = [&]() -> std::string {
    if (!toInt(w[2], cmd.id) || cmd.id < 0) return "the finger id '" + std::string(w[2]) + "' is not a whole number";
    return {};
  };

  std::string err;
  if (name == "down" || name == "move") {
    cmd.kind = name == "down" ? Kind::TouchDown : Kind::TouchMove;
    if (!(err = expectArgs(3, name == "down" ? "down <id> <x> <y>" : "move <id> <x> <y>")).empty()) return err;
    if (!(err = finger()).empty()) return err;
    return position(3);
  }
  if (name == "up") {
    cmd.kind = Kind::TouchUp;
    if (!(err = expectArgs(1, "up <id>")).empty()) return err;
    return finger();
  }
  if (name == "mouse") {
    cmd.kind = Kind::MouseMove;
    if (!(err = expectArgs(2, "mouse <x> <y>")).empty()) return err;
    return position(2);
  }
  if (name == "mousedown" || name == "mouseup") {
    cmd.kind = name == "mousedown" ? Kind::MouseDown : Kind::MouseUp;
    return expectArgs(0, name == "mousedown" ? "mousedown" : "mouseup");
  }
  if (name == "key") {
    cmd.kind = Kind::KeyRelease;
    if (!(err = expectArgs(1, "key <name>")).empty()) return err;
    if (!toKey(w[2], cmd.key)) return "unknown key '" + std::string(w[2]) + "'";
    return {};
  }
  if (name == "screenshot") {
    cmd.kind = Kind::Screenshot;
    if (!(err = expectArgs(1, "screenshot <file.png>")).empty()) return err;
    cmd.file = std::string(w[2]);
    return {};
  }
  if (name == "wait") {
    cmd.kind = Kind::Wait;
    // The two-word forms are stored joined by one space, such as "home 12". A scene path holding
    // blanks splits into more words and ends in the usage error below.
    if (args == 2 && w[2] == "scene") {
      cmd.state = "scene " + std::string(w[3]);
      return {};
    }
    // "home N": at least N pieces home.
    if (args == 2 && w[2] == "home" && !w[3].empty() && w[3].size() <= 6 &&
        std::all_of(w[3].begin(), w[3].end(), [](char c) { return c >= '0' && c <= '9'; })) {
      cmd.state = "home " + std::string(w[3]);
      return {};
    }
    static constexpr std::string_view states[] = {"puzzle", "still", "paused", "won", "room", "held"};
    if (args != 1 || std::find(std::begin(states), std::end(states), w[2]) == std::end(states))
      return "expected: <frame> wait puzzle|still|paused|won|room|held, <frame> wait home <pieces>, or <frame> "
             "wait scene <path>";
    cmd.state = std::string(w[2]);
    return {};
  }
  if (name == "end") {
    cmd.kind = Kind::End;
    return expectArgs(0, "end");
  }
  return "unknown command '" + std::string(name) + "'";
}

}  // namespace

InputScript InputScript::parse(std::string_view text) {
  InputScript script;
  int lineNo = 0;
  std::size_t pos = 0;
  // The last line needs no newline: for "5 end", eol is 5 and pos becomes 6, past the size, which
  // ends the loop.
  while (pos <= text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    // Cuts at the first # anywhere on the line, so a file name or scene path cannot contain one.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto words = splitWords(line);
    if (words.empty()) continue;
    InputCommand cmd;
    cmd.line = lineNo;
    const std::string err = parseCommand(words, cmd);
    if (!err.empty()) {
      // A bad line is dropped and parsing goes on, so one run reports the errors of all lines; the
      // good commands are still kept beside them.
      script.errors_.push_back({lineNo, err});
      continue;
    }
    // The earliest end wins, wherever it stands in the text; a negative endFrame_ means none was
    // found yet.
    if (cmd.kind == InputCommand::Kind::End && (script.endFrame_ < 0 || cmd.frame < script.endFrame_))
      script.endFrame_ = cmd.frame;
    script.commands_.push_back(std::move(cmd));
  }
  // Stable, so that commands of one frame keep their written order: a down followed by an up on
  // the same frame has to stay a tap.
  std::stable_sort(script.commands_.begin(), script.commands_.end(),
                   [](const InputCommand& a, const InputCommand& b) { return a.frame < b.frame; });
  return script;
}

InputScript InputScript::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    InputScript script;
    script.errors_.push_back({0, "the script " + file.string() + " cannot be opened"});
    return script;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str());
}

// With commands at frames 0, 5, 5 and 9, asking for 5 puts lo at index 1 and hi at 3, a span of
// two; a frame without commands gives an empty span. The span points into commands_, so it must
// not outlive the script.
std::span<const InputCommand> InputScript::commandsAt(int frame) const {
  auto lo = std::lower_bound(commands_.begin(), commands_.end(), frame,
                             [](const InputCommand& c, int f) { return c.frame < f; });
  auto hi = std::upper_bound(lo, commands_.end(), frame, [](int f, const InputCommand& c) { return f < c.frame; });
  return {commands_.data() + (lo - commands_.begin()), static_cast<std::size_t>(hi - lo)};
}

std::string InputScript::errorText() const {
  std::string out;
  for (const auto& e : errors_) out += "line " + std::to_string(e.line) + ": " + e.message + "\n";
  return out;
}

bool applyInputFrame(const InputScript& script, int frame, HeadlessHost& host) {
  using Kind = InputCommand::Kind;
  // Commands on the end frame itself are not applied, wherever they stand in the script. Without
  // an end command this function never returns false, so the caller needs a limit of its own.
  if (script.endFrame() >= 0 && frame >= script.endFrame()) return false;
  for (const InputCommand& c : script.commandsAt(frame)) {
    switch (c.kind) {
      case Kind::TouchDown:
        host.touchDown(c.id, c.position);
        break;
      case Kind::TouchMove:
        host.touchMove(c.id, c.position);
        break;
      case Kind::TouchUp:
        host.touchUp(c.id);
        break;
      case Kind::MouseMove:
        host.mouseMove(c.position);
        break;
      case Kind::MouseDown:
        host.mouseDown();
        break;
      case Kind::MouseUp:
        host.mouseUp();
        break;
      case Kind::KeyRelease:
        host.releaseKey(c.key);
        break;
      case Kind::Screenshot:
        break;  // nothing is drawn without a window
      case Kind::Wait:
        break;  // the headless demo plays no puzzle: nothing to wait for
      case Kind::End:
        break;
    }
  }
  return true;
}

}  // namespace tess
