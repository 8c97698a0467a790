/*
 * Keeps the streak as a few day numbers and counters in the prefs, with no state of its own.
 * `RecordFinish` is the only writer of the streak; `See` tracks the first and latest days seen,
 * and `EffectiveToday` uses the latter so that a clock put back cannot reopen a past day.
 */
#include "navigation/DailyStreak.h"

#include "platform/PrefsStore.h"

#include <algorithm>

namespace tess {

namespace {

// Days since 1970 fit an int32 for millions of years; stored as one, as the prefs store holds.
std::int32_t stored(std::int64_t day) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(day, INT32_MIN + 1, INT32_MAX));
}

bool hasDay(const PrefsStore& prefs, std::string_view key) { return prefs.hasKey(key); }

}  // namespace

void DailyStreak::See(PrefsStore& _prefs, std::int64_t _today) {
  if (!hasDay(_prefs, kFirstSeenKey)) _prefs.setInt(kFirstSeenKey, stored(_today));
  if (!hasDay(_prefs, kLatestSeenKey) || _prefs.getInt(kLatestSeenKey) < stored(_today))
    _prefs.setInt(kLatestSeenKey, stored(_today));
}

std::int64_t DailyStreak::EffectiveToday(const PrefsStore& _prefs, std::int64_t _today) {
  return hasDay(_prefs, kLatestSeenKey) ? std::max<std::int64_t>(_today, _prefs.getInt(kLatestSeenKey)) : _today;
}

bool DailyStreak::RecordFinish(PrefsStore& _prefs, std::int64_t _puzzleDay, std::int64_t _today) {
  // Only the day's own puzzle, on a day not behind one the game has already seen.
  const bool onItsDay = _puzzleDay == _today && EffectiveToday(_prefs, _today) == _today;
  const bool counted = hasDay(_prefs, kLastDayKey);
  const std::int64_t last = _prefs.getInt(kLastDayKey);
  // Runs before the early return, so a finish that does not count still moves the latest day seen.
  See(_prefs, _today);
  if (!onItsDay || (counted && _today <= last)) return false;

  // With a streak of 4 last counted on day 100, a finish on day 101 gives 5 and one on day 103
  // starts again at 1.
  const std::int32_t current = counted && _today == last + 1 ? std::max(_prefs.getInt(kCurrentKey), 0) + 1 : 1;
  _prefs.setInt(kCurrentKey, current);
  _prefs.setInt(kLastDayKey, stored(_today));
  _prefs.raiseInt(kBestKey, current);
  return true;
}

std::int32_t DailyStreak::Current(const PrefsStore& _prefs, std::int64_t _today) {
  if (!hasDay(_prefs, kLastDayKey)) return 0;
  const std::int64_t last = _prefs.getInt(kLastDayKey);
  // The day after the last counted one still shows the streak, since its puzzle can yet be
  // finished.
  return EffectiveToday(_prefs, _today) - last <= 1 ? std::max(_prefs.getInt(kCurrentKey), 0) : 0;
}

std::int64_t DailyStreak::FirstSeen(const PrefsStore& _prefs) {
  return hasDay(_prefs, kFirstSeenKey) ? _prefs.getInt(kFirstSeenKey) : -1;
}

std::int32_t DailyStreak::Best(const PrefsStore& _prefs) { return std::max(_prefs.getInt(kBestKey), 0); }

}  // namespace tess
