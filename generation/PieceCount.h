#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tess {

/// Puzzle sizes as jigsaw players think of them, by the number of pieces, and the grid that gives about
/// that many pieces of a picture with cells near square.
struct PieceCount {
  /// The counts a player picks from, smallest first.
  static constexpr std::array<std::int32_t, 11> kChoices{12, 24, 48, 100, 150, 300, 500, 1000, 2000, 5000, 10000};

  std::int32_t cols = 2;
  std::int32_t rows = 2;

  std::int32_t pieces() const { return cols * rows; }

  /// The grid of about `_pieces` pieces for a picture of `_width` × `_height` pixels: columns and rows
  /// follow the picture's shape so that the cells come out near square, each side within 2 ...
  /// `_largestSide` (a panorama too long for that gets both fewer pieces and longer cells).
  static PieceCount GridFor(std::int32_t _pieces, std::int32_t _width, std::int32_t _height, std::int32_t _largestSide);

  /// The next count of `kChoices` above (`_by` > 0) or below (`_by` < 0) `_pieces`; `_pieces` itself when
  /// there is none that way.
  static std::int32_t Step(std::int32_t _pieces, std::int32_t _by);

  /// A count as a player reads it, thousands apart: "1,000".
  static std::string Text(std::int32_t _pieces);
};

}  // namespace tess
