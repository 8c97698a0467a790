#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess {

class PrefsStore;

/// What the player has done, over every puzzle and every run of the game: puzzles finished by kind,
/// pieces placed, time played, hints used, the best time of each level and of each grid size in "Make
/// your own". Kept in the prefs store under keys of its own ("Stats_..."), beside the puzzles' progress;
/// the game controller counts each event as it happens, the statistics page reads them.
class PlayStatistics {
 public:
  /// Which kind of puzzle a finish counts for.
  enum class Kind : std::int32_t { None, Level, Daily, Made };
  /// "level", "daily" or "made"; any other name counts for no kind.
  static Kind kindNamed(std::string_view _name);

  static constexpr std::string_view kLevelsFinished = "Stats_levelsFinished";
  static constexpr std::string_view kDailyFinished = "Stats_dailyFinished";
  static constexpr std::string_view kMadeFinished = "Stats_madeFinished";
  static constexpr std::string_view kPiecesPlaced = "Stats_piecesPlaced";
  static constexpr std::string_view kSecondsPlayed = "Stats_secondsPlayed";
  static constexpr std::string_view kHintsUsed = "Stats_hintsUsed";
  /// + the level's number: its best time, seconds.
  static constexpr std::string_view kLevelBestPrefix = "Stats_levelBest_";
  /// + "<cols>x<rows>": the best time of a puzzle of that grid made of the player's own choice.
  static constexpr std::string_view kMadeBestPrefix = "Stats_madeBest_";

  /// One finished puzzle of `_kind` in `_seconds`: a level's (`_level` its number) best time, or a made
  /// puzzle's best for its grid (read from its name, "..._<cols>x<rows>"), is lowered when beaten.
  static void CountFinish(PrefsStore& _prefs, Kind _kind, std::int32_t _level, std::string_view _puzzleName,
                          float _seconds);
  static void AddPiecesPlaced(PrefsStore& _prefs, std::int32_t _count);
  static void AddHintUsed(PrefsStore& _prefs);
  static void AddSecondsPlayed(PrefsStore& _prefs, std::int32_t _seconds);

  static std::int32_t Finished(const PrefsStore& _prefs, Kind _kind);
  /// The best time of level `_level`, seconds; 0 before its first finish.
  static float LevelBest(const PrefsStore& _prefs, std::int32_t _level);
  /// Every grid size finished in "Make your own" with its best time, fewest pieces first.
  static std::vector<std::pair<std::string, float>> MadeBests(const PrefsStore& _prefs);
  /// Every level finished with its best time, by level number.
  static std::vector<std::pair<std::int32_t, float>> LevelBests(const PrefsStore& _prefs);
  /// "<cols>x<rows>" at the end of a puzzle's name, or empty when it ends in no grid.
  static std::string GridOf(std::string_view _puzzleName);
};

}  // namespace tess
