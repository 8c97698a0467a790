/*
 * Keeps the puzzle in play and a room on a server in step over a socket. onAfterUpdates() drives
 * it: it reads what came in, mends or gives up a lost connection, sends what this player did since
 * the last frame and draws the others' markers. The room numbers its events; handle() applies them
 * in order, and a gap makes it skip events until a fresh table arrives, which applyTable() lays
 * out. This player's moves show at once and are settled later: heldSent and dropsSent remember
 * what the room was told, so that a refusal can be undone.
 */
#include "gameplay/TogetherPlay.h"

#include "core/MathUtil.h"
#include "gameplay/GameController.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "together/Protocol.h"
#include "together/RoomCode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <variant>

namespace tess {

namespace tg = together;

TESS_COMPONENT(TogetherPlay) {
  t.field("game", &TogetherPlay::game);
  t.field("roomLabel", &TogetherPlay::roomLabel);
  t.field("markerLayer", &TogetherPlay::markerLayer);
  t.field("server", &TogetherPlay::server);
  t.field("onJoined", &TogetherPlay::onJoined);
  t.operation("JoinRoom", &TogetherPlay::JoinRoom);
  t.operation("Leave", &TogetherPlay::Leave);
}

namespace {

/// Moves and turns of a held piece go out at most this often: well inside the room's rate cap, and as
/// smooth as the others need to follow a drag.
constexpr float kMoveInterval = 1.0f / 30.0f;
/// What publishing a table may send per second (a pick and a drop per group), inside the room's cap.
constexpr float kPublishRate = 80;
constexpr float kLongestReconnectWait = 5;

tg::PiecePlace toWire(const PuzzleController::SharedPlace& p) {
  return {p.piece, static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.turn), p.home};
}
PuzzleController::SharedPlace fromWire(const tg::PiecePlace& p) {
  return {p.piece, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.turn), p.home};
}
std::vector<PuzzleController::SharedPlace> fromWire(const std::vector<tg::PiecePlace>& list) {
  std::vector<PuzzleController::SharedPlace> out;
  out.reserve(list.size());
  for (const tg::PiecePlace& p : list) out.push_back(fromWire(p));
  return out;
}

const char* const kNames[] = {"Otter", "Finch",   "Lynx", "Heron", "Badger", "Wren",   "Marten", "Puffin",
                              "Hare",  "Kestrel", "Newt", "Robin", "Stoat",  "Plover", "Vole",   "Swift"};

}  // namespace

Rgba TogetherPlay::Colour(std::int32_t _k) {
  static const Rgba kPalette[kColours] = {{0.95f, 0.33f, 0.29f, 1}, {0.23f, 0.59f, 0.95f, 1}, {0.98f, 0.76f, 0.18f, 1},
                                          {0.38f, 0.80f, 0.39f, 1}, {0.78f, 0.42f, 0.92f, 1}, {0.98f, 0.55f, 0.20f, 1},
                                          {0.20f, 0.82f, 0.80f, 1}, {0.96f, 0.45f, 0.70f, 1}};
  return kPalette[static_cast<std::size_t>(std::clamp(_k, 0, kColours - 1))];
}

// A well-formed token is reused, so a reconnect sends the same one; anything else in the
// preference is replaced. The new one is 4 words of 8 hex digits, low digit first: the word 0x2f
// adds "f2000000".
std::string TogetherPlay::PlayerToken(PrefsStore& _prefs) {
  std::string token = _prefs.getString(kTokenKey);
  const bool good = token.size() == 32 && std::all_of(token.begin(), token.end(), [](char c) {
                      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    });
  if (good) return token;
  std::random_device source;
  token.clear();
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = source();
    for (int k = 0; k < 8; ++k) token += kHex[(word >> (4 * k)) & 15u];
  }
  _prefs.setString(kTokenKey, token);
  _prefs.save();
  return token;
}

