// "Play together" as players find it: two games (each a headless host of its own on the shipped scenes)
// and a real room server on this machine. One makes a room from its pause panel, the other opens Join
// from the menu, enters the code and finds the same table; a level's room; codes that find no room.

#include "GameKit.h"
#include "app/GameData.h"
#include "app/PicturePicker.h"
#include "app/RoomEntry.h"
#include "app/TogetherPanel.h"
#include "common/RoomServer.h"
#include "core/MathUtil.h"
#include "gameplay/TogetherPlay.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/Device.h"
#include "together/RoomCode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace tess::test {
namespace {

/// One player's game on the shipped data, pointed at the test's room server.
struct Game {
  HeadlessHost host;
  bool opened = false;
  Game(const std::string& server, const std::string& name, Size size = {360, 640}) {
    host.setScreenSize(size.width, size.height);
    host.engine().log().setEcho(false);
    host.engine().makeCurrent();
    opened = app::GameData::open(host.engine(), TESSARINE_DATA_DIR);
    host.engine().prefs().setString(TogetherPlay::kServerKey, server);
    host.engine().prefs().setString(TogetherPlay::kNameKey, name);
  }
  Scene& scene() { return host.scene(); }
  template <class C>
  C* find() {
    return host.scene().findComponent<C>();
  }
  TogetherPlay* together() { return find<TogetherPlay>(); }
  PuzzleController* puzzle() {
    GameController* g = find<GameController>();
    return g && g->puzzle ? g->puzzle.get() : nullptr;
  }
  std::string textOf(const std::string& node) {
    SceneNode* n = host.scene().find(node);
    UIText* t = n ? n->getComponent<UIText>() : nullptr;
    return t ? t->text : "(no text " + node + ")";
  }
  bool shown(const std::string& node) {
    SceneNode* n = host.scene().find(node);
    return n && n->activeInHierarchy();
  }
  /// A finger tap on the centre of a shown UI node: false when there is none to tap.
  bool tap(const std::string& node) {
    SceneNode* n = host.scene().find(node);
    UIRect* rect = n ? n->getComponent<UIRect>() : nullptr;
    if (!rect || !n->activeInHierarchy()) return false;
    host.touchDown(0, rect->screenRect().center());
    host.step();
    host.touchUp(0);
    host.step();
    return true;
  }
  bool inRoom() { return together() && together()->GetPhase() == TogetherPlay::Phase::InRoom; }
};

class TogetherGame : public ::testing::Test {
 protected:
  RoomServer server{TESSARINE_SERVER_BIN};
  std::vector<Game*> games;

  void SetUp() override { ASSERT_FALSE(server.address().empty()) << "the room server did not start"; }

