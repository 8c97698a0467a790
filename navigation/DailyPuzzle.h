#pragma once

#include "core/CivilDate.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

/// The puzzle of one calendar day, the same for every player on that date: which of the daily pictures,
/// how many pieces, whether they start turned and the seed of their knobs all follow from the date alone.
/// Small early in the week and larger toward Sunday.
struct DailyPuzzle {
  static constexpr std::string_view kNamePrefix = "Daily_";

  CivilDate date;
  std::int32_t picture = 0;    ///< index among the daily pictures
  std::int32_t longSide = 8;   ///< pieces along the picture's longer side
  std::int32_t shortSide = 6;  ///< pieces along its shorter side
  bool rotate = false;         ///< pieces start turned
  std::int32_t seed = 0;       ///< the knobs' seed

  /// The puzzle of `_date`, its picture one of `_pictureCount` (at least 1).
  static DailyPuzzle Of(CivilDate _date, std::int32_t _pictureCount);
  /// Pieces along each side on a day of the week (1 Monday … 7 Sunday): about 48 on Monday to 300 on Sunday.
  static void SidesOn(std::int32_t _weekday, std::int32_t& _long, std::int32_t& _short);

  /// The puzzle's name, the key of its saved progress: "Daily_2027-01-05".
  std::string Name() const { return std::string(kNamePrefix) + date.text(); }
  std::int32_t Pieces() const { return longSide * shortSide; }
  /// Columns and rows for a picture of that size: the longer side of the grid along the longer side.
  std::int32_t ColsFor(std::int32_t _width, std::int32_t _height) const {
    return _height > _width ? shortSide : longSide;
  }
  std::int32_t RowsFor(std::int32_t _width, std::int32_t _height) const {
    return _height > _width ? longSide : shortSide;
  }
};

}  // namespace tess
