// A level played by touch from scatter to win, and progress kept across leaving, suspending and quitting.
#include "LevelFixture.h"
#include "platform/services/PrefsFile.h"

namespace tess::test {
namespace {

using Kind = RecordingAudioOutput::Kind;

Vec3 home(int id, int cols = 3) { return gridCellCenter(id % cols, id / cols); }

bool allHome(PuzzleController& p) {
  for (std::size_t i = 0; i < p.pieces.size(); ++i)
    if (distance(p.pieces[i].transform->position(), home(static_cast<int>(i))) > 1e-4f) return false;
  return true;
}

// What a fresh start of the application would read from disk.
PrefsStore storeOnDisk(HeadlessHost& host) { return PrefsFile::store(host.folder() / "prefs.txt"); }

TEST_F(LevelTest, APuzzleIsPlayedByTouchFromScatterToWinAndIsAFreshGameAfterAQuit) {
  setup.background = true;
  setup.cameraController = true;
  startLevel();
  ASSERT_EQ(puzzle().movedPieces.size(), 9u);
  host.audio().clear();

  for (int guard = 0; guard < 9 && !puzzle().movedPieces.empty(); ++guard) {
    const int id = puzzle().movedPieces.back();
    dragPiece(id, home(id));
    EXPECT_EQ(puzzle().GetCurrentPiece(), nullptr);
    if (puzzle().movedPieces.empty()) break;
    host.step(20);  // the glide home; the next release comes too late for a double tap
  }
  ASSERT_TRUE(puzzle().movedPieces.empty());
  EXPECT_EQ(count(Kind::OneShot, "grab"), 9);
  EXPECT_EQ(count(Kind::OneShot, "assemble"), 9);
  EXPECT_EQ(count(Kind::OneShot, "drop"), 0);
  EXPECT_FALSE(game().IsGameFinished()) << "completion is reported on the next frame";

  host.step();
  EXPECT_TRUE(game().IsGameFinished());
  EXPECT_TRUE(node("WinPanel").activeSelf());
  EXPECT_EQ(host.audio().currentClip(*musicPlayer()), "win");
  EXPECT_FALSE(puzzle().pieces[4].transform->activeSelf()) << "the picture alone shows the finished puzzle";
  host.step(60);
  EXPECT_TRUE(allHome(puzzle())) << "every glide has ended on its home place";
  EXPECT_GT(game().background->material().color.a, 0.6f);

  host.quit();
  EXPECT_EQ(storeOnDisk(host).getString("TestPuzzle"), "0|1|2|3|4|5|6|7|8|");
  host.restartPrefs();
  loadLevel();
  // Opened again after the finish, the puzzle is a fresh game, not a finished table with nothing to do.
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);
  host.step();
  EXPECT_FALSE(game().IsGameFinished());
  EXPECT_FALSE(node("WinPanel").activeSelf());
}

TEST_F(LevelTest, ADroppedPieceAwayFromHomeStaysLooseAndSoundsTheDrop) {
  startLevel();
  const int id = puzzle().movedPieces.back();
  dragPiece(id, home(id) + Vec3{1.5f, 0, 0});
  EXPECT_EQ(count(Kind::OneShot, "drop"), 1);
  EXPECT_EQ(count(Kind::OneShot, "assemble"), 0);
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);
}

TEST_F(LevelTest, LeavingTheLevelKeepsItsProgressForTheNextStart) {
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"LoadLevel",
       [this] {
         game().LoadLevel(0);
         host.step();
       }},
      {"another component's scene load",
       [this] {
         engine().loadScene("Menu");
         host.step();
       }},
      {"suspended, then ended by the system", [this] { engine().suspend(); }},
  };
  for (const Case& c : cases) {
    freshStart();
    startLevel();
    puzzle().ReturnPiece(4, 0);
    puzzle().MovePiece(0, {-4, 0.5f, 0}, false, 0);
    // Some hints in hand, as a level played earlier would have left them.
    prefs().setInt("TestPuzzle_hints", 2);
    game().Load();

    c.leave();
    const PrefsStore disk = storeOnDisk(host);
    EXPECT_EQ(disk.getString("TestPuzzle", "absent"), "4|") << c.name;
    EXPECT_TRUE(disk.hasKey("TestPuzzle_Positions")) << c.name;
    EXPECT_EQ(disk.getInt("TestPuzzle_hints"), 2) << c.name;
    EXPECT_TRUE(disk.hasKey("TestPuzzle_timer")) << c.name;

    // The next start: the placed piece is home and the loose one where it was left.
    host.restartPrefs();
    loadLevel();
    EXPECT_EQ(puzzle().movedPieces.size(), 8u) << c.name;
    EXPECT_EQ(puzzle().pieces[4].transform->position(), home(4)) << c.name;
    EXPECT_EQ(puzzle().pieces[0].transform->position(), Vec3(-4, 0.5f, 0)) << c.name;
    EXPECT_EQ(game().GetRemainingHints(), 2) << c.name;
  }
}

TEST_F(LevelTest, AfterRestartTheNextStartBeginsFromScratch) {
  startLevel();
  puzzle().ReturnPiece(4, 0);
  game().Restart();
  host.step();
  host.quit();
  host.restartPrefs();
  loadLevel();
  host.step(20);
  EXPECT_EQ(puzzle().movedPieces.size(), 9u);
}

TEST_F(LevelTest, AControllerThatNeverStartedItsPuzzleLeavesTheSavedProgressAlone) {
  prefs().setString("TestPuzzle", "0|1|");
  prefs().setString("TestPuzzle_Positions", "2/-3/0.5/0/0|");
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) { g.setEnabled(false); };
  loadLevel();
  ASSERT_FALSE(puzzle().IsPrepared());
  ASSERT_TRUE(engine().loadSceneNow("Menu"));
  EXPECT_EQ(prefs().getString("TestPuzzle"), "0|1|");
  EXPECT_EQ(prefs().getString("TestPuzzle_Positions"), "2/-3/0.5/0/0|");
}

}  // namespace
}  // namespace tess::test
