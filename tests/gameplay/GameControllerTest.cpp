// The game controller: starting a level, reading the player's fingers, pausing, winning, resetting,
// restarting and saving.
#include "LevelFixture.h"
#include "platform/TableColour.h"

#include "core/MathUtil.h"

#include <algorithm>

namespace tess::test {
namespace {

using Kind = RecordingAudioOutput::Kind;

// Compares the local position, not the world one, so the answer depends on the node the piece
// currently hangs under. Rotation is not looked at, and the id is used as an index unchecked, so
// callers pass ids of existing pieces.
bool atHome(PuzzleController& p, int id) {
  const PuzzlePiece& piece = p.pieces[static_cast<std::size_t>(id)];
  return distance(piece.transform->localPosition(), piece.startPosition) < 1e-4f;
}

// Works on a copy. The order of movedPieces is left alone because tests take pieces from its front
// and back, while a comparison with an expected list needs a fixed order.
std::vector<std::int32_t> sortedMoved(PuzzleController& p) {
  auto v = p.movedPieces;
  std::sort(v.begin(), v.end());
  return v;
}

// ---- The start of a level -----------------------------------------------------------------------------

TEST_F(LevelTest, FirstStartScattersThePuzzleAndSetsUpTheLevel) {
  loadLevel();
  EXPECT_TRUE(camera().orthographic);
  EXPECT_TRUE(puzzle().IsPrepared());
  host.step(20);

  ASSERT_EQ(puzzle().movedPieces.size(), 9u);
  for (int id = 0; id < 9; ++id) EXPECT_FALSE(atHome(puzzle(), id)) << id;
  EXPECT_FALSE(puzzle().invertedRules);

  EXPECT_TRUE(host.log().contains(LogLevel::Message, "No saved data found for: TestPuzzle_hints"));
  // With neither a saved count nor a limit set by the test, the count is -1. The Hints node is
  // then hidden, yet the counter text is still written, so the two are checked separately.
  EXPECT_EQ(game().GetRemainingHints(), -1);
  EXPECT_FALSE(node("Hints").activeSelf());
  EXPECT_EQ(game().hintCounterUI->text, "-1");
  for (const char* panel : {"PausePanel", "WinPanel", "LosePanel"}) EXPECT_FALSE(node(panel).activeSelf()) << panel;
  EXPECT_TRUE(engine().input().cursorConfined());

  // The players are made on the controller's own object; the level music loops.
  ASSERT_NE(musicPlayer(), nullptr);
  ASSERT_NE(soundPlayer(), nullptr);
  EXPECT_NE(musicPlayer(), soundPlayer());
  EXPECT_EQ(&musicPlayer()->node(), &game().node());
  EXPECT_EQ(host.audio().currentClip(*musicPlayer()), "main");
  EXPECT_TRUE(musicPlayer()->loop);
}

TEST_F(LevelTest, ThePuzzleLiesOnTheTableColourThePlayerChose) {
  startLevel();
  // Copied by value before the next load, so that it can still be compared once this level and its
  // camera have been replaced.
  const Rgba own = camera().backgroundColor;  // the scene's, as long as the player never chose
  EXPECT_EQ(own, Camera{}.backgroundColor);
  freshStart();
  // Stored after freshStart and before startLevel. The colour is read while the level starts, so
  // setting it later would leave the camera on its own colour.
  prefs().setInt("TableColour", 2);
  startLevel();
  EXPECT_EQ(camera().backgroundColor, TableColour::colourOf(2));
  EXPECT_NE(camera().backgroundColor, own);
}

TEST_F(LevelTest, AudioPlayersAreMadeOnlyForTheClipsTheLevelHas) {
  struct Case {
    const char* name;
    // The sound flag both sets the drop clip and says whether a sound player is expected. The
    // music flag is only an expectation, and loseOnly supplies the single clip that has to bring a
    // music player about.
    bool sound, music, loseOnly;
  };
  for (const Case c : {Case{"none", false, false, false}, Case{"sound only", true, false, false},
                       Case{"lose music only", false, true, true}}) {
    freshStart();
    setup.audio = false;
    // The case is captured by value because the function is kept in the setup and runs later, when
    // loadLevel builds the scene.
    setup.tweak = [c](Scene&, GameController& g, PuzzleController&) {
      if (c.sound) g.soundDrop = clip("drop");
      if (c.loseOnly) g.musicLose = clip("lose");
    };
    loadLevel();
    EXPECT_EQ(soundPlayer() != nullptr, c.sound) << c.name;
    EXPECT_EQ(musicPlayer() != nullptr, c.music) << c.name;
  }
}

TEST_F(LevelTest, SavedLoosePositionsAreRestoredOnlyWhenThePuzzleKeepsThem) {
  for (const bool keepsPositions : {true, false}) {
    freshStart();
    // The first string lists the ids of pieces already home, each followed by a bar, so 0 to 6 are
    // placed and 7 and 8 remain loose. In the second, an entry starts with the id, then x and y:
    // "7/-3/0.5/0/0|" puts piece 7 at (-3, 0.5).
    prefs().setString("TestPuzzle", "0|1|2|3|4|5|6|");
    prefs().setString("TestPuzzle_Positions", "7/-3/0.5/0/0|8/6/-1/0/0|");
    prefs().setInt("TestPuzzle_hints", 3);
    setup.tweak = [keepsPositions](Scene&, GameController&, PuzzleController& p) {
      p.enablePositionSaving = keepsPositions;
    };
    startLevel();

    // Which pieces are loose is restored in both runs. The enablePositionSaving switch decides
    // only whether their saved places are used.
    EXPECT_EQ(sortedMoved(puzzle()), (std::vector<std::int32_t>{7, 8})) << keepsPositions;
    for (int id = 0; id < 7; ++id) EXPECT_TRUE(atHome(puzzle(), id)) << id;
    const Vec3 p7 = puzzle().pieces[7].transform->position();
    // Kept positions come back; otherwise the loose pieces are scattered afresh.
    EXPECT_EQ(p7 == Vec3(-3, 0.5f, 0), keepsPositions) << p7.x << ", " << p7.y;

    EXPECT_EQ(game().GetRemainingHints(), 3);
    EXPECT_TRUE(node("Hints").activeSelf());
    EXPECT_EQ(game().hintCounterUI->text, "3");
    EXPECT_FALSE(host.log().contains(LogLevel::Message, "No saved data found for: TestPuzzle_hints"));
  }
}

TEST_F(LevelTest, InvertedRulesStartAssembledWithEveryPieceToPlay) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.invertRules = true; };
  startLevel();
  EXPECT_TRUE(puzzle().invertedRules);
  // Under these rules movedPieces is full although no piece has left its start position. The list
  // means pieces still to be played, not pieces out of place.
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);
  for (int id = 0; id < 9; ++id) EXPECT_TRUE(atHome(puzzle(), id)) << id;
}