// An empty or overlong name is replaced by one picked from the token: a token starting "0012" is
// 18, and 18 % 16 gives 2, "Lynx". PlayerToken() has made sure of hex digits, so stoul cannot
// throw.
std::string TogetherPlay::PlayerName(PrefsStore& _prefs) {
  std::string name = _prefs.getString(kNameKey);
  if (!name.empty() && name.size() <= tg::Protocol::kMaxNameChars) return name;
  const std::string token = PlayerToken(_prefs);
  const std::size_t pick = std::stoul(token.substr(0, 4), nullptr, 16) % std::size(kNames);
  name = kNames[pick];
  _prefs.setString(kNameKey, name);
  _prefs.save();
  return name;
}

// Steps through the list and wraps, from "Swift" back to "Otter"; a name that is not in the list
// starts at the front. Just the preference changes here: a room hears the new name with the Hello
// of the next connect().
std::string TogetherPlay::NextName(PrefsStore& _prefs) {
  const std::string now = PlayerName(_prefs);
  const auto at = std::find(std::begin(kNames), std::end(kNames), now);
  const std::size_t next =
      at == std::end(kNames) ? 0 : static_cast<std::size_t>(at - std::begin(kNames) + 1) % std::size(kNames);
  _prefs.setString(kNameKey, kNames[next]);
  _prefs.save();
  return kNames[next];
}

struct TogetherPlay::PendingTable {
  std::size_t pieces = 0;
};

PuzzleController* TogetherPlay::puzzle() const { return game && game->puzzle ? game->puzzle.get() : nullptr; }

// ---- Rooms -----------------------------------------------------------------------------------------

void TogetherPlay::CreateRoom(const std::string& _puzzle) {
  createPuzzle = _puzzle;
  joinCode.clear();
  room.clear();
  connect();
}

// A code that cannot be read changes nothing but the message, so a room already joined goes on.
// Otherwise room is cleared because connect() prefers it to joinCode, and the empty createPuzzle
// later tells applyTable() that this is a join.
void TogetherPlay::JoinRoom(const std::string& _code) {
  const auto code = tg::RoomCode::normalise(_code);
  if (!code) {
    problem = "No room has the code " + _code;
    showRoom();
    return;
  }
  joinCode = *code;
  room.clear();
  puzzleAsked = false;
  createPuzzle.clear();
  connect();
}

// Ends the shared play but keeps the puzzle as it lies: the locks are taken off all pieces, so
// none stays held for a player who is out of reach. It may be called while a message is handled;
// receive() stops once the socket is gone.
void TogetherPlay::Leave() {
  link.socket.reset();
  roomPuzzle = nullptr;
  phase = Phase::Alone;
  room.clear();
  joinCode.clear();
  createPuzzle.clear();
  publishing.clear();
  if (PuzzleController* p = puzzle())
    for (std::size_t i = 0; i < p->pieces.size(); ++i) p->SetHeldElsewhere(static_cast<std::int32_t>(i), false);
  for (Player& pl : players) pl.holding = -1;
  if (game) game->sharedTable = false;
  showRoom();
  drawMarkers();
}

std::string TogetherPlay::GetLink() const { return room.empty() ? std::string() : engine().sockets().joinLink(room); }

// Serves first tries and reconnects alike, so what belongs to one connection starts over: with seq
// at -1 and awaitingTable set, events are ignored until a table comes, and heldSent at -1 means
// the room has been told of no hold. The server is the component's field, else the preference,
// else the sockets' default.
void TogetherPlay::connect() {
  std::string address = server;
  if (address.empty()) address = engine().prefs().getString(kServerKey);
  if (address.empty()) address = engine().sockets().defaultServer();
  link.socket = engine().sockets().connect(address);
  phase = Phase::Connecting;
  problem.clear();
  seq = -1;
  awaitingTable = true;
  heldSent = -1;
  if (game) game->sharedTable = true;
  PrefsStore& prefs = engine().prefs();
  send(tg::Protocol::encode(
      tg::ClientMessage{tg::Hello{tg::Protocol::kVersion, PlayerName(prefs), PlayerToken(prefs)}}));
  // A known room wins over the code typed, so a lost connection leads back to the same room, also
  // for the player who made it and has no joinCode.
  const std::string code = room.empty() ? joinCode : room;
  if (!code.empty()) {
    send(tg::Protocol::encode(tg::ClientMessage{tg::Join{code}}));
  } else if (PuzzleController* p = puzzle()) {
    // Create carries the puzzle and its piece count but no places, so publishAfterTable has the
    // pieces sent once the room's first table is in.
    send(
        tg::Protocol::encode(tg::ClientMessage{tg::Create{createPuzzle, static_cast<std::int32_t>(p->pieces.size())}}));
    publishAfterTable = true;
  }
  showRoom();
}

