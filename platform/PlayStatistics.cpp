/*
 * Turns play events into counters and best times in a PrefsStore, and reads them back as
 * cleaned-up values. Nothing is cached here: the store passed in holds the whole state, and
 * changes reach its file only when the caller runs `save`. Counters go up through `raiseInt`,
 * while best times go down through `setFloat`. The list readers scan the store's entries by key
 * prefix and skip those whose suffix or time does not hold up.
 */
#include "platform/PlayStatistics.h"

#include "platform/PrefsStore.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tess {

namespace {

std::string keyOf(std::string_view prefix, std::string_view rest) {
  std::string key(prefix);
  key += rest;
  return key;
}

std::string_view finishedKey(PlayStatistics::Kind kind) {
  switch (kind) {
    case PlayStatistics::Kind::Level:
      return PlayStatistics::kLevelsFinished;
    case PlayStatistics::Kind::Daily:
      return PlayStatistics::kDailyFinished;
    case PlayStatistics::Kind::Made:
      return PlayStatistics::kMadeFinished;
    case PlayStatistics::Kind::None:
      break;
  }
  return {};
}

/// Counters only grow, so that a save merged with another game's keeps the larger count.
void add(PrefsStore& prefs, std::string_view key, std::int32_t by) {
  // A zero or negative step is ignored, so a counter cannot be moved backwards.
  if (by <= 0) return;
  const std::int32_t now = prefs.getInt(key);
  // A negative stored value counts as 0, which also keeps this subtraction from overflowing. The
  // sum stops at the maximum: 2147483646 plus 5 has room for 1 and gives 2147483647.
  const std::int32_t room = std::numeric_limits<std::int32_t>::max() - std::max(now, 0);
  prefs.raiseInt(key, std::max(now, 0) + std::min(by, room));
}

void lowerBest(PrefsStore& prefs, const std::string& key, float seconds) {
  const float best = prefs.getFloat(key);
  // A missing key reads as 0, so the first time is stored whatever its size; the negated test
  // treats NaN as no best too.
  if (!(best > 0) || seconds < best) prefs.setFloat(key, seconds);
}

// The whole text must be the number: "12a" stops early and fails, as do "-3", "0" and values
// beyond 32 bits. `out` may be changed even when the result is false.
bool parsePositive(std::string_view text, std::int32_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

}  // namespace

PlayStatistics::Kind PlayStatistics::kindNamed(std::string_view _name) {
  if (_name == "level") return Kind::Level;
  if (_name == "daily") return Kind::Daily;
  if (_name == "made") return Kind::Made;
  return Kind::None;
}

void PlayStatistics::CountFinish(PrefsStore& _prefs, Kind _kind, std::int32_t _level, std::string_view _puzzleName,
                                 float _seconds) {
  if (_kind == Kind::None) return;
  add(_prefs, finishedKey(_kind), 1);
  // The finish is already counted by now; a zero, negative or NaN time just sets no best.
  if (!(_seconds > 0)) return;
  if (_kind == Kind::Level && _level > 0) lowerBest(_prefs, keyOf(kLevelBestPrefix, std::to_string(_level)), _seconds);
  if (_kind == Kind::Made) {
    const std::string grid = GridOf(_puzzleName);
    if (!grid.empty()) lowerBest(_prefs, keyOf(kMadeBestPrefix, grid), _seconds);
  }
}

void PlayStatistics::AddPiecesPlaced(PrefsStore& _prefs, std::int32_t _count) { add(_prefs, kPiecesPlaced, _count); }

void PlayStatistics::AddHintUsed(PrefsStore& _prefs) { add(_prefs, kHintsUsed, 1); }

void PlayStatistics::AddSecondsPlayed(PrefsStore& _prefs, std::int32_t _seconds) {
  add(_prefs, kSecondsPlayed, _seconds);
}

std::int32_t PlayStatistics::Finished(const PrefsStore& _prefs, Kind _kind) {
  return _kind == Kind::None ? 0 : std::max(_prefs.getInt(finishedKey(_kind)), 0);
}

float PlayStatistics::LevelBest(const PrefsStore& _prefs, std::int32_t _level) {
  const float best = _prefs.getFloat(keyOf(kLevelBestPrefix, std::to_string(_level)));
  return best > 0 ? best : 0;
}

std::vector<std::pair<std::string, float>> PlayStatistics::MadeBests(const PrefsStore& _prefs) {
  std::vector<std::pair<std::string, float>> out;
  for (const auto& entry : _prefs.entries()) {
    const std::string_view key = entry.first;
    if (key.substr(0, kMadeBestPrefix.size()) != kMadeBestPrefix) continue;
    const std::string_view grid = key.substr(kMadeBestPrefix.size());
    const float best = _prefs.getFloat(key);
    // `GridOf` needs an underscore to find the grid, hence the added one. Comparing its result
    // with the suffix admits only the normal spelling: "04x6" comes back as "4x6" and is skipped.
    if (best > 0 && GridOf("_" + std::string(grid)) == grid) out.emplace_back(std::string(grid), best);
  }
  auto pieces = [](const std::string& grid) {
    const std::size_t x = grid.find('x');
    std::int32_t c = 0, r = 0;
    parsePositive(std::string_view(grid).substr(0, x), c);
    parsePositive(std::string_view(grid).substr(x + 1), r);
    // Widened before multiplying, since 100000x100000 exceeds 32 bits.
    return static_cast<std::int64_t>(c) * r;
  };
  // Grids with equal piece counts keep the store's key order, so "4x6" stays ahead of "6x4".
  std::stable_sort(out.begin(), out.end(),
                   [&](const auto& a, const auto& b) { return pieces(a.first) < pieces(b.first); });
  return out;
}

std::vector<std::pair<std::int32_t, float>> PlayStatistics::LevelBests(const PrefsStore& _prefs) {
  std::vector<std::pair<std::int32_t, float>> out;
  for (const auto& entry : _prefs.entries()) {
    const std::string_view key = entry.first;
    if (key.substr(0, kLevelBestPrefix.size()) != kLevelBestPrefix) continue;
    std::int32_t level = 0;
    const float best = _prefs.getFloat(key);
    if (parsePositive(key.substr(kLevelBestPrefix.size()), level) && best > 0) out.emplace_back(level, best);
  }
  // The store orders keys as text, with "10" before "2"; sorting the pairs puts level 2 first.
  std::sort(out.begin(), out.end());
  return out;
}

std::string PlayStatistics::GridOf(std::string_view _puzzleName) {
  // The last underscore counts, so "cat_big_4x6" yields "4x6".
  const std::size_t underscore = _puzzleName.rfind('_');
  if (underscore == std::string_view::npos) return {};
  const std::string_view grid = _puzzleName.substr(underscore + 1);
  const std::size_t x = grid.find('x');
  std::int32_t c = 0, r = 0;
  if (x == std::string_view::npos || !parsePositive(grid.substr(0, x), c) || !parsePositive(grid.substr(x + 1), r))
    return {};
  // Rebuilt from the parsed numbers, so names ending in "04x06" and "4x6" share one best-time key.
  return std::to_string(c) + "x" + std::to_string(r);
}

}  // namespace tess