TEST_F(LevelTest, UnderInvertedRulesAPiecePutBackJoinsNothing) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.invertRules = true; };
  startLevel();
  EXPECT_FALSE(puzzle().enablePiecesGroups);
  // The middle piece is lifted and put back where it was: it is done, and alone.
  dragPiece(4, pieceCentre(4) + Vec3{0.1f, 0, 0});
  // Leaving movedPieces marks the piece as done. The parent check on the next line shows that it
  // still hangs directly under the puzzle and was not put into a group.
  EXPECT_EQ(std::count(puzzle().movedPieces.begin(), puzzle().movedPieces.end(), 4), 0);
  EXPECT_EQ(puzzle().pieces[4].transform->parent(), &puzzle().node());
  // Its neighbour, carried away, leaves it where it is.
  const Vec3 placed = puzzle().pieces[4].transform->position();
  dragPiece(1, pieceCentre(1) + Vec3{0, 3, 0});
  EXPECT_EQ(puzzle().pieces[4].transform->position(), placed);
  EXPECT_GT(pieceCentre(1).y, 1);
}

TEST_F(LevelTest, AFinishedLevelOpenedAgainStartsAFreshGame) {
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    freshStart();
    setup.tweak = [invert](Scene&, GameController& g, PuzzleController&) {
      g.invertRules = invert;
      g.hintLimit = 2;
    };
    startLevel();
    // ReturnAll empties the board at once, but the controller notices the completion only in its
    // next frame, hence the step before the finish is asserted.
    puzzle().ReturnAll(0);
    host.step();
    ASSERT_TRUE(game().IsGameFinished());
    game().UseHint();                                 // nothing left to hint: the count stays
    ASSERT_TRUE(host.engine().loadSceneNow("Menu"));  // leaving saves the finished puzzle

    startLevel();
    EXPECT_FALSE(game().IsGameFinished());
    EXPECT_FALSE(node("WinPanel").activeSelf());
    EXPECT_EQ(puzzle().movedPieces.size(), 9u);
    // The count is back at the limit of 2 in a new game. It would also read 2 if the call on the
    // finished puzzle had wrongly spent a hint, provided the new game resets it, so this line
    // checks the reset and not that call.
    EXPECT_EQ(game().GetRemainingHints(), 2);
    // The recording runs on across the two loads of one pass, so a level that reopened as already
    // finished would add a second win play here.
    EXPECT_EQ(count(Kind::Play, "win"), 1) << "only the first finish played the win music";
    host.step(30);
    EXPECT_FALSE(game().IsGameFinished());
  }
}

TEST_F(LevelTest, AHintSendsOneLoosePieceHomeAndSpendsOneHint) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.hintLimit = 2; };
  startLevel();
  ASSERT_EQ(game().GetRemainingHints(), 2);
  game().UseHint();
  EXPECT_EQ(puzzle().movedPieces.size(), 8u);
  EXPECT_EQ(game().GetRemainingHints(), 1);
  // The new count is stored as soon as the hint is used, without waiting for a save or for the
  // level to be left.
  EXPECT_EQ(prefs().getInt("TestPuzzle_hints"), 1);
  EXPECT_EQ(game().hintCounterUI->text, "1");
  // A hinted piece leaves movedPieces immediately but still has to travel, so its position is
  // checked only after these frames.
  host.step(30);
  for (int id = 0; id < 9; ++id) {
    // The test does not know which piece the hint chose. It recognises it as the one id that
    // movedPieces no longer holds.
    if (std::count(puzzle().movedPieces.begin(), puzzle().movedPieces.end(), id) == 0) {
      EXPECT_TRUE(atHome(puzzle(), id)) << "the hinted piece " << id << " glided home";
    }
  }
  game().UseHint();
  // The third call finds the count at 0 and must change nothing: 9 loose pieces less two hints
  // leave 7, and the count does not drop to -1, the value a level without a limit shows.
  game().UseHint();  // none left
  EXPECT_EQ(puzzle().movedPieces.size(), 7u);
  EXPECT_EQ(game().GetRemainingHints(), 0);
  EXPECT_FALSE(node("Hints").activeSelf());
}

TEST_F(LevelTest, ThePlayTimeCountsWhilePlayingIsKeptAndTheBestFinishIsStored) {
  SceneNode* winTime = nullptr;
  // The setup function runs again for each scene that is loaded, so the second and third level get
  // a WinTime label of their own. Later lines therefore read the text through the current
  // controller instead of keeping the label.
  setup.tweak = [&winTime](Scene& s, GameController& g, PuzzleController&) {
    winTime = &s.createNode("WinTime");
    g.winTimeUI = &winTime->addComponent<UIText>();
  };
  startLevel();
  host.step(600);
  // The 600 frames of a sixtieth of a second make 10 s. The other 0.33 s were already played while
  // startLevel ran.
  EXPECT_NEAR(game().GetPlayTime(), 10.33f, 0.05f);
  EXPECT_EQ(game().timerCounterUI->text, "0:10");
  game().Pause();
  host.step(600);
  EXPECT_NEAR(game().GetPlayTime(), 10.33f, 0.05f) << "paused time does not count";
  game().Pause();
  ASSERT_TRUE(host.engine().loadSceneNow("Menu"));
  EXPECT_NEAR(prefs().getFloat("TestPuzzle_playTime"), 10.33f, 0.05f);

  // Uses loadLevel, not startLevel, so that the clock can be read before any further play time is
  // added to the stored value.
  loadLevel();
  EXPECT_NEAR(game().GetPlayTime(), 10.33f, 0.05f) << "the clock goes on where the player left";
  puzzle().ReturnAll(0);
  host.step(120);
  // One frame passes between ReturnAll and the controller seeing the finish: 10.33 s and one
  // sixtieth give 10.35 s. The rest of the 120 frames must not count, since the clock has stopped.
  EXPECT_NEAR(prefs().getFloat("TestPuzzle_bestTime"), 10.35f, 0.05f);
  EXPECT_NEAR(game().GetBestTime(), 10.35f, 0.05f);
  EXPECT_EQ(game().winTimeUI->text, "Time 0:10  (best)");
  host.step(120);
  EXPECT_NEAR(game().GetPlayTime(), 10.35f, 0.05f) << "the clock stops at the finish";

  // Played again slower, the best stays.
  ASSERT_TRUE(host.engine().loadSceneNow("Menu"));
  loadLevel();
  EXPECT_NEAR(game().GetPlayTime(), 0, 1e-4f) << "a finished puzzle starts afresh, and so does its clock";
  // 1200 frames are 20 s from a clock at zero. That is slower than 10.35 s, so the label shows
  // both times and the stored best is left as it was.
  host.step(1200);
  puzzle().ReturnAll(0);
  host.step();
  EXPECT_EQ(game().winTimeUI->text, "Time 0:20  (best 0:10)");
  EXPECT_NEAR(game().GetBestTime(), 10.35f, 0.05f);
}