void TogetherPlay::send(const std::string& text) {
  if (link.socket) link.socket->send(text);
}

// ---- Each frame ------------------------------------------------------------------------------------

void TogetherPlay::onAfterUpdates() {
  if (phase == Phase::Alone) return;
  const float now = engine().time().realTime();
  if (link.socket) {
    receive();
    if (link.socket && link.socket->state() == SocketConnection::State::Closed) {
      problem = link.socket->closeReason();
      link.socket.reset();
      // A room that is gone or full is no use trying again; anything else may be the network.
      const bool hopeless = problem == "no such room" || problem == "room is full" || room.empty();
      // An empty room here means the connection closed before the server named one, so a first try
      // that fails ends in Alone and shows the reason.
      if (hopeless) {
        engine().log().warning("Play together: " + problem);
        phase = Phase::Alone;
        if (game) game->sharedTable = false;
      } else {
        phase = Phase::Lost;
        reconnectAt = now + reconnectWait;
        // Tries are spaced by waits of 0.5, 1, 2, 4 and then 5 seconds; a Welcome sets the wait
        // back to 0.5.
        reconnectWait = std::min(kLongestReconnectWait, reconnectWait * 2);
      }
      for (Player& pl : players) pl.holding = -1;
      showRoom();
    }
  }
  // Another puzzle in play (the player cut a new one) is not the room's: the room is left, and the
  // new puzzle plays alone.
  if (phase != Phase::Alone && roomPuzzle && !pendingTable && puzzle() != roomPuzzle.get()) {
    // While pendingTable is set a new puzzle is expected, as it is the room's own being made, so
    // the test above leaves that case out.
    engine().log().message("Play together: another puzzle was started, the room " + room + " is left");
    Leave();
    return;
  }
  if (phase == Phase::Lost && now >= reconnectAt) connect();
  if (pendingTable) {
    // The room's puzzle is ready once the game controller plays a new one with the room's piece count.
    PuzzleController* p = puzzle();
    // puzzleBefore rules out the old puzzle, which may be live and have the same number of pieces.
    if (p && p != puzzleBefore.get() && game->isLive() && p->IsPrepared() && p->pieces.size() == pendingTable->pieces) {
      // The table as it stands now: events went on while the puzzle was made.
      pendingTable.reset();
      game->sharedTable = true;
      // awaitingTable is still set from connect(), so events are skipped until the answer comes;
      // puzzleAsked is set by now, so that table is applied and not taken for another puzzle to
      // make.
      send(tg::Protocol::encode(tg::ClientMessage{tg::Sync{}}));
    }
  }
  if (phase == Phase::InRoom && !awaitingTable) {
    sendOwnMoves();
    publishTable();
  }
  drawMarkers();
}

void TogetherPlay::receive() {
  for (const std::string& text : link.socket->receive()) {
    handle(text);
    // A handled message may have led to Leave(), and the rest of the batch belongs to the room
    // that was left.
    if (!link.socket) return;
  }
}

TogetherPlay::Player* TogetherPlay::playerNumbered(std::int32_t player) {
  for (Player& p : players)
    if (p.player == player) return &p;
  return nullptr;
}

