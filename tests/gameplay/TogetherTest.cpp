// Two and three games on one table through a real room server on this machine: the server is started
// from the test, each game is a headless host of its own, and they are stepped in turn.

#include "LevelFixture.h"
#include "common/RoomServer.h"
#include "gameplay/TogetherPlay.h"
#include "platform/SocketService.h"
#include "together/Protocol.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tess::test {
namespace {

/// One player's game: a level of 3 × 2 pieces, played through the table shared with the others.
struct Player {
  HeadlessHost host;
  LevelSetup setup;
  explicit Player(const std::string& server, const std::string& name, const std::string& token = {}) {
    setup.cols = 3;
    setup.rows = 2;
    setup.audio = false;
    setup.tweak = [server](Scene& s, GameController& game, PuzzleController&) {
      game.hintLimit = 3;
      TogetherPlay& together = s.createNode("Together").addComponent<TogetherPlay>();
      together.game = &game;
      together.server = server;
    };
    host.setScreenSize(800, 600);
    host.engine().makeCurrent();
    host.engine().prefs().setString(TogetherPlay::kNameKey, name);
    if (!token.empty()) host.engine().prefs().setString(TogetherPlay::kTokenKey, token);
    host.engine().registerScene("Level", [this](Scene& s) { buildLevel(s, setup); });
    host.engine().loadSceneNow("Level");
    host.step(20);
  }
  TogetherPlay& together() { return *host.scene().findComponent<TogetherPlay>(); }
  PuzzleController& puzzle() { return *host.scene().findComponent<PuzzleController>(); }
  GameController& game() { return *host.scene().findComponent<GameController>(); }
  Camera& camera() { return *host.scene().findComponent<Camera>(); }
  Vec2 toScreen(Vec3 world) {
    const Vec3 s = camera().worldToScreenPoint(world);
    return {s.x, s.y};
  }
  Vec3 centre(int id) { return puzzle().pieces[static_cast<std::size_t>(id)].worldBounds().center; }
  Vec3 home(int id) {
    const PuzzlePiece& p = puzzle().pieces[static_cast<std::size_t>(id)];
    const Vec3 offset = centre(id) - p.transform->position();
    return puzzle().node().transformPoint(p.startPosition) + offset;
  }
  Vec3 pointerFor(Vec3 world) { return world - Vec3{0, puzzle().maxPieceSize.y * puzzle().mobileDragOffsetY, 0}; }
  void grab(int id) { host.touchDown(0, toScreen(centre(id))); }
  void slideTo(Vec3 world) { host.touchMove(0, toScreen(pointerFor(world))); }
  void lift() { host.touchUp(0); }
  bool holds(int id) { return puzzle().GetCurrentPieceId() == id; }
  bool loose(int id) {
    const auto& m = puzzle().movedPieces;
    return std::find(m.begin(), m.end(), id) != m.end();
  }
};

class TogetherTest : public testing::Test {
 protected:
  RoomServer server{TESSARINE_SERVER_BIN};
  std::vector<Player*> players;

  void SetUp() override { ASSERT_FALSE(server.address().empty()) << "the room server did not start"; }

  /// Players whose connection ended while the test stepped them (a room closes a connection that breaks
  /// its rules; the game then comes back by itself).
  std::vector<std::string> dropped;