// Needs no level, because FormatPlayTime is called as a static function.
TEST(PlayTimeText, MinutesAndSecondsAndHoursWhenThereAreAny) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Seconds are cut off, not rounded: 9.99 gives 0:09. Minutes get a leading zero only behind
  // hours: 3725 s is 1 hour, 2 minutes and 5 seconds, shown as 1:02:05, while 61 s is 1:01. A
  // negative time shows as zero.
  for (const Case c : {Case{0, "0:00"}, Case{9.99f, "0:09"}, Case{61, "1:01"}, Case{3599, "59:59"},
                       Case{3725, "1:02:05"}, Case{-5, "0:00"}})
    EXPECT_EQ(GameController::FormatPlayTime(c.seconds), c.text) << c.seconds;
}

TEST_F(LevelTest, EveryPieceIsInViewAtStartAndAfterTheWindowChangesSize) {
  struct Case {
    int width, height;
  };
  auto everyPieceInView = [this](const std::string& what) {
    const Screen& screen = engine().screen();
    for (std::size_t id = 0; id < puzzle().pieces.size(); ++id) {
      const Box3 b = puzzle().pieces[id].worldBounds();
      // Two opposite corners are enough to bound the piece on the screen as long as the
      // orthographic camera is not turned, because its box then stays a rectangle with the same
      // lowest and highest corner.
      for (const Vec3 corner : {b.min(), b.max()}) {
        const Vec3 s = camera().worldToScreenPoint(corner);
        EXPECT_TRUE(s.x >= 0 && s.x <= static_cast<float>(screen.width) && s.y >= 0 &&
                    s.y <= static_cast<float>(screen.height))
            << what << ": piece " << id << " at " << s.x << ", " << s.y;
      }
    }
  };
  // A puzzle as wide as its scatter areas together: beside it they need a wide screen.
  setup.cols = 8;
  setup.rows = 6;
  setup.cameraController = true;
  for (const Case c : {Case{1280, 720}, Case{720, 1280}, Case{1024, 768}, Case{2400, 1080}, Case{1080, 2400}}) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    freshStart();
    host.setScreenSize(c.width, c.height);
    startLevel();
    host.step(60);
    everyPieceInView(what + " at start");
    // Swapping width and height turns the screen. A single frame follows, so the new fit has to be
    // in place at once and cannot be a slow movement.
    host.setScreenSize(c.height, c.width);
    host.step();
    everyPieceInView(what + " turned");
  }
}

TEST_F(LevelTest, ARestoredOrResetPuzzleStartsFittedAsAFreshOneWithItsPiecesLookingLoose) {
  setup.cameraController = true;
  setup.cols = 4;
  setup.rows = 3;
  host.setScreenSize(720, 1280);
  startLevel();
  const float fresh = camera().orthographicSize;
  const Vec3 freshAt = camera().node().position();
  // Front and back of a list of 12 loose pieces are different ids. The first is sent home and the
  // second stays loose throughout, so both kinds can be compared after the reset.
  const int placed = puzzle().movedPieces.front(), loose = puzzle().movedPieces.back();
  puzzle().ReturnPiece(placed, 0);
  host.step();
  // Has no fixed idea of the loose look: it takes the shared material of the last piece in
  // movedPieces as the model. The list must not be empty when this is called.
  auto looksLoose = [this](int id) {
    return puzzle().pieces[static_cast<std::size_t>(id)].renderer->sharedMaterial() ==
           puzzle().pieces[static_cast<std::size_t>(puzzle().movedPieces.back())].renderer->sharedMaterial();
  };
  // Shows that the material comparison can tell a placed piece from a loose one. Without this the
  // checks after the reset would pass even if the look never changed.
  ASSERT_FALSE(looksLoose(placed));

  // Left (which saves it) and opened again.
  ASSERT_TRUE(engine().loadSceneNow("Menu"));
  startLevel();
  ASSERT_TRUE(atHome(puzzle(), placed));
  EXPECT_NEAR(camera().orthographicSize, fresh, 0.05f * fresh) << "restored";

  // Zoomed and panned, then reset.
  camera().orthographicSize *= 0.5f;
  camera().node().setPosition(camera().node().position() + Vec3{2, 3, 0});
  game().ResetPuzzle();
  host.step(30);
  EXPECT_NEAR(camera().orthographicSize, fresh, 0.05f * fresh) << "reset";
  EXPECT_NEAR(camera().node().position().x, freshAt.x, 0.05f * fresh);
  EXPECT_NEAR(camera().node().position().y, freshAt.y, 0.05f * fresh);
  EXPECT_FALSE(atHome(puzzle(), placed));
  EXPECT_TRUE(looksLoose(placed)) << "the piece that was home looks as the others do";
  EXPECT_TRUE(looksLoose(loose));
}

TEST_F(LevelTest, ScatteredPiecesLieSideBySide) {
  setup.cols = 6;
  setup.rows = 4;
  for (const bool turned : {false, true})
    for (const Vec2 screen : {Vec2{1280, 720}, Vec2{720, 1280}}) {
      // The screen's width is enough to name the case, since the two screens have different
      // widths.
      const std::string what = std::string(turned ? "turned, " : "") + std::to_string(int(screen.x));
      // The flag is captured by value and the function is put in place before startLevel, which
      // builds the scene with it. The freshStart in between does not undo the setup.
      setup.tweak = [turned](Scene&, GameController&, PuzzleController& p) { p.randomizeRotation = turned; };
      freshStart();
      host.setScreenSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
      startLevel();
      host.step(30);
      // Unit pieces: two overlap when their middles are closer than a side along both axes; turned, a
      // piece's shape keeps within the circle its box's sides touch, so they overlap when closer than a side.
      const std::vector<std::int32_t>& moved = puzzle().movedPieces;
      for (std::size_t a = 0; a < moved.size(); ++a)
        for (std::size_t b = a + 1; b < moved.size(); ++b) {
          const Vec3 d = pieceCentre(moved[a]) - pieceCentre(moved[b]);
          // Upright pieces need distance along just one axis: 1 apart in x and 0 in y is enough.
          // Turned ones need it along the straight line between the middles. The limit is 0.999
          // instead of 1 to leave room for rounding.
          const bool apart =
              turned ? Vec2{d.x, d.y}.magnitude() >= 0.999f : std::fabs(d.x) >= 0.999f || std::fabs(d.y) >= 0.999f;
          EXPECT_TRUE(apart) << what << ": pieces " << moved[a] << " and " << moved[b] << " lie " << d.x << ", " << d.y
                             << " apart";
        }
    }
}

