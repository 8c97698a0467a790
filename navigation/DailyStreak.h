#pragma once

#include <cstdint>
#include <string_view>

namespace tess {

class PrefsStore;

/// The run of days on which the player finished the day's own puzzle on that day. A puzzle of an earlier
/// day finished later counts for nothing, nor does a day finished twice. The latest day the game has seen
/// is kept too: a clock (or a time zone) that goes back gives no second go at a day already past, and
/// nothing stored is lowered or lost by it. Days are counted since 1970-01-01 of the local calendar.
class DailyStreak {
 public:
  static constexpr std::string_view kCurrentKey = "DailyStreak";
  static constexpr std::string_view kBestKey = "DailyStreakBest";
  static constexpr std::string_view kLastDayKey = "DailyStreakDay";  ///< the last day that counted
  static constexpr std::string_view kLatestSeenKey = "DailyLatestDay";
  static constexpr std::string_view kFirstSeenKey = "DailyFirstDay";  ///< the first day the game saw

  /// The first day the game saw the calendar; none (−1) before it has.
  static std::int64_t FirstSeen(const PrefsStore& _prefs);

  /// The game has seen the calendar at `_today`; the latest day seen only grows, the first is kept.
  static void See(PrefsStore& _prefs, std::int64_t _today);
  /// The puzzle of `_puzzleDay` was finished on `_today`; true when that made the streak longer.
  static bool RecordFinish(PrefsStore& _prefs, std::int64_t _puzzleDay, std::int64_t _today);
  /// The streak as it stands on `_today`: 0 once a whole day has gone by without the day's puzzle.
  static std::int32_t Current(const PrefsStore& _prefs, std::int64_t _today);
  static std::int32_t Best(const PrefsStore& _prefs);
  /// The later of `_today` and the latest day seen: a clock put back does not take the calendar back.
  static std::int64_t EffectiveToday(const PrefsStore& _prefs, std::int64_t _today);
};

}  // namespace tess
