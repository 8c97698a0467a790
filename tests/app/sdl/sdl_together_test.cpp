// What a player sees of another player's held piece on the desktop: a dot in that player's colour on it.

#include "OffscreenKit.h"
#include "app/ScriptStates.h"
#include "common/RoomServer.h"
#include "gameplay/LevelFixture.h"
#include "gameplay/TogetherPlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tess {
namespace {

// Plays one shared puzzle with two engines in a single process, joined through a real room server
// process. Each engine builds the same 3 × 2 table; Anna creates a room, Ben joins it by her room
// code, and a touch on Ben's side has to travel through the server before Anna's rendered picture
// is checked. Nothing arrives within a fixed number of frames, so both engines are stepped in turn
// until the awaited state shows up.
void buildTable(Scene& s, const std::string& server) {
  test::LevelSetup setup;
  setup.cols = 3;
  setup.rows = 2;
  setup.audio = false;
  setup.ui = false;
  test::buildLevel(s, setup);
  GameController* game = s.findComponent<GameController>();
  TogetherPlay& together = s.createNode("Together").addComponent<TogetherPlay>();
  together.game = game;
  together.server = server;
}

TEST(SdlTogether, AnotherPlayersHeldPieceShowsADotInTheirColour) {
  // Declared before both players, so it is destroyed after them and outlives their connections.
  test::RoomServer server(TESSARINE_SERVER_BIN);
  // The address stays empty if the server could not start or its first output line did not carry a
  // port.
  ASSERT_FALSE(server.address().empty());
  testkit::Offscreen anna(400, 300);
  anna.engine().registerScene("Table", [&](Scene& s) { buildTable(s, server.address()); });
  anna.engine().makeCurrent();
  ASSERT_TRUE(anna.engine().loadSceneNow("Table"));
  HeadlessHost ben;
  ben.setScreenSize(400, 300);
  ben.engine().registerScene("Table", [&](Scene& s) { buildTable(s, server.address()); });
  ben.engine().makeCurrent();
  ASSERT_TRUE(ben.engine().loadSceneNow("Table"));

  // Steps both players alternately; the sleep gives the server process real time to answer between
  // frames.
  auto both = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      anna.engine().makeCurrent();
      anna.step();
      ben.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  both(20);
  TogetherPlay& annas = *anna.scene().findComponent<TogetherPlay>();
  TogetherPlay& bens = *ben.scene().findComponent<TogetherPlay>();
  anna.engine().makeCurrent();
  annas.CreateRoom("test-3x2");
  // Gives up after 500 rounds, at least one second of sleeping; the assertion below then reports
  // the phase reached.
  for (int i = 0; i < 500 && annas.GetPhase() != TogetherPlay::Phase::InRoom; ++i) both(1);
  ASSERT_EQ(annas.GetPhase(), TogetherPlay::Phase::InRoom);
  ben.engine().makeCurrent();
  bens.JoinRoom(annas.GetRoom());
  for (int i = 0; i < 500 && bens.GetPhase() != TogetherPlay::Phase::InRoom; ++i) both(1);
  ASSERT_EQ(bens.GetPhase(), TogetherPlay::Phase::InRoom);
  both(60);
  // What a script of the desktop game can wait for: the room, then another player's hold.
  EXPECT_TRUE(app::gameInState(anna.engine(), "room"));
  EXPECT_FALSE(app::gameInState(anna.engine(), "held"));

  // Ben holds piece 2; Anna's screen shows a dot of Ben's colour on it.
  PuzzleController& benPuzzle = *ben.scene().findComponent<PuzzleController>();
  Camera& benCamera = *ben.scene().findComponent<Camera>();
  // Ben's touch is in his own screen's pixels, hence his camera here and Anna's for the dot.
  const Vec3 at = benCamera.worldToScreenPoint(benPuzzle.pieces[2].worldBounds().center);
  ben.touchDown(0, {at.x, at.y});
  PuzzleController& annaPuzzle = *anna.scene().findComponent<PuzzleController>();
  for (int i = 0; i < 500 && !annaPuzzle.IsHeldElsewhere(2); ++i) both(1);
  ASSERT_TRUE(annaPuzzle.IsHeldElsewhere(2));
  EXPECT_TRUE(app::gameInState(anna.engine(), "held"));
  both(3);
  Camera& annaCamera = *anna.scene().findComponent<Camera>();
  const Vec3 dot = annaCamera.worldToScreenPoint(annaPuzzle.pieces[2].worldBounds().center);
  // Stays -1 if no player in Anna's list bears Ben's name, which the assertion catches before the
  // colour lookup.
  std::int32_t colour = -1;
  for (const TogetherPlay::Player& p : annas.GetPlayers())
    if (p.name == TogetherPlay::PlayerName(ben.engine().prefs())) colour = p.colour;
  ASSERT_GE(colour, 0);
  const Rgba want = TogetherPlay::Colour(colour);
  // Adding 0.5 before the cast rounds to the nearest byte: 0.25 gives 64.25, so 64 instead of 63.
  EXPECT_TRUE(testkit::near(
      anna.pixel(static_cast<int>(dot.x), static_cast<int>(dot.y)),
      Rgba8{static_cast<std::uint8_t>(want.r * 255 + 0.5f), static_cast<std::uint8_t>(want.g * 255 + 0.5f),
            static_cast<std::uint8_t>(want.b * 255 + 0.5f), 255},
      4));
  if (TexturePtr shot = anna.host().capture()) anna.engine().dataFolder().writePng("marker.png", *shot);
  ben.touchUp(0);
  both(2);
}

}  // namespace
}  // namespace tess