TEST_F(LevelTest, TurningTheScreenLaysTheScatteredPiecesOutForItsNewShape) {
  setup.cameraController = true;
  setup.cols = 8;
  setup.rows = 6;
  struct Case {
    Vec2 from, to;
  };
  for (const Case c : {Case{{1280, 720}, {720, 1280}}, Case{{720, 1280}, {1280, 720}}}) {
    const std::string what = std::to_string(int(c.from.x)) + " to " + std::to_string(int(c.to.x));
    // How large a fresh start on the new shape shows the frame.
    freshStart();
    host.setScreenSize(static_cast<int>(c.to.x), static_cast<int>(c.to.y));
    startLevel();
    // Serves as the reference: the view after turning must come within a tenth of what a level
    // started directly on the target shape shows.
    const float fresh = camera().orthographicSize;
    freshStart();
    host.setScreenSize(static_cast<int>(c.from.x), static_cast<int>(c.from.y));
    startLevel();
    const int laid = puzzle().movedPieces.front();
    // The frame is 8 by 6, so (4, -3) is its middle, a corner where four cells meet. The place is
    // read back after the drop, so the later comparison is with where the piece really came to
    // rest.
    dragPiece(laid, {4, -3, 0});  // onto the frame, where the player keeps it
    const Vec3 laidAt = pieceCentre(laid);
    host.setScreenSize(static_cast<int>(c.to.x), static_cast<int>(c.to.y));
    host.step(30);
    EXPECT_NEAR(camera().orthographicSize, fresh, 0.1f * fresh) << what;
    const bool portrait = c.to.x < c.to.y;
    for (const std::int32_t id : puzzle().movedPieces) {
      const Vec3 m = pieceCentre(id);
      // The piece laid on the frame may still be in movedPieces. It is left out because it must
      // not be sent to an area with the others; its unchanged place is checked after the loop.
      if (id == laid) continue;
      // On a portrait screen the areas lie above and below the frame (0, -6) to (8, 0), else beside it.
      const bool inArea = portrait ? (m.y > 0 || m.y < -6) : (m.x < 0 || m.x > 8);
      EXPECT_TRUE(inArea) << what << ": piece " << id << " at " << m.x << ", " << m.y;
    }
    EXPECT_NEAR(pieceCentre(laid).x, laidAt.x, 1e-3f) << what;
    EXPECT_NEAR(pieceCentre(laid).y, laidAt.y, 1e-3f) << what;
  }
}

TEST_F(LevelTest, WithoutAPuzzleTheControllerWarnsAndSwitchesItselfOff) {
  // Only the controller's reference is cleared. The puzzle stays in the scene, which is why
  // puzzle() can still be used below to see that nothing was scattered.
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.puzzle = nullptr; };
  loadLevel();
  EXPECT_TRUE(host.log().contains(
      LogLevel::Warning, "PuzzleController should be assigned to puzzle property of GameController - check Game"));
  EXPECT_FALSE(game().enabled());
  EXPECT_EQ(puzzle().movedPieces.size(), 0u);  // the scene's puzzle was not touched
  host.step(3);                                // no frame step runs: nothing to fail on
}

TEST_F(LevelTest, EnablingTheControllerAgainStartsTheLevelInsideThatCall) {
  startLevel();
  game().setEnabled(false);
  // Done while the controller is off and without a frame, so no win is reported. The empty list
  // makes the scattering that follows visible.
  puzzle().ReturnAll(0);
  ASSERT_TRUE(puzzle().movedPieces.empty());
  // Shown by hand, so that its disappearance proves the start itself puts the panel away.
  node("WinPanel").setActive(true);
  game().setEnabled(true);
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);  // scattered again, before any frame ran
  EXPECT_FALSE(node("WinPanel").activeSelf());
}

// ---- Fingers ------------------------------------------------------------------------------------------

TEST_F(LevelTest, PointerIsTheFirstTouchInWorldSpaceAndStaysWhereTheLastTouchLeftIt) {
  // With fitting on, the camera would be moved and resized to suit the pieces, and the fixed
  // coordinates below would no longer hold.
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.fitToScreen = false; };
  startLevel();
  // The position is read through a static function, so zero here also shows that nothing is
  // carried over from a level played before.
  EXPECT_EQ(GameController::GetSharedPointerPosition(), Vec3(0, 0, 0));

  host.touchDown(0, {640, 360});  // the screen's centre: the camera's position
  host.step();
  EXPECT_EQ(GameController::GetSharedPointerPosition(), Vec3(1.5f, -1.5f, -10));
  // The screen is 720 pixels high and 72 pixels make a unit, so the view is 10 units high. Moving
  // from x 640 to 712 therefore takes the pointer from 1.5 to 2.5, while z stays that of the
  // camera.
  host.touchMove(0, {640 + 72, 360});  // 72 pixels: one world unit at this camera
  host.step();
  EXPECT_EQ(GameController::GetSharedPointerPosition(), Vec3(2.5f, -1.5f, -10));
  host.touchUp(0);
  host.step(3);
  EXPECT_EQ(GameController::GetSharedPointerPosition(), Vec3(2.5f, -1.5f, -10));

  // The mouse alone does not move it.
  host.mouseMove({10, 10});
  host.mouseDown();
  host.step(2);
  EXPECT_EQ(GameController::GetSharedPointerPosition(), Vec3(2.5f, -1.5f, -10));
}

TEST_F(LevelTest, ThePointerComesFromTheFingerAndTheDragFromThePrimaryButton) {
  startLevel();
  // Normally a simulated finger also works the mouse. Cutting the link lets the two be driven
  // apart, so the test can tell which one supplies the place and which one starts the drag.
  host.setTouchDrivesMouse(false);
  const int id = puzzle().movedPieces.back();
  host.mouseMove({5, 5});
  host.touchDown(0, toScreen(pieceCentre(id)));
  host.step(2);
  EXPECT_EQ(puzzle().GetCurrentPiece(), nullptr) << "a finger without the button drags nothing";
  host.mouseDown();  // the button, far from the piece: the finger says where
  host.step();
  EXPECT_EQ(puzzle().GetCurrentPieceId(), id);
  host.mouseUp();
  host.step();
  EXPECT_EQ(puzzle().GetCurrentPiece(), nullptr);
}

TEST_F(LevelTest, APieceUnderAUIElementIsNotPickedUp) {
  setup.tweak = [](Scene& s, GameController&, PuzzleController&) {
    SceneNode& blocker = s.createNode("Blocker");
    blocker.addComponent<UIRect>();  // the whole screen
    blocker.addComponent<UIImage>().raycastTarget = true;
  };
  startLevel();
  const int id = puzzle().movedPieces.back();
  const Vec3 centre = pieceCentre(id);

  host.touchDown(0, toScreen(centre));
  host.step(2);
  EXPECT_EQ(puzzle().GetCurrentPiece(), nullptr);
  EXPECT_EQ(count(Kind::OneShot, "grab"), 0);
  // The element on top stops the pick-up only. The shared pointer is still updated, so code that
  // reads it must not take a new position as a sign that a piece may be grabbed.
  EXPECT_NEAR(GameController::GetSharedPointerPosition().x, centre.x, 1e-3f);  // the pointer still follows
  host.touchUp(0);
  host.step();

  // The same touch at the same place now succeeds, which shows that the blocker was the reason for
  // the refusal and not a missed piece.
  node("Blocker").setActive(false);
  host.touchDown(0, toScreen(centre));
  host.step();
  EXPECT_EQ(puzzle().GetCurrentPieceId(), id);
  EXPECT_EQ(count(Kind::OneShot, "grab"), 1);
}