// Messages outside the room's order come first and return on their own; what is left are numbered
// events, checked against seq. The room sends this player's own actions back too: for those the
// pieces are left alone, since they already moved here, and just the bookkeeping is brought up to
// date.
void TogetherPlay::handle(const std::string& text) {
  tg::Decoded<tg::ServerMessage> decoded = tg::Protocol::decodeServer(text);
  if (!decoded) {
    // If the unread message was a numbered event, the next one shows the gap and a Sync mends it.
    engine().log().warning("Play together: the server sent what this game cannot read (" + decoded.error + ")");
    return;
  }
  tg::ServerMessage& message = *decoded.message;
  PuzzleController* p = puzzle();

  if (auto* created = std::get_if<tg::Created>(&message)) {
    room = created->room;
    return;
  }
  if (auto* welcome = std::get_if<tg::Welcome>(&message)) {
    me = welcome->player;
    room = welcome->room;
    reconnectWait = 0.5f;
    return;
  }
  if (auto* table = std::get_if<tg::Table>(&message)) {
    // A player who joins from elsewhere makes the room's puzzle first; the table waits for it.
    if (makePuzzle && !joinCode.empty() && !puzzleAsked) {
      puzzleAsked = true;
      // Just the count is kept, as the places may be old by the time the puzzle is ready.
      // puzzleBefore is noted before makePuzzle() runs, because that may replace the puzzle at
      // once.
      pendingTable = std::make_shared<PendingTable>(PendingTable{table->pieces.size()});
      puzzleBefore = p;
      makePuzzle(table->puzzle);
      return;
    }
    if (pendingTable) return;
    applyTable(*table);
    return;
  }
  if (std::get_if<tg::Pong>(&message)) return;
  if (auto* refused = std::get_if<tg::Refused>(&message)) {
    // A drop the room did not take undoes the joins it made here, and the room's table lays the pieces
    // where the room has them.
    const auto undone = std::find_if(dropsSent.begin(), dropsSent.end(), [&](const std::vector<std::int32_t>& d) {
      return std::find(d.begin(), d.end(), refused->piece) != d.end();
    });
    if (p && undone != dropsSent.end()) {
      p->SplitShared(*undone);
      // The whole list is dropped, not just this entry: the table asked for next settles the other
      // drops as well.
      dropsSent.clear();
      send(tg::Protocol::encode(tg::ClientMessage{tg::Sync{}}));
      awaitingTable = true;
    }
    // The piece goes back where the table has it: a pick another player made first, or a piece gone home.
    if (p && heldSent >= 0 && std::find(heldGroup.begin(), heldGroup.end(), refused->piece) != heldGroup.end()) {
      if (p->GetCurrentPieceId() >= 0) p->CancelHold();
      // With heldSent at -1 sendOwnMoves() does not follow up with a Drop for a hold the room has
      // refused.
      heldSent = -1;
    }
    return;
  }

  // Events of the room's order.
  const std::int64_t eventSeq = std::visit(
      [](const auto& m) -> std::int64_t {
        if constexpr (requires { m.seq; })
          return m.seq;
        else
          return -1;
      },
      message);
  if (awaitingTable) return;
  // With seq at 41 the next event must be 42; a 44 means that two were missed. Applying it
  // regardless could leave this table unlike the room's, so the whole table is asked for.
  if (eventSeq != seq + 1) {
    send(tg::Protocol::encode(tg::ClientMessage{tg::Sync{}}));
    awaitingTable = true;
    return;
  }
  seq = eventSeq;
  if (!p) return;

  if (auto* joined = std::get_if<tg::Joined>(&message)) {
    Player* pl = playerNumbered(joined->player);
    if (!pl) pl = &players.emplace_back();
    pl->player = joined->player;
    pl->colour = joined->colour;
    pl->name = joined->name;
    pl->online = true;
  } else if (auto* left = std::get_if<tg::Left>(&message)) {
    if (Player* pl = playerNumbered(left->player)) pl->online = false;
  } else if (auto* held = std::get_if<tg::Held>(&message)) {
    if (Player* pl = playerNumbered(held->player)) pl->holding = held->piece;
    if (held->player == me) return;
    if (heldSent >= 0) {
      // Another player's hold on a group that contains the piece picked here means that theirs
      // came first: this one is cancelled, and no Drop is sent for it.
      const std::vector<std::int32_t> theirs = p->GetGroupMembers(held->piece);
      if (std::find(theirs.begin(), theirs.end(), heldSent) != theirs.end()) {
        if (p->GetCurrentPieceId() >= 0) p->CancelHold();
        heldSent = -1;
      }
    }
    p->SetHeldElsewhere(held->piece, true);
  } else if (auto* moved = std::get_if<tg::Moved>(&message)) {
    if (moved->player == me) return;
    p->MoveShared(moved->piece, static_cast<float>(moved->x), static_cast<float>(moved->y),
                  p->GetSharedPlace(moved->piece).turn);
  } else if (auto* turned = std::get_if<tg::Turned>(&message)) {
    if (turned->player == me) return;
    const PuzzleController::SharedPlace at = p->GetSharedPlace(turned->piece);
    p->MoveShared(turned->piece, at.x, at.y, static_cast<float>(turned->turn));
  } else if (auto* dropped = std::get_if<tg::Dropped>(&message)) {
    Player* pl = playerNumbered(dropped->player);
    if (pl) pl->holding = -1;
    // Pieces that went home count for whoever dropped them, this player included: a group of three
    // laid home adds 3.
    const auto homeCount =
        std::count_if(dropped->result.begin(), dropped->result.end(), [](const tg::PiecePlace& r) { return r.home; });
    if (pl) pl->placed += static_cast<std::int32_t>(homeCount);
    if (dropped->player == me) {
      // Taken by the room: its joins stand.
      std::erase_if(dropsSent, [&](const std::vector<std::int32_t>& d) {
        return std::find(d.begin(), d.end(), dropped->piece) != d.end();
      });
      return;
    }
    p->SetHeldElsewhere(dropped->piece, false);
    p->PlaceShared(fromWire(dropped->result));
    if (game) game->PlaySound(homeCount > 0 ? game->soundAssemble : game->soundDrop);
  } else if (auto* hinted = std::get_if<tg::Hinted>(&message)) {
    if (Player* pl = playerNumbered(hinted->player)) pl->placed += static_cast<std::int32_t>(hinted->result.size());
    if (hinted->player == me) return;
    p->PlaceShared(fromWire(hinted->result));
  } else if (auto* released = std::get_if<tg::Released>(&message)) {
    if (Player* pl = playerNumbered(released->player)) pl->holding = -1;
    if (released->player != me) p->SetHeldElsewhere(released->piece, false);
  } else if (auto* w = std::get_if<tg::Won>(&message)) {
    won = true;
    for (const tg::PlacedCount& c : w->counts)
      if (Player* pl = playerNumbered(c.player)) pl->placed = c.pieces;
    showRoom();
  }
}

