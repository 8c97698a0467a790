// The player's statistics as a level is played: each piece, hint, second and finish counted once, and
// kept in the store over a restart of the game.
#include "LevelFixture.h"
#include "platform/PlayStatistics.h"
#include "platform/services/PrefsFile.h"

namespace tess::test {
namespace {

Vec3 home(int id, int cols = 3) { return gridCellCenter(id % cols, id / cols); }

TEST_F(LevelTest, EveryPieceHintSecondAndFinishCountsOnceAndOutlivesARestart) {
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) {
    g.statisticsKind = "level";
    g.statisticsLevel = 7;
    g.hintLimit = 3;
  };
  startLevel();
  for (int placed = 0; placed < 2; ++placed) {
    const int id = puzzle().movedPieces.back();
    dragPiece(id, home(id));
    host.step(30);
  }
  game().UseHint();
  EXPECT_EQ(prefs().getInt(PlayStatistics::kPiecesPlaced), 2) << "a hinted piece is a hint, not a piece placed";
  EXPECT_EQ(prefs().getInt(PlayStatistics::kHintsUsed), 1);

  // Leaving and coming back restores three placed pieces without counting them again.
  ASSERT_TRUE(engine().loadSceneNow("Menu"));
  loadLevel();
  host.step(10);
  ASSERT_EQ(puzzle().movedPieces.size(), 6u);
  EXPECT_EQ(prefs().getInt(PlayStatistics::kPiecesPlaced), 2);

  host.step(300);
  const float played = game().GetPlayTime();
  puzzle().ReturnAll(0);
  host.step();
  ASSERT_TRUE(game().IsGameFinished());
  // The win panel again, a turned screen and a suspend: still one finish.
  game().winUI->setActive(false);
  host.setScreenSize(720, 1280);
  host.step(60);
  game().winUI->setActive(true);
  game().onSuspend();
  EXPECT_EQ(PlayStatistics::Finished(prefs(), PlayStatistics::Kind::Level), 1);
  EXPECT_EQ(PlayStatistics::Finished(prefs(), PlayStatistics::Kind::Made), 0);
  EXPECT_NEAR(PlayStatistics::LevelBest(prefs(), 7), played, 0.05f);

  host.quit();
  host.restartPrefs();
  const PrefsStore disk = PrefsFile::store(host.folder() / "prefs.txt");
  EXPECT_EQ(PlayStatistics::Finished(disk, PlayStatistics::Kind::Level), 1);
  EXPECT_EQ(disk.getInt(PlayStatistics::kPiecesPlaced), 2);
  EXPECT_EQ(disk.getInt(PlayStatistics::kHintsUsed), 1);
  // Whole seconds of play, both visits (each may leave part of a second uncounted), not the time after the win.
  EXPECT_GT(played, 3.0f);
  EXPECT_NEAR(static_cast<float>(disk.getInt(PlayStatistics::kSecondsPlayed)), played, 2.0f);

  // Played again after the restart, the counts go on from what was kept.
  loadLevel();
  host.step(5);
  puzzle().ReturnAll(0);
  host.step();
  EXPECT_EQ(PlayStatistics::Finished(prefs(), PlayStatistics::Kind::Level), 2);
}

TEST(PlayStatisticsBests, ALevelOrAGridKeepsItsFastestFinishAndKindsCountApart) {
  PrefsStore prefs;
  using Kind = PlayStatistics::Kind;
  PlayStatistics::CountFinish(prefs, Kind::Made, 0, "Puzzle_levels/level-002.jpg_6x4", 90);
  PlayStatistics::CountFinish(prefs, Kind::Made, 0, "Puzzle_photo.png_6x4", 75);
  PlayStatistics::CountFinish(prefs, Kind::Made, 0, "Puzzle_photo.png_3x3", 80);
  PlayStatistics::CountFinish(prefs, Kind::Made, 0, "Puzzle_photo.png_6x4", 120);
  PlayStatistics::CountFinish(prefs, Kind::Level, 12, "Puzzle_levels/level-012.jpg_5x4", 63);
  PlayStatistics::CountFinish(prefs, Kind::Level, 3, "Puzzle_levels/level-003.jpg_3x3", 20);
  PlayStatistics::CountFinish(prefs, Kind::Daily, 0, "Daily_2027-01-05", 300);
  PlayStatistics::CountFinish(prefs, Kind::None, 0, "Puzzle_x_2x2", 5);

  EXPECT_EQ(PlayStatistics::Finished(prefs, Kind::Made), 4);
  EXPECT_EQ(PlayStatistics::Finished(prefs, Kind::Level), 2);
  EXPECT_EQ(PlayStatistics::Finished(prefs, Kind::Daily), 1);
  using Grid = std::pair<std::string, float>;
  EXPECT_EQ(PlayStatistics::MadeBests(prefs), (std::vector<Grid>{{"3x3", 80.0f}, {"6x4", 75.0f}}));
  using Level = std::pair<std::int32_t, float>;
  EXPECT_EQ(PlayStatistics::LevelBests(prefs), (std::vector<Level>{{3, 20.0f}, {12, 63.0f}}));

  for (const char* name : {"Puzzle_x", "Puzzle_x_6x", "Puzzle_x_0x4", "Puzzle_x_6x4b", "Daily_2027-01-05"})
    EXPECT_EQ(PlayStatistics::GridOf(name), "") << name;
}

}  // namespace
}  // namespace tess::test