  /// Steps every player one frame, then gives the network a moment.
  void stepAll(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (Player* p : players) {
        const bool wasIn = inRoom(*p);
        p->host.step();
        if (wasIn && !inRoom(*p)) dropped.push_back(p->together().GetProblem());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  template <class F>
  bool until(F condition, int frames = 1500) {
    for (int i = 0; i < frames; ++i) {
      if (condition()) return true;
      stepAll();
    }
    return condition();
  }
  static bool inRoom(Player& p) { return p.together().GetPhase() == TogetherPlay::Phase::InRoom; }
};

TEST_F(TogetherTest, ThreePlayersSolveOnePuzzleWithContestedHoldsADropOutAndARejoin) {
  Player anna(server.address(), "Anna"), ben(server.address(), "Ben");
  auto cleo = std::make_unique<Player>(server.address(), "Cleo");
  players = {&anna, &ben, cleo.get()};

  anna.host.engine().makeCurrent();
  anna.together().CreateRoom("test-3x2");
  ASSERT_TRUE(until([&] { return inRoom(anna) && !anna.together().GetRoom().empty(); }));
  const std::string code = anna.together().GetRoom();
  ben.together().JoinRoom(code);
  cleo->together().JoinRoom(code);
  ASSERT_TRUE(until([&] { return inRoom(ben) && inRoom(*cleo) && anna.together().GetPlayers().size() == 3; }));
  stepAll(60);  // the maker's table is published

  // Every game shows every piece where the maker's lies.
  for (Player* p : {&ben, cleo.get()})
    for (int id = 0; id < 6; ++id) {
      const auto a = anna.puzzle().GetSharedPlace(id), b = p->puzzle().GetSharedPlace(id);
      EXPECT_NEAR(a.x, b.x, 1e-3) << "piece " << id;
      EXPECT_NEAR(a.y, b.y, 1e-3) << "piece " << id;
    }

  // Anna and Ben reach for piece 0 in the same frame: the room gives it to one, the other lets go.
  anna.grab(0);
  ben.grab(0);
  stepAll(1);
  ASSERT_TRUE(anna.holds(0) && ben.holds(0)) << "each game takes the piece at once, as alone";
  ASSERT_TRUE(until([&] { return anna.holds(0) != ben.holds(0); }));
  Player& winner = anna.holds(0) ? anna : ben;
  Player& loser = anna.holds(0) ? ben : anna;
  ASSERT_TRUE(until([&] { return loser.puzzle().IsHeldElsewhere(0); }));
  // The loser's finger is still down on it and cannot take it.
  stepAll(5);
  EXPECT_FALSE(loser.holds(0));
  EXPECT_TRUE(winner.holds(0));
  EXPECT_TRUE(dropped.empty()) << "the loser's game let go by itself, and the room had nothing to refuse: "
                               << (dropped.empty() ? "" : dropped.front());

  // The winner's drag shows live on the others' tables, and the drop sends the piece home for everyone.
  const Vec3 target = winner.home(0) + Vec3{0.6f, 0.0f, 0};
  winner.slideTo(target);
  ASSERT_TRUE(until([&] { return std::abs(cleo->centre(0).x - target.x) < 0.05f; }));
  winner.slideTo(winner.home(0));
  stepAll(2);
  winner.lift();
  loser.lift();
  ASSERT_TRUE(until([&] { return !anna.loose(0) && !ben.loose(0) && !cleo->loose(0); }));
  EXPECT_FALSE(loser.puzzle().IsHeldElsewhere(0));

  // Cleo picks piece 1 up and drops out mid-drag: the others see the hold, then its release.
  const std::string cleoToken = cleo->host.engine().prefs().getString(TogetherPlay::kTokenKey);
  cleo->grab(1);
  ASSERT_TRUE(until([&] { return anna.puzzle().IsHeldElsewhere(1) && ben.puzzle().IsHeldElsewhere(1); }));
  players = {&anna, &ben};
  cleo.reset();
  ASSERT_TRUE(until([&] { return !anna.puzzle().IsHeldElsewhere(1) && !ben.puzzle().IsHeldElsewhere(1); }));

  // Ben takes the released piece home.
  ben.grab(1);
  stepAll(2);
  ben.slideTo(ben.home(1));
  stepAll(3);
  ben.lift();
  ASSERT_TRUE(until([&] { return !anna.loose(1) && !ben.loose(1); }));

  // Cleo comes back with her token: the same player, the current table.
  Player back(server.address(), "Cleo", cleoToken);
  players = {&anna, &ben, &back};
  back.together().JoinRoom(code);
  ASSERT_TRUE(until([&] { return inRoom(back); }));
  stepAll(20);
  EXPECT_EQ(anna.together().GetPlayers().size(), 3u) << "a rejoin is the same player, not a fourth";
  EXPECT_FALSE(back.loose(0));
  EXPECT_FALSE(back.loose(1));

  // The rest go home: drags by Anna and Cleo, a hint by Ben; everyone sees the win and who placed how many.
  for (int id = 2; id < 5; ++id) {
    Player& p = id % 2 == 0 ? anna : back;
    p.grab(id);
    stepAll(2);
    p.slideTo(p.home(id));
    stepAll(3);
    p.lift();
    ASSERT_TRUE(until([&] { return !anna.loose(id) && !ben.loose(id) && !back.loose(id); })) << "piece " << id;
  }
  EXPECT_TRUE(dropped.empty()) << dropped.front();
  ben.host.engine().makeCurrent();
  ben.game().UseHint();
  ASSERT_TRUE(until(
      [&] { return anna.game().IsGameFinished() && ben.game().IsGameFinished() && back.game().IsGameFinished(); }));
  ASSERT_TRUE(until([&] { return anna.together().IsWon() && back.together().IsWon(); }));
  // Piece 0 went to whoever won it, 2 and 4 to Anna, 1 and the hinted 5 to Ben, 3 to Cleo.
  const bool annaWon = &winner == &anna;
  const std::string line = anna.together().PlacedLine();
  EXPECT_NE(line.find(annaWon ? "Anna 3" : "Anna 2"), std::string::npos) << line;
  EXPECT_NE(line.find(annaWon ? "Ben 2" : "Ben 3"), std::string::npos) << line;
  EXPECT_NE(line.find("Cleo 1"), std::string::npos) << line;
  EXPECT_EQ(line, back.together().PlacedLine());
}

TEST_F(TogetherTest, NoServerIsAClearMessageAndThePuzzlePlaysOnAlone) {
  Player alone("ws://127.0.0.1:1/together", "Dan");
  players = {&alone};
  alone.together().CreateRoom("test-3x2");
  ASSERT_TRUE(until([&] { return alone.together().GetPhase() == TogetherPlay::Phase::Alone; }));
  EXPECT_NE(alone.together().GetProblem().find("Cannot reach the server"), std::string::npos)
      << alone.together().GetProblem();
  EXPECT_FALSE(alone.game().sharedTable);
  alone.grab(0);
  stepAll(2);
  EXPECT_TRUE(alone.holds(0));
}

/// A room played by the test itself: what the game sends is kept, what the room says is handed in.
struct ScriptedRoom {
  std::vector<std::string> sent, toGame;
};
class ScriptedConnection : public SocketConnection {
 public:
  explicit ScriptedConnection(std::shared_ptr<ScriptedRoom> room) : room_(std::move(room)) {}
  State state() const override { return State::Open; }
  void send(const std::string& text) override { room_->sent.push_back(text); }
  std::vector<std::string> receive() override { return std::exchange(room_->toGame, {}); }
  std::string closeReason() const override { return {}; }
  void close() override {}

 private:
  std::shared_ptr<ScriptedRoom> room_;
};
class ScriptedSockets : public SocketService {
 public:
  explicit ScriptedSockets(std::shared_ptr<ScriptedRoom> room) : room_(std::move(room)) {}
  std::unique_ptr<SocketConnection> connect(const std::string&) override {
    return std::make_unique<ScriptedConnection>(room_);
  }

 private:
  std::shared_ptr<ScriptedRoom> room_;
};

TEST(TogetherRefusals, ADropTheRoomRefusedUndoesItsJoinsAndStartOverLeavesASharedTableAlone) {
  auto room = std::make_shared<ScriptedRoom>();
  Player ben("ws://unused", "Ben");
  ben.host.engine().setSockets(std::make_unique<ScriptedSockets>(room));
  ben.together().JoinRoom("26RQ4MSH");
  namespace tg = together;
  tg::Table table;
  table.puzzle = "test-3x2";
  table.players = {{1, 0, "Ben", true}};
  table.pieces.assign(6, tg::TablePiece{});
  room->toGame = {tg::Protocol::encode(tg::ServerMessage{tg::Welcome{1, 0, "26RQ4MSH"}}),
                  tg::Protocol::encode(tg::ServerMessage{table})};
  ben.host.step(2);
  ASSERT_EQ(ben.together().GetPhase(), TogetherPlay::Phase::InRoom);

  // Start over would scatter this table alone, apart from the room's.
  const auto at = ben.puzzle().GetSharedPlace(4);
  ben.puzzle().MoveShared(4, at.x + 1.3f, at.y + 0.9f, at.turn);  // where the room laid it
  const Vec3 before = ben.centre(4);
  ben.game().ResetPuzzle();
  ben.host.step(30);
  EXPECT_NEAR(distance(ben.centre(4), before), 0, 1e-4) << "a shared table is not scattered afresh";

  // Ben lays piece 0 beside piece 1 as they lie in the picture: they join here at once.
  ben.grab(0);
  ben.host.step(2);
  ben.slideTo(ben.centre(1) + (ben.home(0) - ben.home(1)));
  ben.host.step(3);
  ben.lift();
  ben.host.step(2);
  ASSERT_EQ(ben.puzzle().GetGroupMembers(0).size(), 2u) << "the drop joined the pair";
  const bool dropSent = std::any_of(room->sent.begin(), room->sent.end(),
                                    [](const std::string& m) { return m.rfind("drop piece=0 ", 0) == 0; });
  ASSERT_TRUE(dropSent);

  // The room did not take the pick nor the drop (another player had the piece first): the join goes,
  // and the game asks for the room's table.
  room->sent.clear();
  room->toGame = {tg::Protocol::encode(tg::ServerMessage{tg::Refused{0}})};
  ben.host.step(2);
  EXPECT_EQ(ben.puzzle().GetGroupMembers(0).size(), 1u);
  EXPECT_EQ(ben.puzzle().GetGroupMembers(1).size(), 1u);
  EXPECT_NE(std::find(room->sent.begin(), room->sent.end(), "sync"), room->sent.end());
}

}  // namespace
}  // namespace tess::test
