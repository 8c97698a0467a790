#pragma once

#include "generation/CutStyle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess {

class PrefsStore;

/// What a cut needs to be made again with the same shapes, so that a puzzle restored from saved progress
/// has the knobs and holes it was saved with. Kept in the prefs store under the puzzle's name + "_Cut"
/// as text: items "name=value", each closed by ";" ("seed=123;", and "style=varied;" for a cut in another
/// style than the classic one). Items of other names are
/// skipped when read, so that a record may carry more about the cut than a reader knows.
struct CutRecord {
  static constexpr std::string_view kKeySuffix = "_Cut";

  std::int32_t seed = 0;               ///< what the engine's random generator was seeded with for the knob directions
  CutStyle style = CutStyle::Classic;  ///< how the pieces were shaped

  std::string text() const;
  /// None when the text names no seed, or not as a plain decimal integer.
  static std::optional<CutRecord> parse(std::string_view text);

  /// The record kept for `puzzleName`, when the store holds progress for that puzzle to go with it: a
  /// record without progress describes a cut nobody is playing, and a new cut may look new.
  static std::optional<CutRecord> keptFor(const PrefsStore& prefs, const std::string& puzzleName);
};

}  // namespace tess
