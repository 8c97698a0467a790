/*
 * Draws a month of daily puzzles from the saved progress and opens the daily scene for the day
 * picked. Days are day numbers since 1970; `nameOf` turns one into the puzzle name under which its
 * progress is stored, and `StateOf` reads that progress to pick a cell's colour. `onStart` and the
 * two month buttons end in `show`, which rewrites the whole screen from the prefs, the clock and
 * `monthsBack`, the one piece of state kept here. Playing goes through `play`, which hands the day
 * over in the prefs under `kChosenDayKey`.
 */
#include "navigation/DailyCalendar.h"

#include "core/CivilDate.h"
#include "navigation/DailyPuzzle.h"
#include "navigation/DailyStreak.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIText.h"

#include <cmath>

namespace tess {

TESS_COMPONENT(DailyCalendar) {
  t.field("grid", &DailyCalendar::grid);
  t.field("monthLabel", &DailyCalendar::monthLabel);
  t.field("todayLabel", &DailyCalendar::todayLabel);
  t.field("playLabel", &DailyCalendar::playLabel);
  t.field("streakLabel", &DailyCalendar::streakLabel);
  t.field("previousMonthButton", &DailyCalendar::previousMonthButton);
  t.field("nextMonthButton", &DailyCalendar::nextMonthButton);
  t.field("dailyScene", &DailyCalendar::dailyScene);
  t.field("doneColour", &DailyCalendar::doneColour);
  t.field("startedColour", &DailyCalendar::startedColour);
  t.field("missedColour", &DailyCalendar::missedColour);
  t.field("openColour", &DailyCalendar::openColour);
  t.field("earlierColour", &DailyCalendar::earlierColour);
  t.field("futureColour", &DailyCalendar::futureColour);
  t.operation("PlayToday", &DailyCalendar::PlayToday);
  t.operation("PlayCell", &DailyCalendar::PlayCell);
  t.operation("PreviousMonth", &DailyCalendar::PreviousMonth);
  t.operation("NextMonth", &DailyCalendar::NextMonth);
}

namespace {

std::string nameOf(std::int64_t day) { return DailyPuzzle{CivilDate::fromDays(day)}.Name(); }

}  // namespace

std::string_view DailyCalendar::WeekdayName(std::int32_t _weekday) {
  static constexpr std::string_view names[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
  return _weekday >= 1 && _weekday <= 7 ? names[_weekday - 1] : std::string_view{};
}

std::string_view DailyCalendar::MonthName(std::int32_t _month) {
  static constexpr std::string_view names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
  return _month >= 1 && _month <= 12 ? names[_month - 1] : std::string_view{};
}

std::string DailyCalendar::TimeText(float _seconds) {
  // A negative, NaN or infinite time counts as 0, and fractions are dropped: 252.9 gives "4:12",
  // 3725 gives "1:02:05".
  const long total = _seconds > 0 && std::isfinite(_seconds) ? static_cast<long>(_seconds) : 0;
  const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
  auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(s) : std::to_string(m) + ":" + two(s);
}

float DailyCalendar::BestTime(const PrefsStore& _prefs, std::int64_t _day) {
  const float best = _prefs.getFloat(nameOf(_day) + "_bestTime");
  return best > 0 ? best : 0;
}

// The order of the tests matters: a best time outranks saved progress, so a finished puzzle begun
// again stays Done, and progress outranks the date, so a day after today that has some shows as
// Started.
DailyCalendar::DayState DailyCalendar::StateOf(const PrefsStore& _prefs, std::int64_t _day, std::int64_t _today) {
  if (BestTime(_prefs, _day) > 0) return DayState::Done;
  const std::string name = nameOf(_day);
  if (_prefs.hasKey(name + "_Positions") || !_prefs.getString(name).empty()) return DayState::Started;
  if (_day > _today) return DayState::Future;
  if (_day == _today) return DayState::Open;
  const std::int64_t first = DailyStreak::FirstSeen(_prefs);
  // With no first day stored, a past day counts as Missed.
  return first >= 0 && _day < first ? DayState::Earlier : DayState::Missed;
}

std::int64_t DailyCalendar::ChosenDay(const PrefsStore& _prefs, std::int64_t _today) {
  if (!_prefs.hasKey(kChosenDayKey)) return _today;
  const std::int64_t chosen = _prefs.getInt(kChosenDayKey);
  // A stored choice can lie after today once the clock has gone back; today is played then.
  return chosen <= _today ? chosen : _today;
}

std::int64_t DailyCalendar::DayOfCell(std::int64_t _today, std::int32_t _index) {
  const CivilDate today = CivilDate::fromDays(_today);
  const CivilDate first{today.year, today.month, 1};
  // Weekdays run from 1 for Monday, so the cells before the 1st come out below 1. In a month of 31
  // days starting on a Friday, cell 4 gives 4 - 4 + 1 = 1, cell 34 gives 31, and cell 35 gives 32,
  // which is outside.
  const std::int32_t day = _index - (first.weekday() - 1) + 1;
  if (_index < 0 || day < 1 || day > first.daysInMonth()) return -1;
  return first.days() + day - 1;
}

void DailyCalendar::onStart() {
  // Must come before `show`, which reads the first day seen for the month button and to tell
  // Missed from Earlier.
  DailyStreak::See(engine().prefs(), engine().clock().localDay());
  show();
}

void DailyCalendar::PlayToday() { play(engine().clock().localDay()); }

void DailyCalendar::PlayCell(std::int32_t _index) {
  // Only the days of this month are played; an earlier month is there to be looked at.
  const std::int64_t today = engine().clock().localDay();
  // The cell is looked up in this month whatever month is shown, so the `monthsBack` test below is
  // what keeps a tap on an older month from playing the wrong day.
  const std::int64_t day = DayOfCell(today, _index);
  if (monthsBack != 0 || day < 0 || day > today) return;
  play(day);
}

std::int64_t DailyCalendar::FirstOfMonth(std::int64_t _day, std::int32_t _monthsBack) {
  const CivilDate date = CivilDate::fromDays(_day);
  // Months are counted in one running number so that going back crosses years: January 2027 less
  // one is 24323, which splits into year 2026 and remainder 11, December.
  const std::int64_t months = static_cast<std::int64_t>(date.year) * 12 + (date.month - 1) - _monthsBack;
  // Rounds down for negative counts too, since plain division would round toward zero and give a
  // month below 1.
  const std::int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
  return CivilDate{static_cast<std::int32_t>(year), static_cast<std::int32_t>(months - year * 12 + 1), 1}.days();
}

void DailyCalendar::PreviousMonth() {
  const std::int64_t first = DailyStreak::FirstSeen(engine().prefs());
  // Stops at the month holding the first day seen, or at once when none is stored; `show` greys
  // the button by the same condition.
  if (first < 0 || first >= FirstOfMonth(engine().clock().localDay(), monthsBack)) return;
  ++monthsBack;
  show();
}

void DailyCalendar::NextMonth() {
  if (monthsBack <= 0) return;
  --monthsBack;
  show();
}

void DailyCalendar::play(std::int64_t day) {
  Engine& e = engine();
  // Stored before the scene loads, because the daily scene learns its day from this key; playing
  // today also replaces an older choice.
  e.prefs().setInt(kChosenDayKey, static_cast<std::int32_t>(day));
  e.time().setTimeScale(1);
  e.loadScene(dailyScene);
}

// Safe to call repeatedly: nothing is carried over from the last drawing, and a label, button or
// grid the scene leaves unset is skipped.
void DailyCalendar::show() {
  Engine& e = engine();
  const PrefsStore& prefs = e.prefs();
  const std::int64_t today = e.clock().localDay();
  const CivilDate date = CivilDate::fromDays(today);
  const std::int64_t shown = FirstOfMonth(today, monthsBack);
  const CivilDate month = CivilDate::fromDays(shown);

  if (monthLabel) monthLabel->text = std::string(MonthName(month.month)) + " " + std::to_string(month.year);
  if (nextMonthButton) nextMonthButton->interactable = monthsBack > 0;
  if (previousMonthButton) {
    const std::int64_t first = DailyStreak::FirstSeen(prefs);
    previousMonthButton->interactable = first >= 0 && first < shown;
  }
  if (todayLabel) {
    // A picture count of 1 will do, as only the number of pieces is used and that follows from the
    // weekday.
    const DailyPuzzle puzzle = DailyPuzzle::Of(date, 1);
    todayLabel->text =
        "Today, " + std::string(WeekdayName(date.weekday())) + ": " + std::to_string(puzzle.Pieces()) + " pieces";
  }
  if (playLabel) {
    switch (StateOf(prefs, today, today)) {
      case DayState::Done:
        playLabel->text = "Done in " + TimeText(BestTime(prefs, today)) + " - again";
        break;
      case DayState::Started:
        playLabel->text = "Continue";
        break;
      default:
        playLabel->text = "Play";
        break;
    }
  }
  if (streakLabel) {
    const std::int32_t current = DailyStreak::Current(prefs, today);
    streakLabel->text = "Streak " + std::to_string(current) + (current == 1 ? " day" : " days") + " - best " +
                        std::to_string(DailyStreak::Best(prefs));
  }

  if (!grid) return;
  for (std::size_t i = 0; i < grid->childCount(); ++i) {
    SceneNode& cell = *grid->child(i);
    // `DayOfCell` needs only some day of the wanted month, so the first of the shown month stands
    // in for today.
    const std::int64_t day = DayOfCell(shown, static_cast<std::int32_t>(i));
    // Set both ways on each drawing, because a cell outside one month may hold a day in the next
    // one shown.
    cell.setActive(day >= 0);
    if (day < 0) continue;
    Rgba colour = futureColour;
    switch (StateOf(prefs, day, today)) {
      case DayState::Done:
        colour = doneColour;
        break;
      case DayState::Started:
        colour = startedColour;
        break;
      case DayState::Missed:
        colour = missedColour;
        break;
      case DayState::Earlier:
        colour = earlierColour;
        break;
      case DayState::Open:
        colour = openColour;
        break;
      case DayState::Future:
        break;
    }
    if (auto* image = cell.getComponent<UIImage>()) image->color = colour;
    // Matches the days `PlayCell` accepts, so a cell that would do nothing cannot be pressed.
    if (auto* button = cell.getComponent<UIButton>()) button->interactable = monthsBack == 0 && day <= today;
    const std::string number = std::to_string(CivilDate::fromDays(day).day);
    for (std::size_t c = 0; c < cell.childCount(); ++c)
      if (auto* label = cell.child(c)->getComponent<UIText>()) label->text = day == today ? "[" + number + "]" : number;
  }
}

}  // namespace tess