TEST_F(LevelTest, APieceIsNeverLostUnderTheButtonsNorOffTheTable) {
  setup.cameraController = true;
  setup.tweak = [](Scene& s, GameController&, PuzzleController&) {
    // A row of buttons along the top of the screen.
    SceneNode& band = s.createNode("Buttons");
    UIRect& r = band.addComponent<UIRect>();
    // Anchored to the top edge and reaching 100 pixels down, the band covers y from 620 to 720 on
    // a screen 720 high. The first case lets go at y 700, inside it, and the check at the end uses
    // 620 as the upper limit.
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.offsetMin = {0, -100};
    r.offsetMax = {0, 0};
    band.addComponent<UIImage>().raycastTarget = true;
  };
  struct Case {
    const char* name;
    Vec2 to;  ///< screen pixels where the finger lets go
  };
  for (const Case c : {Case{"under the buttons", {640, 700}}, Case{"past the screen's corner", {-400, -300}}}) {
    freshStart();
    startLevel();
    const Vec3 camAt = camera().node().position();
    const float size = camera().orthographicSize;
    const int id = puzzle().movedPieces.back();
    const Vec2 from = toScreen(pieceCentre(id));
    host.touchDown(0, from);
    host.step();
    // Moves the finger in eight equal parts with a frame for each, so the piece is really dragged
    // along. At k = 8 the factor is 1 and the finger is exactly at the target.
    for (int k = 1; k <= 8; ++k) {
      host.touchMove(0, from + (c.to - from) * (static_cast<float>(k) / 8));
      host.step();
    }
    host.step(3);
    // An element blocks the start of a drag but not one that is under way. Letting go of the piece
    // here would leave it under the buttons.
    EXPECT_EQ(puzzle().GetCurrentPieceId(), id) << c.name << ": the finger keeps the piece over a button";
    EXPECT_EQ(camera().node().position(), camAt) << c.name;
    host.touchUp(0);
    // These frames give the piece time to come back. The camera is compared again afterwards,
    // because the piece has to return to the view and not the view to the piece.
    host.step(20);
    EXPECT_EQ(camera().node().position(), camAt) << c.name << ": the view stays";
    EXPECT_FLOAT_EQ(camera().orthographicSize, size) << c.name;
    // Back on the table the view was fitted to: on the screen, below the buttons.
    const Box3 b = puzzle().pieces[static_cast<std::size_t>(id)].worldBounds();
    const Vec2 lo = toScreen(b.min()), hi = toScreen(b.max());
    EXPECT_TRUE(lo.x >= 0 && lo.y >= 0 && hi.x <= 1280 && hi.y <= 620)
        << c.name << ": the piece lies at " << lo.x << ", " << lo.y << " to " << hi.x << ", " << hi.y;
  }
}

TEST_F(LevelTest, APanningFingerPicksNothingUpAndAHeldPieceStopsTheCamera) {
  setup.cameraController = true;
  startLevel();
  CameraController* cam = game().GetCameraScript();
  ASSERT_NE(cam, nullptr);

  // Pan from empty space above the puzzle, then slide onto a loose piece.
  const Vec2 empty = toScreen({1.5f, 3});
  host.touchDown(0, empty);
  host.step();
  host.touchMove(0, empty + Vec2{0, -20});
  host.step();
  // The pan must have begun before the finger reaches the piece; otherwise the refusal to pick it
  // up would prove nothing.
  ASSERT_TRUE(cam->IsCameraMoved());
  const int id = puzzle().movedPieces.back();
  // The screen position is worked out anew here and for the next touch, since panning has changed
  // where the piece appears.
  host.touchMove(0, toScreen(pieceCentre(id)));
  host.step(2);
  EXPECT_EQ(puzzle().GetCurrentPiece(), nullptr);
  EXPECT_TRUE(cam->enabled());
  host.touchUp(0);
  host.step();

  // A fresh touch on the piece holds it; the camera stays where it is while the piece is dragged.
  const Vec3 camBefore = camera().node().position();
  host.touchDown(0, toScreen(pieceCentre(id)));
  host.step();
  ASSERT_EQ(puzzle().GetCurrentPieceId(), id);
  // Holding a piece switches the camera script off and letting go switches it on again. A path
  // that ended a drag without doing so would leave the player unable to pan or zoom.
  EXPECT_FALSE(cam->enabled());
  host.touchMove(0, toScreen(pieceCentre(id)) + Vec2{100, 50});
  host.step(3);
  EXPECT_EQ(camera().node().position(), camBefore);
  host.touchUp(0);
  host.step();
  EXPECT_TRUE(cam->enabled());
}

TEST_F(LevelTest, RotationIsTheTurnOfTheLineFromTheFirstFingerToTheSecond) {
  struct Case {
    const char* name;
    int fingers;
    Vec2 p0, p0Next, p1, p1Next;
    float expected;
  };
  // The expected value is the change in angle of the line from finger 0 to finger 1,
  // counter-clockwise positive. For the eighth twist back, the line goes from (100, 100), at 45
  // degrees, to (100, 0), at 0, which gives -45. When both fingers slide by (200, 200) the line
  // stays (-100, 100), which gives 0.
  const Case cases[] = {
      {"one finger moving", 1, {100, 0}, {300, 200}, {}, {}, 0},
      {"two still fingers", 2, {100, 0}, {100, 0}, {0, 100}, {0, 100}, 0},
      // A twist about the held finger turns by what the player sees, wherever on the screen it is done.
      {"quarter twist about the first finger", 2, {400, 300}, {400, 300}, {500, 300}, {400, 400}, 90},
      {"the same twist near the corner", 2, {40, 30}, {40, 30}, {140, 30}, {40, 130}, 90},
      {"eighth twist back", 2, {400, 300}, {400, 300}, {500, 400}, {500, 300}, -45},
      {"both fingers slide together", 2, {100, 0}, {300, 200}, {0, 100}, {200, 300}, 0},
      {"both turn about their middle", 2, {300, 300}, {400, 200}, {500, 300}, {400, 400}, 90},
  };
  startLevel();
  for (const Case& c : cases) {
    host.touchDown(0, c.p0);
    if (c.fingers > 1) host.touchDown(1, c.p1);
    host.step();
    // In the first frame of a touch there is no earlier line to compare with, so the turn has to
    // be 0 even when the previous case ended at quite another angle.
    EXPECT_FLOAT_EQ(game().GetRotationDirection(), 0) << c.name << " (fingers just down)";
    host.touchMove(0, c.p0Next);
    if (c.fingers > 1) host.touchMove(1, c.p1Next);
    host.step();
    EXPECT_NEAR(game().GetRotationDirection(), c.expected, 1e-3f) << c.name;
    host.touchUp(0);
    host.touchUp(1);
    // A frame with no fingers down ends the gesture. Without it the next case's fingers would look
    // like a jump of the old ones.
    host.step();
  }
}

