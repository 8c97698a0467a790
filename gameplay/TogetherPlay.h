#pragma once

#include "core/Rgba.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/SocketService.h"
#include "platform/UIEvent.h"
#include "puzzle/PuzzleController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

namespace together {
struct Table;
}

class GameController;
class PrefsStore;
class SceneNode;
class UIText;

/// Plays the puzzle of the game controller on a table shared with other players, through a room server:
/// makes a room for it (`CreateRoom`) or joins one (`JoinRoom`), sends what this player does (pick up,
/// move, turn, drop, hint) and plays what the others do through the puzzle controller's own operations.
/// This player's held piece moves at once, as alone; the room decides who holds what, and a piece it gave
/// another player first goes back. Each other player's held piece carries a marker in that player's
/// colour with their name. A lost connection comes back to the same room by itself.
///
/// Without a room nothing here runs, and the game plays alone as ever.
class TogetherPlay : public Component {
 public:
  Ref<GameController> game;    ///< required: its puzzle is the one shared
  Ref<UIText> roomLabel;       ///< the room's code and link, the connection's state, at the win who placed how many
  Ref<SceneNode> markerLayer;  ///< a full-screen UI node the markers are made under; unset: one of its own
  /// The server (ws://HOST:PORT/together); empty: the "TogetherServer" setting, else the one the host knows.
  std::string server;
  /// Called once this player is in a room and has its table.
  UIEvent onJoined;
  /// Makes the puzzle a room plays (its description, as `CreateRoom` was given it) for a player who joins
  /// from another puzzle, or none: the game controller's next puzzle then takes the room's table. Unset,
  /// a joining player's puzzle must be the room's already.
  std::function<void(const std::string&)> makePuzzle;

  TogetherPlay() = default;
  TogetherPlay(const TogetherPlay&) = default;

  static constexpr const char* kNameKey = "TogetherName";
  static constexpr const char* kTokenKey = "TogetherToken";
  static constexpr const char* kServerKey = "TogetherServer";
  static constexpr int kColours = 8;
  /// The marker colour of colour number `k` (0 to 7).
  static Rgba Colour(std::int32_t _k);
  /// The player's name: the one kept, or a new one made and kept.
  static std::string PlayerName(PrefsStore& _prefs);
  /// Another name for the player, the next of the list after the one kept, and keeps it: rooms joined
  /// from then on show it.
  static std::string NextName(PrefsStore& _prefs);
  /// The player's secret token (32 hex digits), made once from the system's random source and kept.
  static std::string PlayerToken(PrefsStore& _prefs);

  /// Makes a room for the puzzle in play, described by `_puzzle` (as others' games make it from), and
  /// publishes where every piece lies now. Its code shows on `roomLabel`.
  void CreateRoom(const std::string& _puzzle);
  /// Joins the room `_code` (as typed: case and dashes do not matter).
  void JoinRoom(const std::string& _code);
  /// Leaves the room: the puzzle goes on alone from where the table stood.
  void Leave();

  enum class Phase { Alone, Connecting, InRoom, Lost };
  Phase GetPhase() const { return phase; }
  const std::string& GetRoom() const { return room; }
  /// The link another player opens to come to this room; empty where the host has no page.
  std::string GetLink() const;
  std::int32_t GetPlayer() const { return me; }
  /// What the room said last went wrong, or why the connection closed.
  const std::string& GetProblem() const { return problem; }
  struct Player {
    std::int32_t player = 0, colour = 0;
    std::string name;
    bool online = false;
    std::int32_t holding = -1;  ///< a piece of the group the player holds, −1: none
    std::int32_t placed = 0;    ///< pieces sent home
  };
  const std::vector<Player>& GetPlayers() const { return players; }
  /// Whether every piece is home by the room's word, with who placed how many.
  bool IsWon() const { return won; }
  /// The line the finished puzzle shows: each player's name and how many pieces they placed.
  std::string PlacedLine() const;

  void onAfterUpdates() override;
  void onDestroy() override;

 private:
  void connect();
  void send(const std::string& text);
  void receive();
  void handle(const std::string& text);
  /// Sends what this player did since the last frame.
  void sendOwnMoves();
  /// Once in a new room: every piece's place, as picks and drops, a few a frame.
  void publishTable();
  void queuePublish();
  void applyTable(const together::Table& table);
  std::vector<PuzzleController::SharedPlace> resultOf(std::int32_t piece, bool wentHome) const;
  Player* playerNumbered(std::int32_t player);
  void showRoom();
  void drawMarkers();
  PuzzleController* puzzle() const;

  Phase phase = Phase::Alone;
  std::string room, joinCode, createPuzzle, problem;
  std::int32_t me = -1;
  std::int64_t seq = -1;
  bool awaitingTable = false;
  bool won = false;
  std::vector<Player> players;

  // This player's hold as last sent.
  std::int32_t heldSent = -1;
  std::vector<std::int32_t> heldGroup;  ///< its group's pieces at the pick-up
  /// This player's drops the room has not taken yet: the pieces of each resulting group.
  std::vector<std::vector<std::int32_t>> dropsSent;
  PuzzleController::SharedPlace lastSent;
  float lastMoveAt = -1;
  std::int32_t hintsSeen = 0;
  bool publishAfterTable = false;
  float publishBudget = 0;  ///< messages the publication may still send, refilled with time

  /// A joining player's table, until the room's puzzle is made.
  struct PendingTable;
  std::shared_ptr<PendingTable> pendingTable;
  bool puzzleAsked = false;
  Ref<PuzzleController> puzzleBefore;
  Ref<PuzzleController> roomPuzzle;                                    ///< the puzzle the room's table lies on
  std::vector<std::vector<PuzzleController::SharedPlace>> publishing;  ///< groups still to publish
  float reconnectAt = -1;
  float reconnectWait = 0.5f;

  Ref<SceneNode> markerRoot;
  std::vector<Ref<SceneNode>> markers;  ///< one per colour

  struct Link {
    std::unique_ptr<SocketConnection> socket;
    Link() = default;
    Link(const Link&) {}  // a copied table plays alone
    Link& operator=(const Link&) = delete;
  };
  Link link;
};

}  // namespace tess