// Makes the room's table the truth here, for the first table of a connection and after each Sync.
// The order matters: a hold the room does not confirm ends first, then the pieces are laid out,
// then the others' holds lock theirs.
void TogetherPlay::applyTable(const tg::Table& table) {
  // A joining player's first table was laid out on another screen: the view is fitted to take it in.
  const bool firstOfJoin = createPuzzle.empty() && roomPuzzle.get() != puzzle();
  // firstOfJoin has to be worked out before this: on a reconnect or a Sync roomPuzzle already
  // equals the puzzle, and the player's view is left alone.
  roomPuzzle = puzzle();
  seq = table.seq;
  dropsSent.clear();
  awaitingTable = false;
  phase = Phase::InRoom;
  problem.clear();
  players.clear();
  for (const tg::TablePlayer& tp : table.players) players.push_back({tp.player, tp.colour, tp.name, tp.online, -1, 0});
  for (const tg::PlacedCount& c : table.counts)
    if (Player* pl = playerNumbered(c.player)) pl->placed = c.pieces;

  PuzzleController* p = puzzle();
  if (p) {
    const std::int32_t count = static_cast<std::int32_t>(p->pieces.size());
    for (std::int32_t i = 0; i < count; ++i) p->SetHeldElsewhere(i, false);
    // Every moved piece where the room has it, group by group.
    std::map<std::int32_t, std::vector<PuzzleController::SharedPlace>> groups;
    for (std::size_t i = 0; i < table.pieces.size() && i < p->pieces.size(); ++i) {
      const tg::TablePiece& tp = table.pieces[i];
      if (!tp.moved) continue;
      groups[tp.group].push_back({static_cast<std::int32_t>(i), static_cast<float>(tp.x), static_cast<float>(tp.y),
                                  static_cast<float>(tp.turn), tp.home});
    }
    bool mineHeld = false;
    for (const tg::TableHold& h : table.holds) {
      if (Player* pl = playerNumbered(h.player)) pl->holding = h.piece;
      // After a reconnect heldSent is -1, so a drag still going on counts as not confirmed and is
      // cancelled below.
      if (h.player == me) mineHeld = mineHeld || h.piece == heldSent;
    }
    if (!mineHeld && p->GetCurrentPieceId() >= 0) p->CancelHold();
    if (!mineHeld) heldSent = -1;
    for (auto& [group, places] : groups) p->PlaceShared(places);
    for (const tg::TableHold& h : table.holds) {
      if (h.player != me) {
        p->SetHeldElsewhere(h.piece, true);
      } else if (h.piece != heldSent) {
        // The room still has this player holding a piece the game has let go (the connection dropped
        // mid-drag): it is let go where it lies.
        const PuzzleController::SharedPlace at = p->GetSharedPlace(h.piece);
        send(tg::Protocol::encode(tg::ClientMessage{tg::Drop{h.piece, at.x, at.y, at.turn, {}}}));
      }
    }
  }
  // Hints used before this table are taken as known, so sendOwnMoves() does not report them as
  // new.
  hintsSeen = game ? game->GetHintsUsed() : 0;
  if (firstOfJoin && p && game) game->FitToScreen();
  if (publishAfterTable) {
    publishAfterTable = false;
    queuePublish();
  }
  showRoom();
  // Comes last, when the state is complete, as a listener may call back into this object. It runs
  // for each applied table, after a Sync too, so a listener must cope with repeats.
  onJoined.invoke();
}