  void stepAll(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (Game* g : games) {
        g->host.engine().makeCurrent();
        g->host.step();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  template <class F>
  bool until(F condition, int frames = 2000) {
    for (int i = 0; i < frames; ++i) {
      if (condition()) return true;
      stepAll();
    }
    return condition();
  }
  /// The game makes a room of its puzzle as a player does: Pause, "Play together", "Make a room".
  std::string makeRoom(Game& g) {
    g.host.engine().makeCurrent();
    EXPECT_TRUE(g.tap("Pause Button"));
    EXPECT_TRUE(g.tap("Pause Together Button"));
    EXPECT_TRUE(g.shown("Together Panel"));
    EXPECT_EQ(g.textOf("Room Player Name"), "You: " + TogetherPlay::PlayerName(g.host.engine().prefs()));
    EXPECT_TRUE(g.tap("Make Room Button"));
    EXPECT_TRUE(until([&] { return g.inRoom() && !g.together()->GetRoom().empty(); }));
    const std::string code = g.together()->GetRoom();
    g.host.step();
    EXPECT_EQ(g.textOf("Room Code"), "Room " + code);
    EXPECT_FALSE(g.shown("Make Room Button"));
    // Share hands on the code (no page here to link to) and says so.
    EXPECT_TRUE(g.tap("Room Share Button"));
    auto* device = dynamic_cast<RecordingDevice*>(&g.host.engine().device());
    EXPECT_TRUE(device && !device->shares.empty() && device->shares.back() == "Tessarine room " + code);
    EXPECT_EQ(g.textOf("Room Status"), app::TogetherPanel::kCodeCopiedNote);
    EXPECT_TRUE(g.tap("Room Close Button"));
    EXPECT_TRUE(g.tap("Resume Button"));
    stepAll(90);  // the maker's table is published
    return code;
  }
  /// The game opens Join from the menu.
  void openJoin(Game& g) {
    g.host.engine().makeCurrent();
    ASSERT_TRUE(g.host.engine().loadSceneNow("scenes/Menu"));
    g.host.step(2);
    ASSERT_TRUE(g.tap("Join Button"));
    ASSERT_TRUE(g.host.stepUntil([&] { return g.scene().path() == app::RoomEntry::kScene; }, 60));
  }
  /// The code entered key by key, then Join.
  void tapCode(Game& g, const std::string& code) {
    for (const char c : code) ASSERT_TRUE(g.tap(std::string("Key ") + c)) << c;
    EXPECT_EQ(g.find<app::RoomEntry>()->Typed(), code);
    ASSERT_TRUE(g.tap("Join Button"));
  }
  /// Both tables alike: every piece at the same place and turn, and the same cut.
  static void expectSameTable(Game& a, Game& b) {
    PuzzleController* pa = a.puzzle();
    PuzzleController* pb = b.puzzle();
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(pa->pieces.size(), pb->pieces.size());
    EXPECT_EQ(a.find<PuzzleGenerator_Runtime>()->seed(), b.find<PuzzleGenerator_Runtime>()->seed());
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(pa->pieces.size()); ++id) {
      const auto x = pa->GetSharedPlace(id), y = pb->GetSharedPlace(id);
      EXPECT_NEAR(x.x, y.x, 1e-3) << "piece " << id;
      EXPECT_NEAR(x.y, y.y, 1e-3) << "piece " << id;
      EXPECT_NEAR(std::fabs(deltaAngle(x.turn, y.turn)), 0, 0.05) << "piece " << id;
      EXPECT_EQ(x.home, y.home) << "piece " << id;
    }
  }
};

TEST_F(TogetherGame, ARoomOfMakeYourOwnIsJoinedByItsCodeTappedOnTheJoinScreen) {
  Game anna(server.address(), "Anna"), ben(server.address(), "Ben");
  ASSERT_TRUE(anna.opened && ben.opened);
  games = {&anna, &ben};
  // Anna cuts one of the chooser's own pictures, small, and moves a piece so that the table is hers.
  anna.host.engine().makeCurrent();
  ASSERT_TRUE(anna.host.engine().loadSceneNow(app::GameData::kMakeYourOwnScene));
  anna.host.step();
  ASSERT_TRUE(anna.tap("Picture 1"));
  auto* picker = anna.find<app::PicturePicker>();
  picker->SetGrid(3, 2);
  ASSERT_TRUE(anna.tap("Generate Button"));
  ASSERT_TRUE(until([&] { return picker->HasPuzzleInPlay(); }));
  stepAll(120);
  PuzzleController& table = *anna.puzzle();
  const auto before = table.GetSharedPlace(0);
  table.MoveShared(0, before.x + 0.7f, before.y - 0.4f, before.turn);
  const std::string code = makeRoom(anna);
  ASSERT_TRUE(together::RoomCode::isCanonical(code)) << code;
  EXPECT_FALSE(anna.find<GameController>()->IsGameFinished());

  openJoin(ben);
  tapCode(ben, code);
  ASSERT_TRUE(until([&] { return ben.scene().path() == app::GameData::kMakeYourOwnScene && ben.inRoom(); }))
      << ben.textOf("Join Status");
  ASSERT_TRUE(until([&] { return anna.together()->GetPlayers().size() == 2; }));
  stepAll(30);
  expectSameTable(anna, ben);
  EXPECT_FALSE(ben.shown("Setup Panel")) << "the room's puzzle is in play, not the chooser";
  EXPECT_EQ(ben.textOf("Room Label"), "Room " + code);
  // Start over would scatter one table alone: it is off while the table is shared.
  EXPECT_FALSE(ben.scene().find("Reset Button")->getComponent<UIButton>()->interactable);

  // Ben leaves: the puzzle plays on alone, and Start over is back.
  ben.host.engine().makeCurrent();
  ASSERT_TRUE(ben.tap("Pause Button"));
  ASSERT_TRUE(ben.tap("Pause Together Button"));
  ASSERT_TRUE(ben.tap("Room Leave Button"));
  EXPECT_EQ(ben.together()->GetPhase(), TogetherPlay::Phase::Alone);
  EXPECT_TRUE(ben.shown("Make Room Button"));
  stepAll(2);
  EXPECT_TRUE(ben.scene().find("Pause Reset Button")->getComponent<UIButton>()->interactable);

  // Anna cuts another puzzle: it is not the room's, so she leaves the room and plays it alone.
  anna.host.engine().makeCurrent();
  ASSERT_TRUE(anna.tap("New Button"));
  ASSERT_TRUE(anna.tap("Generate Button"));
  EXPECT_TRUE(until([&] { return anna.together()->GetPhase() == TogetherPlay::Phase::Alone; }));
  EXPECT_FALSE(anna.find<GameController>()->sharedTable);
}

TEST_F(TogetherGame, ALevelsRoomOpensTheSameLevelWithTheSameCutForACodeTypedOnTheKeyboard) {
  Game anna(server.address(), "Anna", {360, 640}), ben(server.address(), "Ben", {640, 360});
  ASSERT_TRUE(anna.opened && ben.opened);
  games = {&anna, &ben};
  // Ben has a game of his own of this level, which the room must leave as it is, also once he has left
  // the room and played on alone.
  ben.host.engine().prefs().setString("Level005_marker", "kept");
  ben.host.engine().makeCurrent();
  ben.host.engine().clock().setMillisecond(101);  // a scatter of his own, not the room's
  ASSERT_TRUE(ben.host.engine().loadSceneNow("scenes/levels/Level005"));
  ASSERT_TRUE(ben.host.stepUntil([&] { return ben.puzzle() && ben.puzzle()->IsPrepared(); }, 600));
  ben.host.step(120);
  const std::string ownKey = ben.puzzle()->node().name() + "_Positions";
  ASSERT_TRUE(ben.host.engine().loadSceneNow("scenes/Menu"));  // leaving saves his game
  const std::string ownGame = ben.host.engine().prefs().getString(ownKey);
  ASSERT_FALSE(ownGame.empty());
  anna.host.engine().makeCurrent();
  anna.host.engine().clock().setMillisecond(417);
  ASSERT_TRUE(anna.host.engine().loadSceneNow("scenes/levels/Level005"));
  ASSERT_TRUE(until([&] { return anna.puzzle() && anna.puzzle()->IsPrepared(); }));
  stepAll(120);
  const std::string code = makeRoom(anna);

  openJoin(ben);
  // Typed as a player might: lower case, a dash, an O for a 0.
  std::string typed;
  for (const char c : code) typed += static_cast<char>(c == '0' ? 'o' : std::tolower(static_cast<unsigned char>(c)));
  typed.insert(4, "-");
  ben.host.type(typed);
  ben.host.step();
  EXPECT_EQ(ben.find<app::RoomEntry>()->Typed(), code);
  ben.host.releaseKey(Key::Enter);
  ASSERT_TRUE(until([&] { return ben.scene().path() == "scenes/levels/Level005" && ben.inRoom(); }))
      << ben.textOf("Join Status");
  stepAll(30);
  expectSameTable(anna, ben);
  EXPECT_TRUE(ben.find<GameController>()->sharedTable);
  // Anna's table was laid out upright; Ben's turned screen is fitted to take in every piece of it.
  Camera* camera = ben.scene().mainCamera();
  for (const std::int32_t id : ben.puzzle()->movedPieces) {
    const Box3 b = ben.puzzle()->pieces[static_cast<std::size_t>(id)].worldBounds();
    const Vec3 lo = camera->worldToScreenPoint(b.min()), hi = camera->worldToScreenPoint(b.max());
    EXPECT_TRUE(lo.x >= 0 && lo.y >= 0 && hi.x <= 640 && hi.y <= 360)
        << "piece " << id << " from (" << lo.x << ", " << lo.y << ") to (" << hi.x << ", " << hi.y << ")";
  }
  EXPECT_NE(ben.host.engine().prefs().getString(ownKey), "") << "his own game is still kept";

  // Ben leaves and plays on alone; leaving the level keeps his own game of it, not the room's table.
  ben.host.engine().makeCurrent();
  ASSERT_TRUE(ben.tap("Pause Button"));
  ASSERT_TRUE(ben.tap("Pause Together Button"));
  ASSERT_TRUE(ben.tap("Room Leave Button"));
  ASSERT_TRUE(ben.tap("Room Close Button"));
  ASSERT_TRUE(ben.tap("Resume Button"));
  stepAll(10);
  ASSERT_TRUE(ben.host.engine().loadSceneNow("scenes/Menu"));
  EXPECT_EQ(ben.host.engine().prefs().getString(ownKey), ownGame);
  EXPECT_EQ(ben.host.engine().prefs().getString("Level005_marker"), "kept");
}

TEST_F(TogetherGame, ACodeThatFindsNoRoomSaysWhy) {
  Game ben(server.address(), "Ben");
  ASSERT_TRUE(ben.opened);
  games = {&ben};
  openJoin(ben);
  struct Case {
    std::string keys, why;
  };
  for (const Case& c :
       {Case{"7KQ", "A room's code has 8 characters"}, Case{"ZZZZZZZZ", "No room has the code ZZZZZZZZ"}}) {
    while (!ben.find<app::RoomEntry>()->Typed().empty()) ASSERT_TRUE(ben.tap("Delete Button"));
    tapCode(ben, c.keys);
    EXPECT_TRUE(until([&] { return ben.textOf("Join Status") == c.why; }, 600)) << ben.textOf("Join Status");
    EXPECT_EQ(ben.scene().path(), app::RoomEntry::kScene);
  }
  // No server at all: the game says so and stays on the Join screen, nothing waits.
  ben.host.engine().prefs().setString(TogetherPlay::kServerKey, "ws://127.0.0.1:1/together");
  ASSERT_TRUE(ben.tap("Join Button"));
  EXPECT_TRUE(until([&] { return ben.textOf("Join Status").rfind("Cannot join: ", 0) == 0; }, 600))
      << ben.textOf("Join Status");
}

TEST_F(TogetherGame, ARoomLinkOrTheCommandLinesCodeOpensTheJoinScreenAndJoinsAtOnce) {
  Game ben(server.address(), "Ben");
  ASSERT_TRUE(ben.opened);
  games = {&ben};
  EXPECT_EQ(app::RoomEntry::RoomOfLink("https://play.example/t/#room=abcd-efgh"), "abcd-efgh");
  EXPECT_EQ(app::RoomEntry::RoomOfLink("https://play.example/t/#puzzle=1;level=3;seed=1;"), std::nullopt);
  ben.host.engine().makeCurrent();
  ASSERT_TRUE(app::RoomEntry::OpenWith(ben.host.engine(), "zzzz-zzzz", true));
  EXPECT_TRUE(until([&] { return ben.textOf("Join Status") == "No room has the code ZZZZZZZZ"; }, 600))
      << ben.textOf("Join Status");
}

TEST_F(TogetherGame, APuzzleWithNoRoomOrAServerOutOfReachSaysWhyOnThePanel) {
  Game dan("ws://127.0.0.1:1/together", "Dan");
  ASSERT_TRUE(dan.opened);
  games = {&dan};
  // A level, with the server out of reach: the panel says so, and the puzzle plays on alone.
  ASSERT_TRUE(dan.host.engine().loadSceneNow("scenes/levels/Level005"));
  ASSERT_TRUE(until([&] { return dan.puzzle() && dan.puzzle()->IsPrepared(); }));
  stepAll(120);
  ASSERT_TRUE(dan.tap("Pause Button"));
  ASSERT_TRUE(dan.tap("Pause Together Button"));
  ASSERT_TRUE(dan.tap("Make Room Button"));
  EXPECT_TRUE(until([&] { return dan.textOf("Room Code") == "Cannot play together"; }, 600));
  EXPECT_NE(dan.textOf("Room Status").find("Cannot reach the server"), std::string::npos) << dan.textOf("Room Status");
  EXPECT_FALSE(dan.find<GameController>()->sharedTable);
  EXPECT_TRUE(dan.shown("Make Room Button")) << "another try is a tap away";

  // A photo of this device: no other device can make its puzzle.
  dan.host.engine().time().setTimeScale(1);  // as leaving a paused level by its Menu button does
  const std::string photo = std::string(TESSARINE_SOURCE_DIR) + "/app/data/levels/level-002.jpg";
  ASSERT_TRUE(dan.host.engine().loadSceneNow(app::GameData::kMakeYourOwnScene));
  dan.host.step();
  dan.find<app::PicturePicker>()->SetGrid(3, 2);
  dan.find<app::PicturePicker>()->ChooseExternal(photo);
  dan.find<app::PicturePicker>()->Generate();
  ASSERT_TRUE(until([&] { return dan.find<app::PicturePicker>()->HasPuzzleInPlay(); }));
  stepAll(60);
  ASSERT_TRUE(dan.tap("Pause Button"));
  ASSERT_TRUE(dan.tap("Pause Together Button"));
  ASSERT_TRUE(dan.tap("Make Room Button"));
  EXPECT_EQ(dan.textOf("Room Status"), app::PicturePicker::kPhotoRoomNote);
  EXPECT_EQ(dan.together()->GetPhase(), TogetherPlay::Phase::Alone);
}

/// The Join screen and the room panel keep inside every screen, their buttons apart.
class TogetherScreens : public GameKit, public ::testing::WithParamInterface<Size> {};

TEST_P(TogetherScreens, TheJoinScreenAndTheRoomPanelFit) {
  host.setScreenSize(GetParam().width, GetParam().height);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(engine().loadSceneNow(app::RoomEntry::kScene));
  host.step(2);
  expectPanelsFit({"Join UI"}, GetParam());
  ASSERT_TRUE(engine().loadSceneNow("scenes/levels/Level005"));
  host.step(30);
  tap("Pause Button");
  tap("Pause Together Button");
  expectPanelsFit({"Together Panel"}, GetParam());
  ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
  host.step(2);
  const RectF join = rectOf("Join Button");
  EXPECT_TRUE(inside(join, GetParam())) << describe(join);
  for (const char* other : {"Menu Box", "Daily Button"}) EXPECT_FALSE(overlap(join, rectOf(other))) << other;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TogetherScreens, ::testing::Values(Size{360, 640}, Size{640, 360}, Size{1280, 720}));

}  // namespace
}  // namespace tess::test
