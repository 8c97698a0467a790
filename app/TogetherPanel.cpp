/*
 * Connects the puzzle in play with a shared room: it describes the puzzle to make a room, or takes
 * over a room that another scene handed on. A handover goes through two prefs keys; onCreate reads
 * them and sets up the game, generator and picker before anything is cut, and onFrame joins when
 * the puzzle is ready. The buttons change the room through TogetherPlay, and show() derives the
 * texts and visible buttons from its phase, so the panel keeps no copy of the room's state.
 */
#include "app/TogetherPanel.h"

#include "app/PicturePicker.h"
#include "gameplay/GameController.h"
#include "gameplay/TogetherPlay.h"
#include "generation/PuzzleDescription.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIText.h"
#include "puzzle/PuzzleController.h"

namespace tess::app {

TESS_COMPONENT(TogetherPanel) {
  t.field("together", &TogetherPanel::together);
  t.field("game", &TogetherPanel::game);
  t.field("picker", &TogetherPanel::picker);
  t.field("generator", &TogetherPanel::generator);
  t.field("level", &TogetherPanel::level);
  t.field("panel", &TogetherPanel::panel);
  t.field("codeLabel", &TogetherPanel::codeLabel);
  t.field("statusLabel", &TogetherPanel::statusLabel);
  t.field("nameLabel", &TogetherPanel::nameLabel);
  t.field("makeButton", &TogetherPanel::makeButton);
  t.field("nameButton", &TogetherPanel::nameButton);
  t.field("shareButton", &TogetherPanel::shareButton);
  t.field("leaveButton", &TogetherPanel::leaveButton);
  t.field("startOver", &TogetherPanel::startOver);
  t.operation("PlayTogether", &TogetherPanel::PlayTogether);
  t.operation("MakeRoom", &TogetherPanel::MakeRoom);
  t.operation("ChangeName", &TogetherPanel::ChangeName);
  t.operation("ShareRoom", &TogetherPanel::ShareRoom);
  t.operation("LeaveRoom", &TogetherPanel::LeaveRoom);
  t.operation("ClosePanel", &TogetherPanel::ClosePanel);
}

void TogetherPanel::HandOver(Engine& engine, const std::string& code, const std::string& description) {
  // Kept for the scene about to open, which deletes it as it takes it.
  engine.prefs().setString(kHandoverRoomKey, code);
  engine.prefs().setString(kHandoverPuzzleKey, description);
}

void TogetherPanel::onCreate() {
  if (panel) panel->setActive(false);
  PrefsStore& prefs = engine().prefs();
  const std::string code = prefs.getString(kHandoverRoomKey);
  const std::string description = prefs.getString(kHandoverPuzzleKey);
  // The code alone marks a handover; without one the scene runs as the player's own game.
  if (code.empty()) return;
  // Both keys go before the description is checked, so a handover that does not fit is dropped and
  // not met again in the next scene.
  prefs.deleteKey(kHandoverRoomKey);
  prefs.deleteKey(kHandoverPuzzleKey);
  const PuzzleDescription::Reading read = PuzzleDescription::fromLink(description);
  // The puzzle's kind must match the scene's: a description with level 7 is refused where this
  // panel's level is 0, and a picture's description is refused in a level.
  if (!read.puzzle || (read.puzzle->level > 0) != (level > 0)) return;
  // The room's table, not the player's own game of this puzzle: the save is neither restored nor written.
  if (game) game->sharedTable = true;
  // Seed and style must be in place before the cut, so that the pieces here come out like those on
  // the room's table.
  if (generator) {
    generator->forSharedTable = true;
    generator->nextSeed = read.puzzle->seed;
    generator->cutStyle = static_cast<std::int32_t>(read.puzzle->style);
  }
  if (picker && picker->ChooseLink(description)) picker->generateAtStart = true;
  // Only noted here, as there are no pieces yet for the table to apply to; onFrame does the
  // joining.
  joining_ = code;
}

void TogetherPanel::onFrame() {
  // Looked up each frame, since the controller is there before its puzzle is prepared and live.
  PuzzleController* puzzle = game && game->puzzle ? game->puzzle.get() : nullptr;
  // The room's table goes onto the room's puzzle: joined once it is cut.
  if (!joining_.empty() && together && puzzle && puzzle->IsPrepared() && game->isLive()) {
    together->JoinRoom(joining_);
    joining_.clear();
  }
}

void TogetherPanel::onAfterUpdates() {
  // After the room's messages of this frame: the panel shows the room as it is now.
  const bool shared = game && game->sharedTable;
  // Set every frame, even with the panel closed, because these buttons lie outside it: starting
  // over is barred while the table is shared.
  for (const Ref<UIButton>& b : startOver)
    if (b) b->interactable = !shared;
  if (panel && panel->activeInHierarchy()) show();
}

// Returns the text a room is made from, or an empty string with the reason in `why`. The two are
// exclusive: `why` is cleared first, and callers test the text.
std::string TogetherPanel::Description(std::string& why) const {
  why.clear();
  if (level > 0) {
    // The seed below is read from the generator, so a level waits for its puzzle.
    if (!generator || !game || !game->puzzle) {
      why = "The puzzle is not ready yet";
      return {};
    }
    PuzzleDescription d;
    d.level = level;
    d.style = generator->GetCutStyle();
    d.seed = generator->seed();
    return d.text();
  }
  if (!picker) {
    why = "This puzzle cannot be played together";
    return {};
  }
  const std::optional<PuzzleDescription> d = picker->RoomPuzzle();
  if (!d) {
    why = picker->NoRoomReason();
    return {};
  }
  return d->text();
}

void TogetherPanel::PlayTogether() {
  // Drops the refusal of an earlier try, which show() would otherwise put before everything else.
  why_.clear();
  if (panel) panel->setActive(true);
  show();
}

void TogetherPanel::MakeRoom() {
  if (!together || together->GetPhase() != TogetherPlay::Phase::Alone) return;
  // Description also clears why_ when it succeeds, so the panel goes on to show the connection.
  const std::string description = Description(why_);
  if (description.empty()) {
    engine().log().message("Play together: no room for this puzzle: " + why_);
  } else {
    together->CreateRoom(description);
  }
  show();
}

void TogetherPanel::ChangeName() {
  TogetherPlay::NextName(engine().prefs());
  show();
}

void TogetherPanel::ShareRoom() {
  if (!together || together->GetRoom().empty()) return;
  const std::string link = together->GetLink();
  // A room without a link is shared by its code as plain text, and the note for a copy then speaks
  // of the code.
  const Device::Shared done =
      engine().device().share("A Tessarine room", link.empty() ? "Tessarine room " + together->GetRoom() : link);
  // The notes Share gives a puzzle's link, for a few seconds in place of the room's line.
  note_ = done == Device::Shared::Sheet    ? PicturePicker::kSharedNote
          : done == Device::Shared::Copied ? (link.empty() ? kCodeCopiedNote : PicturePicker::kCopiedNote)
                                           : PicturePicker::kNotCopiedNote;
  // Nothing needs to clear the note: show() compares this time on each frame the panel is open.
  noteUntil_ = engine().time().realTime() + kNoteSeconds;
  show();
}

void TogetherPanel::LeaveRoom() {
  if (together) together->Leave();
  show();
}

void TogetherPanel::ClosePanel() {
  // Hides the panel only; the room goes on until LeaveRoom.
  if (panel) panel->setActive(false);
}

void TogetherPanel::show() {
  const TogetherPlay::Phase phase = together ? together->GetPhase() : TogetherPlay::Phase::Alone;
  const bool alone = phase == TogetherPlay::Phase::Alone;
  const bool inRoom = phase == TogetherPlay::Phase::InRoom;
  std::string code, status;
  // The order decides what the player reads: a refused puzzle comes first, then a connection
  // problem, which shows only when no room is being made or played, then the phase itself.
  if (!why_.empty()) {
    code = "No room for this puzzle";
    status = why_;
  } else if (alone && together && !together->GetProblem().empty()) {
    code = "Cannot play together";
    status = together->GetProblem();
  } else if (alone) {
    code = "Play this puzzle with friends";
    status = "They join with the room's code";
  } else if (inRoom) {
    code = "Room " + together->GetRoom();
    const std::string link = together->GetLink();
    const std::size_t players = together->GetPlayers().size();
    status = !link.empty() ? link
                           : "Join from the menu with this code (" + std::to_string(players) +
                                 (players == 1 ? " player)" : " players)");
  } else if (phase == TogetherPlay::Phase::Connecting) {
    code = together->GetRoom().empty() ? "Making a room..." : "Joining room " + together->GetRoom() + "...";
  } else {
    code = "Room " + together->GetRoom();
    status = "Connection lost, trying again...";
  }
  // The note takes the place of the status line only, so the room's code stays readable above it.
  if (!note_.empty() && engine().time().realTime() < noteUntil_) status = note_;
  if (codeLabel) codeLabel->text = code;
  if (statusLabel) statusLabel->text = status;
  if (nameLabel) nameLabel->text = "You: " + TogetherPlay::PlayerName(engine().prefs());
  // Name and room can be chosen only while alone. Leave shows in every other phase, so an attempt
  // to connect can be given up too, while Share waits until the room is reached.
  if (makeButton) makeButton->setActive(alone);
  if (nameButton) nameButton->setActive(alone);
  if (shareButton) shareButton->setActive(inRoom);
  if (leaveButton) leaveButton->setActive(!alone);
}

}  // namespace tess::app