// ---- This player's moves ---------------------------------------------------------------------------

std::vector<PuzzleController::SharedPlace> TogetherPlay::resultOf(std::int32_t piece, bool wentHome) const {
  // A drop that went home reports the group as it was at the pick. Any other drop reports the
  // group as it is now, with what it joined: two pieces joined to three list all five. The caller
  // has made sure there is a puzzle.
  PuzzleController* p = puzzle();
  std::vector<PuzzleController::SharedPlace> out;
  const std::vector<std::int32_t> ids = wentHome ? heldGroup : p->GetGroupMembers(piece);
  for (const std::int32_t id : ids) {
    PuzzleController::SharedPlace place = p->GetSharedPlace(id);
    if (wentHome) place.home = true;
    out.push_back(place);
  }
  return out;
}

// Finds this player's moves by comparing the game's state with what was last sent. The drop test
// comes before the pick test, so changing from piece 4 to piece 9 within a frame sends Drop 4 and
// then Pick 9.
void TogetherPlay::sendOwnMoves() {
  PuzzleController* p = puzzle();
  if (!p) return;
  const std::int32_t held = p->GetCurrentPieceId();
  if (heldSent >= 0 && held != heldSent) {
    const PuzzleController::SharedPlace at = p->GetSharedPlace(heldSent);
    std::vector<tg::PiecePlace> result;
    std::vector<std::int32_t>& sent = dropsSent.emplace_back();
    for (const auto& r : resultOf(heldSent, at.home)) {
      result.push_back(toWire(r));
      sent.push_back(r.piece);
    }
    send(tg::Protocol::encode(tg::ClientMessage{tg::Drop{heldSent, at.x, at.y, at.turn, std::move(result)}}));
    heldSent = -1;
  }
  const float now = engine().time().realTime();
  if (held >= 0 && heldSent < 0) {
    const PuzzleController::SharedPlace at = p->GetSharedPlace(held);
    send(tg::Protocol::encode(tg::ClientMessage{tg::Pick{held, at.x, at.y, at.turn}}));
    heldSent = held;
    heldGroup = p->GetGroupMembers(held);
    lastSent = at;
    lastMoveAt = now;
  } else if (held >= 0 && now - lastMoveAt >= kMoveInterval) {
    const PuzzleController::SharedPlace at = p->GetSharedPlace(held);
    if (std::fabs(at.x - lastSent.x) > 1e-3f || std::fabs(at.y - lastSent.y) > 1e-3f) {
      send(tg::Protocol::encode(tg::ClientMessage{tg::Move{held, at.x, at.y}}));
      lastMoveAt = now;
    }
    if (std::fabs(deltaAngle(lastSent.turn, at.turn)) > 0.5f) {
      send(tg::Protocol::encode(tg::ClientMessage{tg::Turn{held, at.turn}}));
      lastMoveAt = now;
    }
    lastSent = at;
  }
  // A hint is noticed by a change in the count of hints used. Its place is marked home whatever
  // GetSharedPlace() says, so the room takes the piece as placed.
  if (game && game->GetHintsUsed() != hintsSeen) {
    hintsSeen = game->GetHintsUsed();
    const std::int32_t piece = game->GetLastHintPiece();
    PuzzleController::SharedPlace place = p->GetSharedPlace(piece);
    place.home = true;
    send(tg::Protocol::encode(tg::ClientMessage{tg::Hint{piece, {toWire(place)}}}));
  }
}

