#pragma once

#include "core/Rgba.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

class PrefsStore;
class SceneNode;
class UIButton;
class UIText;

/// The daily puzzle's screen: today's puzzle with its size and a button to play it (to go on with it, or,
/// finished, its time), the streak and the best streak, and a calendar of this month in which each day
/// shows whether its puzzle was done, started or missed. Earlier days of the month can be played too;
/// only a day's puzzle finished on that day counts for the streak. The months before, back to the one the
/// game first showed the calendar in, can be looked at.
class DailyCalendar : public Component {
 public:
  /// The day the daily scene opens, days since 1970-01-01 (the calendar sets it before opening it).
  static constexpr std::string_view kChosenDayKey = "DailyChosenDay";

  /// Missed: a day gone by without its puzzle since the player first opened the calendar; Earlier: one
  /// before that, which a new player did not miss. Open: today, not started.
  enum class DayState { Done, Started, Missed, Earlier, Open, Future };

  Ref<SceneNode> grid;                ///< 42 cells, Monday first, six weeks: each a button with a child label
  Ref<UIText> monthLabel;             ///< "January 2027"
  Ref<UIText> todayLabel;             ///< "Today, Tuesday: 70 pieces"
  Ref<UIText> playLabel;              ///< "Play", "Continue", or "Done in 4:12 - again"
  Ref<UIText> streakLabel;            ///< "Streak 3 days - best 7"
  Ref<UIButton> previousMonthButton;  ///< pressable while there is an earlier month the game has seen
  Ref<UIButton> nextMonthButton;      ///< pressable while an earlier month is shown
  std::string dailyScene = "scenes/Daily";
  Rgba doneColour{0.18f, 0.55f, 0.34f, 1};
  Rgba startedColour{0.80f, 0.58f, 0.16f, 1};
  Rgba missedColour{0.42f, 0.20f, 0.22f, 1};
  Rgba openColour{0.20f, 0.40f, 0.70f, 1};
  Rgba earlierColour{0.26f, 0.29f, 0.36f, 1};
  Rgba futureColour{0.16f, 0.18f, 0.23f, 1};

  DailyCalendar() = default;
  DailyCalendar(const DailyCalendar&) = default;

  void PlayToday();
  /// Plays the day of calendar cell `_index` (0 the top-left), if it is today or earlier in the month.
  void PlayCell(std::int32_t _index);
  /// Shows the month before (not before the first month the game showed), or the one after, up to this one.
  void PreviousMonth();
  void NextMonth();
  /// The first day of the month `_monthsBack` months before the month of `_day`.
  static std::int64_t FirstOfMonth(std::int64_t _day, std::int32_t _monthsBack);
  /// The day cell `_index` shows in the month of `_today`; none (−1) for a cell outside the month.
  static std::int64_t DayOfCell(std::int64_t _today, std::int32_t _index);

  /// What became of the puzzle of `_day`, seen on `_today`.
  static DayState StateOf(const PrefsStore& _prefs, std::int64_t _day, std::int64_t _today);
  /// The day the daily scene plays: the chosen one, unless none was chosen or it lies after `_today`.
  static std::int64_t ChosenDay(const PrefsStore& _prefs, std::int64_t _today);
  /// The best time of the puzzle of `_day`, seconds; 0 while it was never finished.
  static float BestTime(const PrefsStore& _prefs, std::int64_t _day);
  /// "m:ss" (or "h:mm:ss").
  static std::string TimeText(float _seconds);
  static std::string_view WeekdayName(std::int32_t _weekday);
  static std::string_view MonthName(std::int32_t _month);

  void onStart() override;

 private:
  void play(std::int64_t day);
  void show();
  std::int32_t monthsBack = 0;  ///< 0: this month
};

}  // namespace tess
