// The daily puzzle: what the date draws, the week's sizes, the streak over sequences of days, and the
// calendar's reading of what became of each day.
#include "core/CivilDate.h"
#include "navigation/DailyCalendar.h"
#include "navigation/DailyPuzzle.h"
#include "navigation/DailyStreak.h"
#include "platform/Clock.h"
#include "platform/PrefsStore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tess::test {
namespace {

// Everything below counts in whole days from 1 January 1970, which is day 0. dayOf(2027, 1, 4),
// the Monday most tests start from, gives 20822.
std::int64_t dayOf(std::int32_t y, std::int32_t m, std::int32_t d) { return CivilDate{y, m, d}.days(); }

TEST(CivilDate, DaysWeekdaysAndMonthLengthsAcrossLeapYearsAndBefore1970) {
  struct Case {
    CivilDate date;
    std::int64_t days;
    // Runs from 1 for Monday to 7 for Sunday: 1 January 1970 was a Thursday, so 4.
    std::int32_t weekday;
    std::int32_t monthLength;
  };
  // 2000 is a leap year because 400 divides it, while 2100 is not, so its February ends on the
  // 28th. The day before 1970 must come out as -1, which tests the arithmetic below zero.
  for (const Case c :
       {Case{{1970, 1, 1}, 0, 4, 31}, Case{{1969, 12, 31}, -1, 3, 31}, Case{{2000, 2, 29}, 11016, 2, 29},
        Case{{2100, 2, 28}, 47540, 7, 28}, Case{{2027, 1, 4}, 20822, 1, 31}, Case{{2024, 12, 31}, 20088, 2, 31}}) {
    EXPECT_EQ(c.date.days(), c.days) << c.date.text();
    EXPECT_EQ(CivilDate::fromDays(c.days), c.date) << c.days;
    EXPECT_EQ(c.date.weekday(), c.weekday) << c.date.text();
    EXPECT_EQ(c.date.daysInMonth(), c.monthLength) << c.date.text();
  }
  EXPECT_EQ((CivilDate{2027, 1, 5}.text()), "2027-01-05");
  EXPECT_FALSE((CivilDate{2027, 2, 29}.valid()));
}

TEST(LocalClock, TheDateIsTheDevicesOwnOnEitherSideOfMidnightAndOfTheDateLine) {
  struct Case {
    const char* what;
    std::int64_t utcSeconds;
    std::int32_t offsetMinutes;
    CivilDate today;
  };
  // Midnight UTC as 5 January begins, in seconds. The cases add the time of day to it.
  const std::int64_t jan5 = dayOf(2027, 1, 5) * 86400;
  // The offset has to be added before the seconds are cut into days. At UTC-5, 60 s past midnight
  // becomes 19:01 on the 4th; at UTC+14, 10:00:01 becomes one second into the 6th. In the last
  // case -3600 s lies in day -1, so the division must round down: rounding towards zero would give
  // 1 January 1970.
  for (const Case c : {Case{"UTC, just after midnight", jan5 + 60, 0, {2027, 1, 5}},
                       Case{"UTC-5 at the same moment: still the evening before", jan5 + 60, -300, {2027, 1, 4}},
                       Case{"UTC+1 at 23:30 UTC: already the next day", jan5 + 23 * 3600 + 1800, 60, {2027, 1, 6}},
                       Case{"UTC+14", jan5 + 10 * 3600 + 1, 14 * 60, {2027, 1, 6}},
                       Case{"before 1970, in the small hours", -3600, 0, {1969, 12, 31}}}) {
    Clock clock;
    clock.setUnixSeconds(c.utcSeconds);
    clock.setUtcOffsetMinutes(c.offsetMinutes);
    EXPECT_EQ(clock.today(), c.today) << c.what;
  }
  Clock noon;
  noon.setLocalNoon({2027, 3, 1}, -600);
  EXPECT_EQ(noon.today(), (CivilDate{2027, 3, 1}));
}

TEST(DailyPuzzle, ADateAlwaysDrawsTheSamePuzzleAndTheNextDayAnother) {
  // Fixed values: a change to the drawing would give players on different versions different puzzles.
  const DailyPuzzle jan5 = DailyPuzzle::Of({2027, 1, 5}, 12);
  // The name doubles as the stem of the stored keys, such as "Daily_2027-01-05_bestTime" further
  // down, so changing its form would cut players off from their saved days.
  EXPECT_EQ(jan5.Name(), "Daily_2027-01-05");
  EXPECT_EQ(jan5.picture, 9);
  EXPECT_EQ(jan5.Pieces(), 70);
  // The second argument is the number of pictures to draw from. A second call with the same date
  // and count must agree in seed, turning and picture, so nothing may depend on earlier calls.
  const DailyPuzzle again = DailyPuzzle::Of({2027, 1, 5}, 12);
  EXPECT_EQ(again.seed, jan5.seed);
  EXPECT_EQ(again.rotate, jan5.rotate);
  EXPECT_EQ(again.picture, jan5.picture);

  std::set<std::int32_t> seeds;
  std::int32_t turnedDays = 0;
  const std::int64_t first = dayOf(2027, 1, 1);
  // Each day of 2027 is compared with the one after it, so the last round reaches 1 January 2028
  // and covers the turn of the year.
  for (std::int64_t d = first; d < first + 365; ++d) {
    const DailyPuzzle today = DailyPuzzle::Of(CivilDate::fromDays(d), 12);
    const DailyPuzzle tomorrow = DailyPuzzle::Of(CivilDate::fromDays(d + 1), 12);
    EXPECT_NE(today.picture, tomorrow.picture) << today.Name();
    // Neighbouring weekdays have different sizes, and the step from Sunday back to Monday goes
    // from 300 pieces to 48.
    EXPECT_NE(today.Pieces(), tomorrow.Pieces()) << today.Name();
    EXPECT_NE(today.Name(), tomorrow.Name());
    EXPECT_GE(today.seed, 0);
    EXPECT_TRUE(today.picture >= 0 && today.picture < 12);
    seeds.insert(today.seed);
    turnedDays += today.rotate ? 1 : 0;
    EXPECT_FALSE(today.date.weekday() == 1 && today.rotate) << "Monday is the gentle day";
  }
  // The set drops repeated seeds, so more than 360 left from 365 days allows four repeats at most.
  EXPECT_GT(seeds.size(), 360u) << "each day its own knobs";
  // 2027 has 52 Mondays, which may not be turned, so the 41 to 119 turned days allowed here fall
  // among the other 313.
  EXPECT_TRUE(turnedDays > 40 && turnedDays < 120) << turnedDays;
  // One picture, or a count the step of seven divides: still a picture within range.
  EXPECT_EQ(DailyPuzzle::Of({2027, 1, 5}, 1).picture, 0);
  EXPECT_LT(DailyPuzzle::Of({2027, 1, 5}, 14).picture, 14);
}

TEST(DailyPuzzle, TheWeekGrowsFromAbout48PiecesOnMondayToAbout300OnSunday) {
  // Indexed from 0 for Monday, while weekday() and WeekdayName() count from 1, hence the i + 1
  // below.
  const std::int32_t expected[7] = {48, 70, 99, 130, 168, 221, 300};
  const std::int64_t monday = dayOf(2027, 1, 4);
  for (std::int32_t i = 0; i < 7; ++i) {
    const DailyPuzzle p = DailyPuzzle::Of(CivilDate::fromDays(monday + i), 12);
    EXPECT_EQ(p.date.weekday(), i + 1);
    EXPECT_EQ(p.Pieces(), expected[i]) << DailyCalendar::WeekdayName(i + 1);
    EXPECT_GE(p.longSide, p.shortSide);
    EXPECT_LE(p.longSide, 35) << "the cut's largest grid";
  }
  const DailyPuzzle sunday = DailyPuzzle::Of(CivilDate::fromDays(monday + 6), 12);
  // 300 pieces are 20 by 15, and on a 1024 by 768 picture both directions give 51.2 pixels a
  // piece, so the pieces are square. The long side of the grid follows the long side of the
  // picture.
  EXPECT_EQ(sunday.ColsFor(1024, 768), 20);
  EXPECT_EQ(sunday.RowsFor(1024, 768), 15);
  EXPECT_EQ(sunday.ColsFor(768, 1024), 15) << "an upright picture takes the grid upright";
  EXPECT_EQ(sunday.RowsFor(768, 1024), 20);
}

// Each step: the day the clock says (days after 2027-01-04) and which day's puzzle is finished on it
// (-1: none, the game was only opened).
struct Finish {
  std::int32_t today;
  std::int32_t puzzle;
};

TEST(DailyStreak, ARunOfDaysEachFinishedOnItsOwnDay) {
  struct Case {
    const char* what;
    std::vector<Finish> finishes;
    std::int32_t seenOn;  ///< the day the streak is read
    // The run as it stands on seenOn, and the longest run so far, which stays when the current one
    // breaks.
    std::int32_t current, best;
  };
  // A run counts as standing on its last day and on the day after. Finishing days 0 and 1
  // therefore reads 2 on day 2 but 0 on day 3, while best keeps 2. In the last row day 5 starts a
  // new run of 1; with the clock back on day 1, that day's puzzle adds nothing because a later day
  // has been seen.
  const std::vector<Case> cases = {
      {"three days running", {{0, 0}, {1, 1}, {2, 2}}, 2, 3, 3},
      {"still standing the next day, before its puzzle", {{0, 0}, {1, 1}}, 2, 2, 2},
      {"a missed day ends it", {{0, 0}, {1, 1}, {3, 3}}, 3, 1, 2},
      {"gone after a whole day without", {{0, 0}, {1, 1}}, 3, 0, 2},
      {"a day played twice counts once", {{0, 0}, {0, 0}, {1, 1}, {1, 1}}, 1, 2, 2},
      {"an earlier day played late counts for nothing", {{0, 0}, {2, 1}}, 2, 0, 1},
      {"an earlier day played late does not mend the gap", {{0, 0}, {2, 1}, {2, 2}}, 2, 1, 1},
      {"the clock put back to the missed day gives no second go", {{0, 0}, {2, 2}, {1, 1}}, 2, 1, 1},
      {"nor once the game has seen the day after it", {{0, 0}, {2, -1}, {1, 1}}, 2, 0, 1},
      {"the clock put back to a day already counted", {{0, 0}, {1, 1}, {0, 0}}, 1, 2, 2},
      {"the clock put back leaves the streak as it was", {{0, 0}, {1, 1}, {2, 2}}, 0, 3, 3},
      {"the clock put forward then right again", {{0, 0}, {5, 5}, {1, 1}}, 1, 1, 1},
  };
  const std::int64_t monday = dayOf(2027, 1, 4);
  for (const Case& c : cases) {
    // A new store for each row, as the streak lives in the preferences and would otherwise carry
    // over.
    PrefsStore prefs;
    for (const Finish f : c.finishes) {
      // See comes first, as when the game is opened. The row with {2, -1} depends on it: merely
      // opening the game on day 2 is enough to close day 1.
      DailyStreak::See(prefs, monday + f.today);
      // The day of the puzzle goes first, then the day on the clock. Swapping them would make a
      // late finish look like an early one.
      if (f.puzzle >= 0) DailyStreak::RecordFinish(prefs, monday + f.puzzle, monday + f.today);
    }
    EXPECT_EQ(DailyStreak::Current(prefs, monday + c.seenOn), c.current) << c.what;
    EXPECT_EQ(DailyStreak::Best(prefs), c.best) << c.what;
  }
}

TEST(DailyStreak, ATimeZoneThatTakesTheDateBackGivesNoSecondGoAndLosesNothing) {
  // Finished on 5 January at 00:30 in UTC+1, then the phone flies to UTC-5, where it is 4 January again.
  PrefsStore prefs;
  Clock clock;
  const std::int64_t moment = dayOf(2027, 1, 4) * 86400 + 23 * 3600 + 1800;  // 23:30 UTC on the 4th
  clock.setUnixSeconds(moment);
  clock.setUtcOffsetMinutes(0);
  DailyStreak::See(prefs, clock.localDay());
  ASSERT_TRUE(DailyStreak::RecordFinish(prefs, dayOf(2027, 1, 4), clock.localDay()));
  // The moment stays the same and only the offset moves: 23:30 UTC on the 4th reads 00:30 on the
  // 5th.
  clock.setUtcOffsetMinutes(60);
  ASSERT_EQ(clock.today(), (CivilDate{2027, 1, 5}));
  EXPECT_TRUE(DailyStreak::RecordFinish(prefs, dayOf(2027, 1, 5), clock.localDay()));
  // The calendar takes a stored best time as the sign of a finished day, so it is written here by
  // hand for the StateOf check below.
  prefs.setFloat("Daily_2027-01-05_bestTime", 200);

  clock.setUtcOffsetMinutes(-300);
  ASSERT_EQ(clock.today(), (CivilDate{2027, 1, 4}));
  // At UTC-5 the clock reads 18:30 on the 4th. Puzzle and date match, yet the finish is refused
  // because the 5th has already been seen.
  EXPECT_FALSE(DailyStreak::RecordFinish(prefs, dayOf(2027, 1, 4), clock.localDay())) << "the 4th is past";
  EXPECT_EQ(DailyStreak::Current(prefs, clock.localDay()), 2);
  EXPECT_EQ(DailyStreak::Best(prefs), 2);
  // Seen from the 4th, the 5th lies ahead and would read as Future, so the check for a finished
  // day has to win over the check of the date.
  EXPECT_EQ(DailyCalendar::StateOf(prefs, dayOf(2027, 1, 5), clock.localDay()), DailyCalendar::DayState::Done)
      << "a finished day stays finished, even seen from the day before";
  // The next day where the phone now is carries the streak on.
  EXPECT_TRUE(DailyStreak::RecordFinish(prefs, dayOf(2027, 1, 6), dayOf(2027, 1, 6)));
  EXPECT_EQ(DailyStreak::Current(prefs, dayOf(2027, 1, 6)), 3);
}

TEST(DailyCalendar, EachDayIsDoneStartedMissedTodayOrToComeAndTheCellsFollowTheMonth) {
  PrefsStore prefs;
  const std::int64_t today = dayOf(2027, 1, 14);
  prefs.setFloat("Daily_2027-01-03_bestTime", 95);
  // Either key is enough for Started: the bare name here, or the name with "_Positions" on the
  // next day.
  prefs.setString("Daily_2027-01-10", "3|4|");
  prefs.setString("Daily_2027-01-11_Positions", "0|1.5|2|0|");
  using S = DailyCalendar::DayState;
  struct Case {
    std::int32_t day;
    S state;
  };
  // The first day seen divides Earlier from Missed: the 1st comes before it, the unplayed 12th
  // after it. The second call, on the 14th, must not move that first day.
  DailyStreak::See(prefs, dayOf(2027, 1, 2));  // the game first opened on the 2nd
  DailyStreak::See(prefs, today);
  for (const Case c : {Case{1, S::Earlier}, Case{3, S::Done}, Case{10, S::Started}, Case{11, S::Started},
                       Case{12, S::Missed}, Case{14, S::Open}, Case{15, S::Future}})
    EXPECT_EQ(DailyCalendar::StateOf(prefs, dayOf(2027, 1, c.day), today), c.state) << c.day;
  EXPECT_FLOAT_EQ(DailyCalendar::BestTime(prefs, dayOf(2027, 1, 3)), 95);

  // January 2027 begins on a Friday: the first four cells of the Monday-first grid are empty.
  EXPECT_EQ(DailyCalendar::DayOfCell(today, 3), -1);
  EXPECT_EQ(DailyCalendar::DayOfCell(today, 4), dayOf(2027, 1, 1));
  // The 1st sits in cell 4, so the 31st is in cell 4 + 30 = 34 and the cell after it is empty
  // again.
  EXPECT_EQ(DailyCalendar::DayOfCell(today, 34), dayOf(2027, 1, 31));
  EXPECT_EQ(DailyCalendar::DayOfCell(today, 35), -1);
  EXPECT_EQ(DailyCalendar::DayOfCell(dayOf(2027, 2, 20), 0), dayOf(2027, 2, 1)) << "February 2027 begins on a Monday";

  EXPECT_EQ(DailyCalendar::FirstOfMonth(today, 0), dayOf(2027, 1, 1));
  EXPECT_EQ(DailyCalendar::FirstOfMonth(today, 1), dayOf(2026, 12, 1)) << "across the year";
  // The second argument counts months back. The step must start from the month and not from the
  // day number, as February has no 31st.
  EXPECT_EQ(DailyCalendar::FirstOfMonth(dayOf(2027, 3, 31), 1), dayOf(2027, 2, 1));
  // 24 months back from January 2027 is January 2025, and one more crosses another year to
  // December 2024.
  EXPECT_EQ(DailyCalendar::FirstOfMonth(today, 25), dayOf(2024, 12, 1));

  EXPECT_EQ(DailyCalendar::ChosenDay(prefs, today), today) << "nothing chosen: today";
  prefs.setInt(DailyCalendar::kChosenDayKey, static_cast<std::int32_t>(dayOf(2027, 1, 2)));
  EXPECT_EQ(DailyCalendar::ChosenDay(prefs, today), dayOf(2027, 1, 2));
  // The stored choice is still 2 January, but with the clock on the 1st it lies ahead, so today is
  // returned in its place.
  EXPECT_EQ(DailyCalendar::ChosenDay(prefs, dayOf(2027, 1, 1)), dayOf(2027, 1, 1)) << "never a day to come";
}

}  // namespace
}  // namespace tess::test