// Builds the list publishTable() works off, with each group in it once: `done` marks all members
// when the first of them is met.
void TogetherPlay::queuePublish() {
  PuzzleController* p = puzzle();
  publishing.clear();
  if (!p) return;
  std::vector<char> done(p->pieces.size(), 0);
  for (std::size_t i = 0; i < p->pieces.size(); ++i) {
    if (done[i]) continue;
    std::vector<PuzzleController::SharedPlace> group;
    for (const std::int32_t id : p->GetGroupMembers(static_cast<std::int32_t>(i))) {
      done[static_cast<std::size_t>(id)] = 1;
      group.push_back(p->GetSharedPlace(id));
    }
    publishing.push_back(std::move(group));
  }
  std::reverse(publishing.begin(), publishing.end());  // sent from the back, so the first piece goes first
  // 2 * 80 / 10 gives 16 messages, enough for 8 groups at once; the rest follow at the steady
  // rate.
  publishBudget = 2 * kPublishRate / 10;
}

void TogetherPlay::publishTable() {
  PuzzleController* p = puzzle();
  if (publishing.empty() || !p) return;
  // The budget grows with time: 80 a second at 60 frames is about 1.3 a frame, so some 40 groups
  // go out per second. The cap of 160 keeps a long frame from releasing more than 80 groups at
  // once.
  publishBudget = std::min(2 * kPublishRate, publishBudget + kPublishRate * engine().time().unscaledFrameTime());
  while (!publishing.empty() && publishBudget >= 2) {
    std::vector<PuzzleController::SharedPlace> group = std::move(publishing.back());
    publishing.pop_back();
    if (group.empty() || p->IsHeldElsewhere(group.front().piece) || group.front().piece == p->GetCurrentPieceId())
      continue;  // someone has it already: the room knows where it is
    // Where it lies now (a remote drop may have moved it since the queue was made).
    for (auto& g : group) g = p->GetSharedPlace(g.piece);
    const PuzzleController::SharedPlace first = group.front();
    std::vector<tg::PiecePlace> result;
    for (const auto& g : group) result.push_back(toWire(g));
    // Each group goes out as a pick and a drop of its first piece, with all members in the result.
    // These drops stay out of dropsSent: they made no joins here that a refusal would have to
    // undo.
    send(tg::Protocol::encode(tg::ClientMessage{tg::Pick{first.piece, first.x, first.y, first.turn}}));
    send(tg::Protocol::encode(
        tg::ClientMessage{tg::Drop{first.piece, first.x, first.y, first.turn, std::move(result)}}));
    publishBudget -= 2;
  }
}

// ---- What the player sees --------------------------------------------------------------------------