TEST_F(LevelTest, TwoFingersTurnTheHeldPiece) {
  setup.tweak = [](Scene&, GameController&, PuzzleController& p) {
    p.randomizeRotation = true;
    // Tilting while dragging would add a rotation of its own to the measured one, so it is turned
    // off.
    p.dragTiltSpeed = 0;
  };
  startLevel();
  const int id = puzzle().movedPieces.back();
  const Vec2 at = toScreen(pieceCentre(id));
  host.touchDown(0, at);
  host.touchDown(1, at + Vec2{0, 100});
  host.step();
  ASSERT_EQ(puzzle().GetCurrentPieceId(), id);
  const float before = puzzle().pieces[static_cast<std::size_t>(id)].transform->rotation().eulerAngles().z;
  // Finger 1 swings counter-clockwise about finger 0, by the angle of (−60, 100) against (0, 100).
  const Vec2 p1Next = at + Vec2{-60, 100};
  // About 31 degrees. The piece is then expected to turn by rotationSpeed times 31 / 60, so a
  // rotationSpeed of 60 would make it follow the fingers exactly.
  const float amount = std::atan2(60.0f, 100.0f) * kRad2Deg;
  host.touchMove(1, p1Next);
  host.step();
  const float after = puzzle().pieces[static_cast<std::size_t>(id)].transform->rotation().eulerAngles().z;
  // The difference goes through deltaAngle because Euler angles wrap: from 350 to 10 is a turn of
  // 20, not of -340.
  EXPECT_NEAR(deltaAngle(before, after), puzzle().rotationSpeed * amount / 60.0f, 0.05f);
}

TEST_F(LevelTest, ATwistTurnsTheHeldPieceAsFarAtAnyFrameRate) {
  setup.tweak = [](Scene&, GameController&, PuzzleController& p) {
    p.randomizeRotation = true;
    p.dragTiltSpeed = 0;
  };
  // A window woken by each motion of the mouse runs frames far shorter than a sixtieth of a second.
  for (const float frame : {1.0f / 60, 1.0f / 500, 1.0f / 20}) {
    freshStart();
    // The start of the level runs at the usual frame length in each pass, and only the twist runs
    // at the length under test. The difference measured is then due to the twist alone.
    host.setFrameDuration(1.0f / 60);
    startLevel();
    host.setFrameDuration(frame);
    const int id = puzzle().movedPieces.back();
    const Vec2 at = toScreen(pieceCentre(id));
    host.touchDown(0, at);
    host.touchDown(1, at + Vec2{0, 100});
    host.step();
    ASSERT_EQ(puzzle().GetCurrentPieceId(), id);
    const SceneNode& piece = *puzzle().pieces[static_cast<std::size_t>(id)].transform;
    const float before = piece.rotation().eulerAngles().z;
    float turned = 0, last = before;
    for (int k = 1; k <= 6; ++k) {  // a quarter turn in six steps
      const float a = static_cast<float>(k) * 15 * kDeg2Rad;
      // Starts straight above finger 0 and swings counter-clockwise at a constant distance of 100
      // pixels, ending to its left after 6 times 15 degrees.
      host.touchMove(1, at + Vec2{-std::sin(a), std::cos(a)} * 100);
      host.step();
      // Small turns are added up frame by frame, since a single difference between start and end
      // could not show a total beyond half a circle.
      turned += deltaAngle(last, piece.rotation().eulerAngles().z);
      last = piece.rotation().eulerAngles().z;
    }
    // The expected total is 1.5 times rotationSpeed for each frame length. If the turn were scaled
    // by frame time, the frames of 1/500 s would turn the piece only about an eighth as far as
    // those of 1/60 s.
    EXPECT_NEAR(turned, puzzle().rotationSpeed * 90 / 60.0f, 0.5f) << "frames of " << frame << " s";
    host.touchUp(0);
    host.touchUp(1);
    host.step();
  }
}

TEST_F(LevelTest, ATapRightAfterADropDoesNotZoom) {
  setup.cameraController = true;
  startLevel();
  const float fitted = camera().orthographicSize;
  const int id = puzzle().movedPieces.back();
  dragPiece(id, pieceCentre(id) + Vec3{0.3f, 0.2f, 0}, 2);
  ASSERT_EQ(puzzle().GetCurrentPiece(), nullptr);
  // Where the piece was dropped, on the empty table or on another piece: a tap is one tap.
  host.touchDown(0, toScreen({1.5f, 4}));
  host.step();
  host.touchUp(0);
  host.step();
  EXPECT_FLOAT_EQ(camera().orthographicSize, fitted);
  // Two taps on the empty table still zoom in.
  host.step(30);
  for (int k = 0; k < 2; ++k) {
    host.touchDown(0, toScreen({1.5f, 4}));
    host.step();
    host.touchUp(0);
    host.step(3);
  }
  EXPECT_LT(camera().orthographicSize, fitted);
}

TEST_F(LevelTest, TheZoomReachesFingerSizedPiecesAndOutToTheWholeTable) {
  setup.cameraController = true;
  struct Case {
    int cols, rows, width, height;
    // Screen pixels in one point; sizes for fingers are judged in points.
    float uiScale;
  };
  // A phone held upright and turned (points are three pixels), and a desktop window.
  for (const Case c : {Case{35, 35, 1170, 2532, 3}, Case{12, 9, 2532, 1170, 3}, Case{3, 2, 1280, 720, 1}}) {
    const std::string what = std::to_string(c.cols) + "x" + std::to_string(c.rows) + " on " + std::to_string(c.width) +
                             "x" + std::to_string(c.height);
    setup.cols = c.cols;
    setup.rows = c.rows;
    freshStart();
    host.setScreenSize(c.width, c.height);
    engine().screen().uiScale = c.uiScale;
    startLevel();
    const float fitted = camera().orthographicSize;
    const float h = static_cast<float>(c.height);
    // The view is twice orthographicSize high, so h divided by that is pixels per unit, and
    // uiScale turns pixels into points. On the upright phone, 57 points need a size of at most
    // 2532 / (2 * 57 * 3), about 7.4.
    auto piecePoints = [&] { return h / (2 * camera().orthographicSize) / c.uiScale; };  // pieces are 1 unit
    // The fingers start 300 pixels apart. A spread of 100 takes them to 500, which zooms in, and
    // -100 brings them to 100, which zooms out. Thirty repeats are meant to reach the zoom's limit
    // whatever a single pinch achieves.
    auto pinch = [&](float spread) {
      for (int i = 0; i < 30; ++i) {
        const Vec2 mid{0.5f * static_cast<float>(c.width), 0.5f * h};
        host.touchDown(0, mid - Vec2{150, 0});
        host.touchDown(1, mid + Vec2{150, 0});
        host.step();
        host.touchMove(0, mid - Vec2{150 + spread, 0});
        host.touchMove(1, mid + Vec2{150 + spread, 0});
        host.step();
        host.touchUp(0);
        host.touchUp(1);
        host.step(30);
      }
    };
    pinch(100);
    EXPECT_GE(piecePoints(), 57.0f) << what << ": zoomed in all the way";
    EXPECT_LT(camera().orthographicSize, 0.45f * fitted) << what;
    pinch(-100);
    EXPECT_GE(camera().orthographicSize, fitted) << what << ": zoomed out, the whole table shows";
  }
}

