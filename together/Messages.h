#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tess::together {

/// Where one piece lies after a drop or a hint, as the dropping player's game decided it: its place on
/// the table (world units), its turn (degrees) and whether it is home.
struct PiecePlace {
  std::int32_t piece = 0;
  double x = 0, y = 0, turn = 0;
  bool home = false;
};

// What a player's game asks of the room.

/// The first message of a connection: the protocol version, the player's name (1 to 24 characters) and
/// the player's token (32 lowercase hex digits, made once and kept, so that a rejoin is the same player).
struct Hello {
  std::int32_t v = 1;
  std::string name, token;
};
/// Makes a room for a puzzle (the puzzle's description as a share link carries it) of `pieces` pieces,
/// and joins it.
struct Create {
  std::string puzzle;
  std::int32_t pieces = 0;
};
struct Join {
  std::string room;
};
/// Picks up a piece, or the group it is in, at the place and turn the picking player sees it (the room
/// takes them only for a piece it has not seen moved yet, which lies where the puzzle's scatter put it).
struct Pick {
  std::int32_t piece = 0;
  double x = 0, y = 0, turn = 0;
};
/// The held piece `piece` (of the group held) is now at x, y.
struct Move {
  std::int32_t piece = 0;
  double x = 0, y = 0;
};
struct Turn {
  std::int32_t piece = 0;
  double turn = 0;
};
/// Lets the held group go: x, y, turn of `piece`, and every piece of the resulting group (the held
/// group and what it joined, or the pieces that went home).
struct Drop {
  std::int32_t piece = 0;
  double x = 0, y = 0, turn = 0;
  std::vector<PiecePlace> result;
};
/// A hint sent a loose piece (with its group) home: the pieces it moved.
struct Hint {
  std::int32_t piece = 0;
  std::vector<PiecePlace> result;
};
/// Asks for the whole table again (a game that saw a gap in the events).
struct Sync {};
struct Ping {};

using ClientMessage = std::variant<Hello, Create, Join, Pick, Move, Turn, Drop, Hint, Sync, Ping>;

// What the room tells a player's game.

struct Created {
  std::string room;
};
/// The player's number in the room (kept on a rejoin by token) and colour (0 to 7).
struct Welcome {
  std::int32_t player = 0, colour = 0;
  std::string room;
};
struct TablePlayer {
  std::int32_t player = 0, colour = 0;
  std::string name;
  bool online = false;
};
/// One piece of the table. A piece nobody has moved yet lies where the puzzle's own scatter put it
/// (`moved` false, the rest unset); `group` is the smallest piece number of its group (its own when alone).
struct TablePiece {
  bool moved = false;
  double x = 0, y = 0, turn = 0;
  std::int32_t group = 0;
  bool home = false;
};
struct TableHold {
  std::int32_t piece = 0, player = 0;
};
struct PlacedCount {
  std::int32_t player = 0, pieces = 0;
};
/// The whole table after event `seq`: the next event has seq + 1.
struct Table {
  std::int64_t seq = 0;
  std::string puzzle;
  std::vector<TablePlayer> players;
  std::vector<TablePiece> pieces;  ///< one per piece of the puzzle, by piece number
  std::vector<TableHold> holds;
  std::vector<PlacedCount> counts;  ///< how many pieces each player sent home
};
struct Joined {
  std::int64_t seq = 0;
  std::int32_t player = 0, colour = 0;
  std::string name;
};
struct Left {
  std::int64_t seq = 0;
  std::int32_t player = 0;
};
struct Held {
  std::int64_t seq = 0;
  std::int32_t piece = 0, player = 0;
};
/// To the asking player only, outside the room's order: that pick, move, turn, drop or hint was not taken
/// (the piece is held by another, home, or not held by this player).
struct Refused {
  std::int32_t piece = 0;
};
struct Moved {
  std::int64_t seq = 0;
  std::int32_t piece = 0, player = 0;
  double x = 0, y = 0;
};
struct Turned {
  std::int64_t seq = 0;
  std::int32_t piece = 0, player = 0;
  double turn = 0;
};
/// A drop as the room took it: `result` may hold fewer pieces than the player sent (a group another
/// player held in the meantime is left out).
struct Dropped {
  std::int64_t seq = 0;
  std::int32_t piece = 0, player = 0;
  double x = 0, y = 0, turn = 0;
  std::vector<PiecePlace> result;
};
struct Hinted {
  std::int64_t seq = 0;
  std::int32_t piece = 0, player = 0;
  std::vector<PiecePlace> result;
};
/// A player who dropped out let go of `piece` (and its group) where the room last had it.
struct Released {
  std::int64_t seq = 0;
  std::int32_t piece = 0, player = 0;
};
struct Won {
  std::int64_t seq = 0;
  std::vector<PlacedCount> counts;
};
struct Pong {};

using ServerMessage = std::variant<Created, Welcome, Table, Joined, Left, Held, Refused, Moved, Turned, Dropped, Hinted,
                                   Released, Won, Pong>;

}  // namespace tess::together
