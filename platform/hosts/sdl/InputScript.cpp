/*
 * Parses a text of timed input commands into a list ordered by frame, or into one error message.
 * parseInputScript goes line by line, splits at whitespace and checks the number and form of the
 * arguments for each verb. It stops at the first bad line and then returns no commands, so a
 * broken script is not played in part.
 */
#include "platform/hosts/sdl/InputScript.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace tess::sdl {

namespace {

// Succeeds only when the word is used up to its last character: "7a" fails, and so does a value
// outside the range of int.
bool readInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc{} && p == end;
}

bool readFloat(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc{} && p == end;
}

}  // namespace

ParsedScript parseInputScript(std::string_view text) {
  ParsedScript result;
  std::istringstream in{std::string(text)};
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    // The stream splits at whitespace, which includes the carriage return of files with CRLF line
    // ends.
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;

    // Fills result and hands back a copy of it, so a bad line can leave the parser in one
    // statement.
    auto fail = [&](const std::string& why) {
      result.error = "line " + std::to_string(lineNo) + ": " + why;
      result.commands.clear();
      return result;
    };
    ScriptCommand c;
    c.line = lineNo;
    if (!readInt(w[0], c.frame) || c.frame < 0) return fail("a frame number (0 or more) must come first");
    if (w.size() < 2) return fail("a command must follow the frame number");
    const std::string& verb = w[1];
    const std::size_t args = w.size() - 2;
    // Reads two neighbouring words without testing that they exist, so callers must check args
    // first.
    auto point = [&](std::size_t at) { return readFloat(w[at], c.position.x) && readFloat(w[at + 1], c.position.y); };
    if (verb == "down" || verb == "move") {
      c.kind = verb == "down" ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Move;
      // The tests run left to right, so a short line fails on args before a missing word is read.
      // In "3 down 0 10 20" args is 3, the id is w[2] and the point is w[3] and w[4].
      if (args != 3 || !readInt(w[2], c.id) || c.id < 0 || !point(3)) return fail(verb + " needs <id> <x> <y>");
    } else if (verb == "up") {
      c.kind = ScriptCommand::Kind::Up;
      if (args != 1 || !readInt(w[2], c.id) || c.id < 0) return fail("up needs <id>");
    } else if (verb == "mouse") {
      c.kind = ScriptCommand::Kind::Mouse;
      if (args != 2 || !point(2)) return fail("mouse needs <x> <y>");
    } else if (verb == "mousedown" || verb == "mouseup" || verb == "end") {
      c.kind = verb == "mousedown" ? ScriptCommand::Kind::MouseDown
               : verb == "mouseup" ? ScriptCommand::Kind::MouseUp
                                   : ScriptCommand::Kind::End;
      if (args != 0) return fail(verb + " takes nothing after it");
    } else if (verb == "key") {
      c.kind = ScriptCommand::Kind::KeyEscape;
      if (args != 1 || w[2] != "escape") return fail("key knows only: escape");
    } else if (verb == "screenshot") {
      c.kind = ScriptCommand::Kind::Screenshot;
      if (args != 1) return fail("screenshot needs one file name");
      c.file = w[2];
    } else {
      return fail("unknown command '" + verb + "'");
    }
    result.commands.push_back(std::move(c));
  }
  // Lines may stand in any frame order in the file; a stable sort keeps a down ahead of an up
  // written after it for the same frame.
  std::stable_sort(result.commands.begin(), result.commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
  return result;
}

ParsedScript loadInputScript(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ParsedScript r;
    r.error = "cannot read the input script " + path;
    return r;
  }
  std::ostringstream s;
  s << f.rdbuf();
  return parseInputScript(s.str());
}

}  // namespace tess::sdl