// ---- Pause ----------------------------------------------------------------------------------------------

TEST_F(LevelTest, EscapePausesAndResumes) {
  startLevel();
  // The release of the key is what toggles the pause, not the press.
  host.releaseKey(Key::Escape);
  host.step();
  EXPECT_EQ(engine().time().timeScale(), 0);
  EXPECT_TRUE(node("PausePanel").activeSelf());
  EXPECT_FALSE(engine().input().cursorConfined());

  // Nothing can be picked up during the pause.
  const int id = puzzle().movedPieces.back();
  host.touchDown(0, toScreen(pieceCentre(id)));
  host.step(2);
  EXPECT_EQ(puzzle().GetCurrentPiece(), nullptr);
  // The finger is lifted while still paused, so the resumed game does not find one already resting
  // on a piece.
  host.touchUp(0);
  host.step();

  host.releaseKey(Key::Escape);
  host.step();
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_FALSE(node("PausePanel").activeSelf());
  EXPECT_TRUE(engine().input().cursorConfined());
}

TEST_F(LevelTest, ResetDuringAPauseScattersAgainAndResumesWithThePanelPutAway) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.hintLimit = 2; };
  startLevel();
  puzzle().ReturnPiece(puzzle().movedPieces.front(), 0);
  // The same call twice returns two different pieces, because the first has already taken its
  // piece out of the front of movedPieces.
  puzzle().ReturnPiece(puzzle().movedPieces.front(), 0);
  ASSERT_EQ(puzzle().movedPieces.size(), 7u);
  puzzle().SaveProgress("TestPuzzle");

  game().Pause();
  game().ResetPuzzle();
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_FALSE(node("PausePanel").activeSelf()) << "never a running game under the pause panel";
  EXPECT_TRUE(engine().input().cursorConfined());
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);
  // The progress entry is emptied but kept, while the positions entry is removed. The default
  // "absent" tells an empty entry from a missing one, just as -99 does for the hints.
  EXPECT_EQ(prefs().getString("TestPuzzle", "absent"), "");
  EXPECT_FALSE(prefs().hasKey("TestPuzzle_Positions"));
  EXPECT_EQ(prefs().getInt("TestPuzzle_hints", -99), 2);
  EXPECT_EQ(game().GetRemainingHints(), 2);
  EXPECT_TRUE(node("Hints").activeSelf());
  EXPECT_EQ(game().hintCounterUI->text, "2");

  // Pause is a toggle, so the reset must also clear the controller's own paused state. If it only
  // restored the time scale, this call would resume instead of pausing.
  game().Pause();
  EXPECT_EQ(engine().time().timeScale(), 0) << "the next press pauses";
  EXPECT_TRUE(node("PausePanel").activeSelf());
}

// ---- Winning --------------------------------------------------------------------------------------------

TEST_F(LevelTest, TheWinSequenceShowsTheFinishedPicture) {
  struct Case {
    const char* name;
    // These three are the conditions of the case. The two fields after them are what the win must
    // then show.
    bool background, invert, loseShown;
    bool piecesHidden;
    bool fades;
  };
  for (const Case c :
       {Case{"normal", true, false, false, true, true}, Case{"no background", false, false, false, false, false},
        Case{"inverted rules", true, true, false, false, false},
        Case{"lose panel shown", true, false, true, true, false}}) {
    freshStart();
    setup.background = c.background;
    setup.tweak = [c](Scene&, GameController& g, PuzzleController&) { g.invertRules = c.invert; };
    startLevel();
    // Drops what the start of the level recorded, so the count of win plays below covers the
    // finish alone.
    host.audio().clear();
    puzzle().ReturnAll(0);
    host.step();  // the puzzle reports completion

    EXPECT_TRUE(game().IsGameFinished()) << c.name;
    EXPECT_TRUE(node("WinPanel").activeSelf()) << c.name;
    EXPECT_EQ(host.audio().currentClip(*musicPlayer()), "win") << c.name;
    EXPECT_FALSE(musicPlayer()->loop) << c.name;
    EXPECT_EQ(puzzle().pieces[0].transform->activeSelf(), !c.piecesHidden) << c.name;

    // Shown only after the win has begun, so the pieces are already hidden in this case, but the
    // background must not go on fading in.
    if (c.loseShown) node("LosePanel").setActive(true);
    host.step(60);
    EXPECT_EQ(count(Kind::Play, "win"), 1) << c.name << ": the finished puzzle is not played on";
    // The checks that follow dereference the background, which this case does not have.
    if (!c.background) continue;
    Renderer& bg = *game().background;
    const float alpha = bg.material().color.a;
    if (c.fades) {
      // Fading starts from an alpha of 0.1, the value the cases without a fade still have at the
      // end. After about a second it is only part of the way to 1.
      EXPECT_NEAR(alpha, 0.67f, 0.01f) << c.name;
      EXPECT_LT(alpha, 1.0f) << c.name;
    } else {
      EXPECT_FLOAT_EQ(alpha, 0.1f) << c.name;
    }
    // The fade writes to the material's colour. Sprites share the default material, so the
    // background needs a copy of its own; otherwise they would all turn transparent with it.
    EXPECT_TRUE(bg.hasOwnMaterial()) << c.name;
    EXPECT_FLOAT_EQ(Material::defaultSprite()->color.a, 1.0f) << c.name << ": other sprites keep their colour";
  }
}

TEST_F(LevelTest, TheFadeStandsStillDuringAPause) {
  setup.background = true;
  startLevel();
  puzzle().ReturnAll(0);
  host.step(10);
  const float alpha = game().background->material().color.a;
  // Paused part of the way through the fade. Frames still run during the pause, so a fade counted
  // in frames instead of game time would go on.
  game().Pause();
  host.step(30);
  EXPECT_FLOAT_EQ(game().background->material().color.a, alpha);
}

