#pragma once

#include "together/Messages.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tess::server {

using namespace tess::together;

struct RoomPlayer {
  std::int32_t colour = 0;
  std::string name;
  std::string tokenHash;  ///< the player's token hashed: the token itself is never kept
  bool online = false;
  std::int32_t placed = 0;  ///< pieces this player sent home
};

/// What one request did to a room: the events to send to every player (their seq given), and what to
/// tell the asking player alone.
struct RoomOutcome {
  std::vector<ServerMessage> events;
  std::optional<std::int32_t> refused;  ///< send `refused piece=..`
  std::string close;                    ///< close the asking connection with this reason
  std::uint16_t closeCode = 1008;
  std::int32_t player = 0;  ///< the joining player's number
};

/// One room's table and its rules: who holds what and the order of events. The room trusts the dropping
/// player's game with the puzzle's own rules (where pieces end up, what joined, what went home) and checks
/// ids, holds and order. Each request records the fields it changed, so that a store keeps only those.
class Room {
 public:
  static constexpr std::int32_t kMaxOnline = 8;
  static constexpr std::size_t kMaxPlayerRecords = 64;

  std::string code, puzzle;
  std::int64_t seq = 0;
  std::vector<TablePiece> pieces;
  std::map<std::int32_t, RoomPlayer> players;
  std::map<std::int32_t, std::int32_t> holds;  ///< group (its smallest piece) → player
  /// An online player → the server process (as a shared store names it) whose connection they are on.
  std::map<std::int32_t, std::string> via;
  bool won = false;
  std::set<std::string> dirty;  ///< names of the fields changed since the store last took them

  static Room make(std::string code, std::string puzzle, std::int32_t pieceCount);

  RoomOutcome join(const std::string& tokenHash, const std::string& name);
  RoomOutcome leave(std::int32_t player);
  /// The player is on a connection of that server process.
  void connectVia(std::int32_t player, const std::string& process);
  /// A dropped-out player lets go of what they held, where the room last had it.
  RoomOutcome release(std::int32_t player);
  RoomOutcome pick(std::int32_t player, const Pick& m);
  RoomOutcome move(std::int32_t player, const Move& m);
  RoomOutcome turn(std::int32_t player, const Turn& m);
  RoomOutcome drop(std::int32_t player, const Drop& m);
  RoomOutcome hint(std::int32_t player, const Hint& m);

  Table table() const;
  std::int32_t groupOf(std::int32_t piece) const;
  std::optional<std::int32_t> heldBy(std::int32_t player) const;
  std::int32_t onlineCount() const;

  /// Takes the fields `from` (the same room further on) changed, as its `dirty` names them.
  void takeChanges(const Room& from);
  /// The room as a store keeps it: one text per field ("s" seq, "k:7" piece 7, "u:2" player 2, ...).
  std::map<std::string, std::string> fields() const;
  /// The text of one field, empty when the field is gone.
  std::string field(const std::string& name) const;
  static std::optional<Room> fromFields(const std::string& code, const std::map<std::string, std::string>& fields);

 private:
  std::int64_t next() {
    dirty.insert("s");
    return ++seq;
  }
  bool holding(std::int32_t player, std::int32_t group) const;
  /// Not won, not home, and held by nobody else.
  bool takable(std::int32_t player, std::int32_t piece) const;
  void setHold(std::int32_t group, std::optional<std::int32_t> player);
  void apply(std::int32_t player, const std::vector<PiecePlace>& result, RoomOutcome& out);
  /// The entries of a drop or a hint the room can take: its own group whole, groups of others left out.
  std::optional<std::vector<PiecePlace>> accepted(std::int32_t player, std::int32_t piece,
                                                  const std::vector<PiecePlace>& result, RoomOutcome& out) const;
};

}  // namespace tess::server
