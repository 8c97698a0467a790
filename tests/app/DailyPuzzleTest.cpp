// The daily puzzle as the game ships it: from the menu to the calendar and today's puzzle, kept when
// left and gone on with, its finish counted for the streak and the statistics; an earlier day of the
// month played late; the calendar and the statistics page fitting a phone either way up and a desktop.

#include "GameKit.h"
#include "app/DailyStart.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "navigation/DailyCalendar.h"
#include "navigation/DailyPuzzle.h"
#include "navigation/DailyStreak.h"
#include "platform/PlayStatistics.h"

#include <string>

namespace tess::test {
namespace {

// Reads the screens through the names of their nodes, so renaming a label or button in a scene
// breaks these tests.
class DailyGame : public GameKit {
 protected:
  // A missing node or text gives "(none)", which a failed check then prints; an empty label gives
  // "", so the two can be told apart.
  std::string textOf(const std::string& name) {
    SceneNode* n = scene().find(name);
    auto* t = n ? n->getComponent<UIText>() : nullptr;
    return t ? t->text : "(none)";
  }
  // A missing image gives the default colour instead of a crash.
  Rgba colourOf(const std::string& name) {
    SceneNode* n = scene().find(name);
    auto* i = n ? n->getComponent<UIImage>() : nullptr;
    return i ? i->color : Rgba{};
  }
  // Dereferenced unchecked: call it only while the calendar scene is loaded.
  DailyCalendar& calendar() { return *scene().findComponent<DailyCalendar>(); }
  /// Waits for the daily scene's puzzle to be cut and in play.
  bool puzzleInPlay() {
    // The scene's path is checked too, so that a puzzle in another scene does not end the wait
    // early.
    return host.stepUntil([&] { return scene().path() == "scenes/Daily" && puzzle() && game()->enabled(); }, 600);
  }
  // The day number of a day in January 2027, the form in which the streak takes its dates.
  std::int64_t day(std::int32_t d) { return CivilDate{2027, 1, d}.days(); }
};

// Follows one day from the menu to the win panel and back, checking at each return to the calendar
// that the play button, the day's colour and the streak agree with what was played.
TEST_F(DailyGame, TodaysPuzzleIsPlayedFromTheMenuKeptWhenLeftAndItsFinishCountsForTheStreak) {
  ASSERT_TRUE(opened) << errors();
  // The date is set before the scenes load, as the calendar and the puzzle both depend on it.
  engine().clock().setLocalNoon({2027, 1, 4});  // a Monday
  ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
  host.step(2);
  tap("Daily Button");
  ASSERT_TRUE(waitForScene("scenes/DailyCalendar", 5)) << errors();
  host.step();
  EXPECT_EQ(textOf("Today Label"), "Today, Monday: 48 pieces");
  EXPECT_EQ(textOf("Play Button Label"), "Play");
  EXPECT_EQ(textOf("Month Label"), "January 2027");
  EXPECT_EQ(textOf("Streak Label"), "Streak 0 days - best 0");

  tap("Play Button");
  ASSERT_TRUE(puzzleInPlay()) << errors();
  // Worked out here from the date alone, to be compared with the seed the game has written to the
  // prefs.
  const DailyPuzzle expected = DailyPuzzle::Of({2027, 1, 4}, 12);
  EXPECT_EQ(puzzle()->node().name(), "Daily_2027-01-04");
  EXPECT_EQ(puzzle()->pieces.size(), 48u);
  EXPECT_EQ(game()->statisticsKind, "daily");
  EXPECT_EQ(engine().prefs().getString("Daily_2027-01-04_Cut"), "seed=" + std::to_string(expected.seed) + ";")
      << "the knobs come from the date, not the clock's millisecond";
  EXPECT_EQ(textOf("Level Title"), "Daily - 4 January");
  // The pieces must come to rest before one can be dragged.
  host.step(60);  // the scatter
  ASSERT_TRUE(dragOnePieceHome());
  const std::size_t away = puzzle()->movedPieces.size();
  // One of the 48 pieces is home, so 47 are left; the same count must come back after leaving the
  // scene.
  ASSERT_EQ(away, 47u);

  // Left for the calendar and opened again: the same puzzle, going on where it was.
  ASSERT_TRUE(engine().loadSceneNow("scenes/DailyCalendar"));
  host.step();
  EXPECT_EQ(textOf("Play Button Label"), "Continue");
  // Cells run from Monday, and this month's 1st is in cell 5, so day d is in cell d + 4: the 4th
  // is in cell 8.
  EXPECT_EQ(colourOf("Day 8"), calendar().startedColour) << "4 January 2027: the first Monday, the second row";
  tap("Play Button");
  ASSERT_TRUE(puzzleInPlay()) << errors();
  EXPECT_EQ(puzzle()->movedPieces.size(), away);

  host.step(120);
  // Stands in for dragging the other 47 pieces home.
  puzzle()->ReturnAll(0);
  // The finish is waited for, as it need not follow in the same step; the counts below are only
  // read after it.
  ASSERT_TRUE(host.stepUntil([&] { return game()->IsGameFinished(); }, 10));
  EXPECT_EQ(PlayStatistics::Finished(engine().prefs(), PlayStatistics::Kind::Daily), 1);
  EXPECT_EQ(DailyStreak::Current(engine().prefs(), day(4)), 1);

  // Read while the daily scene is still loaded, because the calendar's label is compared with it
  // after the scene has changed.
  const float best = game()->GetBestTime();
  ASSERT_GT(best, 0);
  tap("Win Calendar Button");
  ASSERT_TRUE(waitForScene("scenes/DailyCalendar", 5));
  host.step();
  EXPECT_EQ(textOf("Play Button Label"), "Done in " + DailyCalendar::TimeText(best) + " - again");
  EXPECT_EQ(colourOf("Day 8"), calendar().doneColour);
  EXPECT_EQ(textOf("Streak Label"), "Streak 1 day - best 1");
}

// A late finish must show in the statistics and on its day, yet leave both the current and the
// best streak at 0.
TEST_F(DailyGame, AnEarlierDayOfTheMonthIsPlayedLateWithoutCountingForTheStreak) {
  ASSERT_TRUE(opened) << errors();
  engine().clock().setLocalNoon({2027, 1, 6});  // a Wednesday
  // Divides the days before today: the 1st counts as earlier, while the 5th, unplayed and after
  // the 2nd, counts as missed.
  DailyStreak::See(engine().prefs(), day(2));   // the game was first opened on the 2nd
  ASSERT_TRUE(engine().loadSceneNow("scenes/DailyCalendar"));
  host.step();
  // January 2027 begins on a Friday, the fifth cell; the cells of days to come cannot be pressed.
  EXPECT_FALSE(shown("Day 4"));
  EXPECT_EQ(textOf("Day 5 Label"), "1");
  // Cell 10 is the 6th, today, which the calendar puts in brackets.
  EXPECT_EQ(textOf("Day 10 Label"), "[6]");
  EXPECT_EQ(colourOf("Day 9"), calendar().missedColour);
  EXPECT_EQ(colourOf("Day 5"), calendar().earlierColour) << "the 1st, before the game was first opened";
  // Cell 11 is the 7th, tomorrow.
  EXPECT_FALSE(scene().find("Day 11")->getComponent<UIButton>()->interactable);

  tap("Day 5");
  ASSERT_TRUE(puzzleInPlay()) << errors();
  EXPECT_EQ(puzzle()->node().name(), "Daily_2027-01-01");
  EXPECT_EQ(puzzle()->pieces.size(), 168u) << "a Friday's size";
  puzzle()->ReturnAll(0);
  ASSERT_TRUE(host.stepUntil([&] { return game()->IsGameFinished(); }, 10));
  EXPECT_EQ(DailyStreak::Current(engine().prefs(), day(6)), 0);
  EXPECT_EQ(DailyStreak::Best(engine().prefs()), 0);
  // The same finish that left the streak alone is counted here.
  EXPECT_EQ(PlayStatistics::Finished(engine().prefs(), PlayStatistics::Kind::Daily), 1);
  EXPECT_EQ(DailyCalendar::StateOf(engine().prefs(), day(1), day(6)), DailyCalendar::DayState::Done);
}

// Turns back from February 2027 to December 2026 and forward again, checking where the month
// buttons stop and which days can be pressed.
TEST_F(DailyGame, TheMonthsBeforeAreLookedAtBackToTheFirstOneTheGameShowed) {
  ASSERT_TRUE(opened) << errors();
  PrefsStore& prefs = engine().prefs();
  // Makes December 2026 the earliest month that can be reached.
  DailyStreak::See(prefs, CivilDate{2026, 12, 20}.days());
  // A stored best time is enough for the 20th to show as done, so no puzzle has to be played for
  // it.
  prefs.setFloat("Daily_2027-01-20_bestTime", 300);
  engine().clock().setLocalNoon({2027, 2, 3});
  ASSERT_TRUE(engine().loadSceneNow("scenes/DailyCalendar"));
  host.step();
  // Looks the button up afresh on each call, and needs both the node and its button to exist.
  auto pressable = [&](const std::string& name) { return scene().find(name)->getComponent<UIButton>()->interactable; };
  EXPECT_EQ(textOf("Month Label"), "February 2027");
  EXPECT_FALSE(pressable("Next Month Button")) << "no month to come";

  tap("Previous Month Button");
  EXPECT_EQ(textOf("Month Label"), "January 2027");
  // January's cells are four ahead of its dates, so the 20th is in cell 24.
  EXPECT_EQ(colourOf("Day 24"), calendar().doneColour) << "the 20th";
  EXPECT_FALSE(pressable("Day 24")) << "an earlier month is looked at, not played";
  tap("Previous Month Button");
  EXPECT_EQ(textOf("Month Label"), "December 2026");
  // December 2026 begins on a Tuesday, the second cell, which puts the 18th in cell 19.
  EXPECT_EQ(colourOf("Day 19"), calendar().earlierColour) << "the 18th, before the game first showed the calendar";
  EXPECT_FALSE(pressable("Previous Month Button")) << "nothing before the first month the game showed";

  // Two taps, through January and back to the current month.
  tap("Next Month Button");
  tap("Next Month Button");
  EXPECT_EQ(textOf("Month Label"), "February 2027");
  // February 2027 begins in the first cell. The 1st is already past on the 3rd but can be played,
  // as it belongs to the current month.
  tap("Day 1");  // Monday the 1st
  ASSERT_TRUE(puzzleInPlay()) << errors();
  EXPECT_EQ(puzzle()->node().name(), "Daily_2027-02-01");
}

// Fills the prefs directly through the counting functions, so each number on the page can be
// traced to a call here without playing.
TEST_F(DailyGame, TheStatisticsPageShowsTheCountsAndTurnsThroughTheBestTimes) {
  ASSERT_TRUE(opened) << errors();
  PrefsStore& prefs = engine().prefs();
  // Level n gets a best time of 30 + n seconds, so each row shows which level it came from: level
  // 1 has 0:31 and level 8 has 0:38.
  for (std::int32_t level = 1; level <= 9; ++level)
    PlayStatistics::CountFinish(prefs, PlayStatistics::Kind::Level, level, "", 30.0f + static_cast<float>(level));
  // 125 seconds show as 2:05, and the grid at the end of the name becomes "6 x 4" in the row.
  PlayStatistics::CountFinish(prefs, PlayStatistics::Kind::Made, 0, "Puzzle_a.png_6x4", 125);
  PlayStatistics::AddPiecesPlaced(prefs, 321);
  // 3900 seconds are 65 minutes, shown as 1 h 05 min.
  PlayStatistics::AddSecondsPlayed(prefs, 3900);
  PlayStatistics::AddHintUsed(prefs);
  ASSERT_TRUE(engine().loadSceneNow("scenes/Statistics"));
  host.step();
  EXPECT_EQ(textOf("Levels Label"), "Levels finished  9");
  EXPECT_EQ(textOf("Daily Label"), "Daily puzzles finished  0");
  EXPECT_EQ(textOf("Made Label"), "Own puzzles finished  1");
  EXPECT_EQ(textOf("Pieces Label"), "Pieces placed  321");
  EXPECT_EQ(textOf("Time Label"), "Time played  1 h 05 min");
  EXPECT_EQ(textOf("Hints Label"), "Hints used  1");
  EXPECT_EQ(textOf("Best Row 1"), "Level 1   0:31");
  EXPECT_EQ(textOf("Page Label"), "1 / 2");
  tap("Next Page Button");
  // Nine levels and one made puzzle give ten rows. Seven fill the first page, leaving levels 8 and
  // 9 and the made puzzle for the second, so its fourth row is empty.
  EXPECT_EQ(textOf("Best Row 1"), "Level 8   0:38");
  EXPECT_EQ(textOf("Best Row 3"), "Made 6 x 4   2:05");
  EXPECT_EQ(textOf("Best Row 4"), "");
  tap("Next Page Button");
  EXPECT_EQ(textOf("Page Label"), "1 / 2") << "round to the first page";
}

// Runs the layout test once for each screen size; it has none of the helpers of `DailyGame`.
class DailyScreensOn : public GameKit, public ::testing::WithParamInterface<Size> {};

// A phone upright, the same phone on its side, and a desktop.
INSTANTIATE_TEST_SUITE_P(Screens, DailyScreensOn, ::testing::Values(Size{360, 640}, Size{640, 360}, Size{1280, 720}),
                         [](const auto& p) {
                           // Gives names such as "360x640", made of letters and digits alone, as
                           // the test framework requires of a parameter's name.
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_P(DailyScreensOn, TheCalendarTheStatisticsTheDailyPuzzleAndTheMenusDailyButtonFitTheScreen) {
  ASSERT_TRUE(opened) << errors();
  host.setScreenSize(GetParam().width, GetParam().height);
  for (const char* path : {"scenes/DailyCalendar", "scenes/Statistics"}) {
    ASSERT_TRUE(engine().loadSceneNow(path)) << errors();
    host.step(2);
    // Made a string first, since comparing two `const char*` would compare addresses, not text.
    if (std::string(path) == "scenes/DailyCalendar")
      expectPanelsFit({"Today Panel", "Month Panel"}, GetParam());
    else
      expectPanelsFit({"Totals Panel", "Best Panel"}, GetParam());
  }
  // A Sunday's 300 pieces, with the buttons over them and the panels of the daily scene.
  engine().clock().setLocalNoon({2027, 1, 10});
  // Loaded directly, without a day picked in the calendar, so the puzzle is that of the clock's
  // date.
  ASSERT_TRUE(engine().loadSceneNow("scenes/Daily")) << errors();
  // Cutting takes many steps, and the panels are measured only once the game is in play.
  ASSERT_TRUE(host.stepUntil([&] { return puzzle() && game()->enabled(); }, 600)) << errors();
  EXPECT_EQ(puzzle()->pieces.size(), 300u);
  expectPanelsFit({"HUD", "Pause Panel", "Win Panel", "Preview Panel"}, GetParam());

  ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
  host.step(2);
  const RectF daily = rectOf("Daily Button");
  EXPECT_TRUE(inside(daily, GetParam())) << describe(daily);
  // The button must fit the screen and also stay clear of the menu's box, which a small screen
  // could push into it.
  EXPECT_FALSE(overlap(daily, rectOf("Menu Box"))) << describe(daily) << " " << describe(rectOf("Menu Box"));
}

}  // namespace
}  // namespace tess::test