// ---- Restart, level loads, saving ---------------------------------------------------------------------

TEST_F(LevelTest, RestartClearsTheSavedProgressAndReloadsTheLevel) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.hintLimit = 4; };
  startLevel();
  // Some progress, saved as a level left earlier would have it.
  puzzle().ReturnPiece(puzzle().movedPieces.front(), 0);
  puzzle().SaveProgress("TestPuzzle");
  prefs().setInt("TestPuzzle_hints", 1);
  prefs().setFloat("TestPuzzle_timer", 7.5f);
  // Kept only to compare addresses. The object belongs to the old scene, so the pointer must not
  // be followed after the reload.
  GameController* before = &game();

  game().Pause();
  game().Restart();
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_EQ(prefs().getString("TestPuzzle", "absent"), "");
  EXPECT_FALSE(prefs().hasKey("TestPuzzle_Positions"));
  // The stored 1 is replaced by the level's limit of 4, whereas the timer entry is left as it was.
  EXPECT_EQ(prefs().getInt("TestPuzzle_hints"), 4);
  EXPECT_FLOAT_EQ(prefs().getFloat("TestPuzzle_timer"), 7.5f);

  host.step();  // the reload happens at the end of the frame
  EXPECT_EQ(host.scene().path(), "Level");
  // Leaving for the menu saves the level, so a reload that did the same would bring back the
  // progress just cleared. Restart has to keep that save from happening.
  EXPECT_NE(&game(), before);
  // Leaving by the reload saved nothing: the level starts from scratch.
  EXPECT_EQ(prefs().getString("TestPuzzle", "absent"), "");
  host.step(20);
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);
  EXPECT_EQ(game().GetRemainingHints(), 4);
}

TEST_F(LevelTest, LoadLevelResumesTimeAndLoadsByBuildIndex) {
  startLevel();
  game().Pause();
  // Time runs again as soon as the call returns, but the scene changes only in the following
  // frame, so the path is checked after a step.
  game().LoadLevel(0);
  EXPECT_EQ(engine().time().timeScale(), 1);
  host.step();
  EXPECT_EQ(host.scene().path(), "Menu");
}

TEST_F(LevelTest, SaveWritesProgressHintsAndTheTimer) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.hintLimit = 3; };
  startLevel();
  puzzle().ReturnPiece(4, 0);
  host.step(40);
  game().Save();
  EXPECT_EQ(prefs().getString("TestPuzzle"), "4|");
  EXPECT_TRUE(prefs().hasKey("TestPuzzle_Positions"));
  EXPECT_EQ(prefs().getInt("TestPuzzle_hints"), 3);
  // Saving and reading happen within one frame, so game time is the same in both and the values
  // can be compared closely.
  EXPECT_FLOAT_EQ(prefs().getFloat("TestPuzzle_timer"), 20 - engine().time().gameTime());

  // More than 20 seconds of play: the value goes below zero. Paused time does not count.
  game().Pause();
  host.step(600);
  game().Save();
  EXPECT_FLOAT_EQ(prefs().getFloat("TestPuzzle_timer"), 20 - engine().time().gameTime());
  EXPECT_GT(prefs().getFloat("TestPuzzle_timer"), 0);
  game().Pause();
  // Another 20 s of unpaused play. With the second or so from before, game time passes 20 and the
  // stored value ends about 1 below zero.
  host.step(1200);
  game().Save();
  EXPECT_LT(prefs().getFloat("TestPuzzle_timer"), 0);
}

// ---- Music and sounds ----------------------------------------------------------------------------------

TEST_F(LevelTest, MusicSwitchStopsAndRestartsTheLevelMusicAndIsShared) {
  startLevel();
  AudioSource& music = *musicPlayer();
  game().SetMusicActive(false);
  EXPECT_FALSE(music.enabled());
  EXPECT_FALSE(music.isPlaying());
  EXPECT_FALSE(game().musicToggleUI->isOn());
  // The default -1 tells a switch stored as off from one that was never stored.
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 0);
  // The request is dropped, not kept for later: switching on again starts the looping level music,
  // not the win clip asked for here.
  game().PlayMusic(game().musicWin, false);
  EXPECT_FALSE(music.isPlaying()) << "a switched-off player plays nothing";

  game().SetMusicActive(true);
  EXPECT_EQ(host.audio().currentClip(music), "main");
  EXPECT_TRUE(music.loop);
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 1);

  // Switched off here (or in the menu), it stays off in the next level.
  game().SetMusicActive(false);
  // Cleared so that the count of main plays covers only the new level, where a player that is
  // switched off must not start the music even once.
  host.audio().clear();
  loadLevel();
  EXPECT_FALSE(musicPlayer()->enabled());
  EXPECT_FALSE(game().musicToggleUI->isOn());
  EXPECT_EQ(count(Kind::Play, "main"), 0);
}

TEST_F(LevelTest, SoundSwitchSilencesThePieceSounds) {
  startLevel();
  game().PlaySound(game().soundGrab);
  game().PlaySound(game().soundDrop);
  EXPECT_EQ(count(Kind::OneShot, "grab"), 1);
  EXPECT_EQ(count(Kind::OneShot, "drop"), 1) << "two sounds asked in one frame both play";

  game().SetSoundActive(false);
  EXPECT_FALSE(soundPlayer()->enabled());
  EXPECT_FALSE(game().soundToggleUI->isOn());
  EXPECT_EQ(prefs().getInt("SoundPlayer", -1), 0);
  host.touchDown(0, toScreen(pieceCentre(puzzle().movedPieces.back())));
  host.step();
  // Makes sure a piece really was grabbed. Otherwise the unchanged count could simply mean that
  // the touch had missed.
  ASSERT_NE(puzzle().GetCurrentPiece(), nullptr);
  EXPECT_EQ(count(Kind::OneShot, "grab"), 1);
  host.touchUp(0);
  host.step();

  // The stored switch is applied at the next start, and the toggle shows it.
  prefs().setInt("SoundPlayer", 1);
  // The toggle is built switched off while the stored value says on, so it can only end up on if
  // the start copies the stored value to it.
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.soundToggleUI->isOnField = false; };
  loadLevel();
  EXPECT_TRUE(soundPlayer()->enabled());
  EXPECT_TRUE(game().soundToggleUI->isOn());
}

TEST_F(LevelTest, SwitchesWithoutPlayersStoreNothing) {
  setup.audio = false;
  loadLevel();
  // There is no player to switch, so the call must leave the stored choice alone. The setting is
  // shared between levels, and writing it here would affect levels that do have music.
  game().SetMusicActive(false);
  game().SetSoundActive(false);
  EXPECT_FALSE(prefs().hasKey("MusicPlayer"));
  EXPECT_FALSE(prefs().hasKey("SoundPlayer"));
}

}  // namespace
}  // namespace tess::test