std::string TogetherPlay::PlacedLine() const {
  std::vector<Player> sorted = players;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Player& a, const Player& b) { return a.placed > b.placed; });
  std::string line;
  for (const Player& pl : sorted) {
    if (!line.empty()) line += "  ";
    line += pl.name + " " + std::to_string(pl.placed);
  }
  return line;
}

void TogetherPlay::showRoom() {
  if (!roomLabel) return;
  std::string text;
  switch (phase) {
    case Phase::Alone:
      text = problem.empty() ? std::string() : "Cannot play together: " + problem;
      break;
    case Phase::Connecting:
      text = room.empty() && joinCode.empty() ? "Making a room..."
                                              : "Joining room " + (room.empty() ? joinCode : room) + "...";
      break;
    case Phase::InRoom: {
      text = "Room " + room;
      const std::string address = GetLink();
      if (!address.empty()) text += "  " + address;
      if (won) text = "Placed: " + PlacedLine();
      break;
    }
    case Phase::Lost:
      text = "Connection lost, trying again... (" + problem + ")";
      break;
  }
  roomLabel->text = text;
  roomLabel->node().setActive(!text.empty());
}

// Shows a dot and a name over pieces held by other players. There is one marker per colour, made
// when first needed and then reused. With nothing to draw `shown` stays all zero, so the loop at
// the end hides them all, which Leave() relies on.
void TogetherPlay::drawMarkers() {
  PuzzleController* p = puzzle();
  Camera* camera = game && game->gameCamera ? game->gameCamera.get() : scene().mainCamera();
  const Screen& screen = engine().screen();
  const bool drawing = p && camera && phase != Phase::Alone && screen.width > 0 && screen.height > 0;
  std::vector<char> shown(kColours, 0);
  if (drawing) {
    if (!markerRoot) {
      markerRoot = markerLayer ? markerLayer.get() : &scene().createNode("Together Markers");
      if (!markerRoot->getComponent<UIRect>()) markerRoot->addComponent<UIRect>();
    }
    if (markers.size() != kColours) markers.assign(kColours, {});
    for (const Player& pl : players) {
      if (pl.player == me || pl.holding < 0 || static_cast<std::size_t>(pl.holding) >= p->pieces.size()) continue;
      const std::size_t k = static_cast<std::size_t>(std::clamp(pl.colour, 0, kColours - 1));
      Ref<SceneNode>& marker = markers[k];
      if (!marker) {
        SceneNode& m = scene().createNode("Marker " + std::to_string(k), markerRoot.get());
        m.addComponent<UIRect>();
        UIImage& dot = m.addComponent<UIImage>();
        // The dot must not swallow presses meant for the table below it.
        dot.raycastTarget = false;
        dot.color = Colour(pl.colour);
        SceneNode& label = scene().createNode("Marker Name", &m);
        UIRect& r = label.addComponent<UIRect>();
        // The name just above the dot, centred on it.
        r.anchorMin = {0.5f, 1};
        r.anchorMax = {0.5f, 1};
        r.offsetMin = {-80, 2};
        r.offsetMax = {80, 24};
        UIText& t = label.addComponent<UIText>();
        t.fontSize = 16;
        t.alignment = TextAlignment::Center;
        t.color = Colour(pl.colour);
        marker = &m;
      }
      const Vec3 at = camera->worldToScreenPoint(p->pieces[static_cast<std::size_t>(pl.holding)].worldBounds().center);
      marker->getComponent<UIRect>()->placeCentered(
          {at.x / static_cast<float>(screen.width), at.y / static_cast<float>(screen.height)}, {14, 14});
      if (SceneNode* label = marker->childCount() > 0 ? marker->child(0) : nullptr)
        if (UIText* t = label->getComponent<UIText>()) t->text = pl.name;
      marker->setActive(true);
      shown[k] = 1;
    }
  }
  for (std::size_t k = 0; k < markers.size(); ++k)
    if (markers[k] && !shown[k]) markers[k]->setActive(false);
}

// Just the socket is dropped: Leave() would also touch the puzzle, the label and the markers,
// which may be going away in the same teardown.
void TogetherPlay::onDestroy() { link.socket.reset(); }

}  // namespace tess
