/*
 * Collects a room's code from screen keys, typed text or a stored link, joins the room to learn
 * its puzzle, then opens the scene that can cut that puzzle. Join leaves a callback that only
 * stores the description; onFrame picks it up, leaves the room, and passes code and description
 * through the prefs to TogetherPanel before loading the scene. So the room is joined twice: here
 * for the description, and again by the panel once the puzzle is cut.
 */
#include "app/RoomEntry.h"

#include "app/GameData.h"
#include "app/TogetherPanel.h"
#include "gameplay/TogetherPlay.h"
#include "generation/PuzzleDescription.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/UIText.h"
#include "together/RoomCode.h"

#include <algorithm>
#include <cstdio>

namespace tess::app {

TESS_COMPONENT(RoomEntry) {
  t.field("together", &RoomEntry::together);
  t.field("codeLabel", &RoomEntry::codeLabel);
  t.field("statusLabel", &RoomEntry::statusLabel);
  t.field("nameLabel", &RoomEntry::nameLabel);
  t.operation("Type", &RoomEntry::Type);
  t.operation("Delete", &RoomEntry::Delete);
  t.operation("Join", &RoomEntry::Join);
  t.operation("ChangeName", &RoomEntry::ChangeName);
}

namespace {
using together::RoomCode;

/// A character as the code reads it (case, O for 0, I and L for 1), or 0 for one it skips or refuses.
char codeCharacter(char c) {
  // Seven valid characters fill the code up, so normalise can judge this one and its first
  // character is the answer: 'o' comes back as '0'. A skipped character leaves the code one short,
  // which gives none.
  const std::optional<std::string> one = RoomCode::normalise(std::string(1, c) + "0000000");
  return one ? (*one)[0] : 0;
}
}  // namespace

bool RoomEntry::OpenWith(Engine& engine, const std::string& code, bool now) {
  // The code crosses the scene change in the prefs, where the new screen's onCreate takes it.
  engine.prefs().setString(kOpenKey, code);
  if (now) return engine.loadSceneNow(kScene);
  engine.loadScene(kScene);
  return true;
}

std::optional<std::string> RoomEntry::RoomOfLink(const std::string& link) {
  constexpr std::string_view kRoom = "room=";
  const std::size_t hash = link.find('#');
  const std::string_view part =
      hash == std::string::npos ? std::string_view(link) : std::string_view(link).substr(hash + 1);
  // Without a '#' the whole text is tested, so "room=K7M" reads the same as "page#room=K7M".
  if (part.substr(0, kRoom.size()) != kRoom || link.size() > PuzzleDescription::kMaxLink) return std::nullopt;
  // The code as it came: the Join screen reads it as it reads what a player types.
  return std::string(part.substr(kRoom.size(), 40));
}

void RoomEntry::onCreate() {
  PrefsStore& prefs = engine().prefs();
  const std::string code = prefs.getString(kOpenKey);
  if (!code.empty()) {
    // Deleted once read, so the next visit to this screen does not join the same room again.
    prefs.deleteKey(kOpenKey);
    Enter(code);
    joinAtStart_ = true;
  }
  show();
}

void RoomEntry::Type(std::int32_t _index) {
  if (_index < 0 || _index >= static_cast<std::int32_t>(RoomCode::kAlphabet.size())) return;
  if (typed_.size() >= RoomCode::kLength) return;
  typed_ += RoomCode::kAlphabet[static_cast<std::size_t>(_index)];
  status_.clear();
  show();
}

void RoomEntry::Delete() {
  if (!typed_.empty()) typed_.pop_back();
  status_.clear();
  show();
}

void RoomEntry::Enter(const std::string& _text) {
  for (const char c : _text) {
    if (typed_.size() >= RoomCode::kLength) break;
    // The digit '0' passes this test; only the null character counts as refused.
    if (const char k = codeCharacter(c)) typed_ += k;
  }
  status_.clear();
  show();
}

void RoomEntry::Paste(const std::string& _text) {
  typed_.clear();
  Enter(_text);
}

void RoomEntry::Join() {
  if (!together || together->GetPhase() != TogetherPlay::Phase::Alone) return;
  const std::optional<std::string> code = RoomCode::normalise(typed_);
  if (!code) {
    status_ = "A room's code has " + std::to_string(RoomCode::kLength) + " characters";
    show();
    return;
  }
  status_ = "Joining room " + *code + "...";
  // The room's puzzle, once the room sends it, is opened here: a level, or the chooser with its picture.
  together->makePuzzle = [this](const std::string& description) { opening_ = description; };
  together->JoinRoom(*code);
  show();
}

void RoomEntry::ChangeName() {
  TogetherPlay::NextName(engine().prefs());
  show();
}

void RoomEntry::onFrame() {
  Input& input = engine().input();
  // Text comes before the keys, so characters typed in the same frame as Enter are part of the
  // code that Join reads.
  if (!input.state().typed.empty()) Enter(input.state().typed);
  if (input.keyReleased(Key::Backspace)) Delete();
  if (input.keyReleased(Key::Enter) || joinAtStart_) {
    joinAtStart_ = false;
    Join();
  }
  // The "Joining" prefix lets a problem replace the status once; after that, typing can clear the
  // message without it coming back.
  if (together && together->GetPhase() == TogetherPlay::Phase::Alone && !together->GetProblem().empty() &&
      status_.rfind("Joining", 0) == 0) {
    const std::string& problem = together->GetProblem();
    status_ = problem == "no such room" ? "No room has the code " + typed_ : "Cannot join: " + problem;
    show();
  }
  if (opening_.empty()) return;
  // A moved-from string has no guaranteed content, so it is cleared as well; otherwise the next
  // frame could open the puzzle again.
  const std::string description = std::move(opening_);
  opening_.clear();
  // Read before Leave, so the handover does not depend on what Leave keeps.
  const std::string room = together ? together->GetRoom() : std::string();
  const PuzzleDescription::Reading read = PuzzleDescription::fromLink(description);
  if (together) together->Leave();
  if (!read.puzzle) {
    status_ = "This game cannot make the room's puzzle: " + read.why;
    show();
    return;
  }
  char scene[40];
  // Level 7 gives "scenes/levels/Level007"; a puzzle without a level goes to the chooser scene.
  if (read.puzzle->level > 0)
    std::snprintf(scene, sizeof scene, "scenes/levels/Level%03d", static_cast<int>(read.puzzle->level));
  else
    std::snprintf(scene, sizeof scene, "%s", GameData::kMakeYourOwnScene);
  const auto& list = engine().buildList();
  // Checked before HandOver, so no handover is left in the prefs for a scene that will not open.
  if (std::find(list.begin(), list.end(), scene) == list.end()) {
    status_ = "This game has no level " + std::to_string(read.puzzle->level);
    show();
    return;
  }
  TogetherPanel::HandOver(engine(), room.empty() ? typed_ : room, description);
  engine().loadScene(scene);
}

void RoomEntry::show() {
  std::string shown;
  // Places not typed yet show as '_', with a gap after the fourth: three characters give "K7M_
  // ____".
  for (std::size_t i = 0; i < RoomCode::kLength; ++i) {
    if (i == 4) shown += ' ';
    shown += i < typed_.size() ? typed_[i] : '_';
  }
  if (codeLabel) codeLabel->text = shown;
  if (statusLabel) statusLabel->text = status_.empty() ? "Type the code a friend's room shows" : status_;
  if (nameLabel) nameLabel->text = "You: " + TogetherPlay::PlayerName(engine().prefs());
}

}  // namespace tess::app
