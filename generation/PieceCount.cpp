/*
 * Finds a grid for a wished number of pieces by scoring candidates, steps through the fixed list
 * of counts, and writes a count with commas. The functions share no state.
 */
#include "generation/PieceCount.h"

#include <algorithm>
#include <cmath>

namespace tess {

PieceCount PieceCount::GridFor(std::int32_t _pieces, std::int32_t _width, std::int32_t _height,
                               std::int32_t _largestSide) {
  // At least 2, so that the clamp's bounds stay in order and the loop runs.
  const std::int32_t most = std::max<std::int32_t>(2, _largestSide);
  const double want = std::max<double>(4, _pieces);
  const double shape = _width > 0 && _height > 0 ? static_cast<double>(_width) / _height : 1.0;
  // Every row count with its nearest column count; the best balances square cells against the count
  // asked for, each as a ratio, so that neither wins by sheer size.
  PieceCount best;
  double bestMiss = HUGE_VAL;
  for (std::int32_t rows = 2; rows <= most; ++rows) {
    const double exact = want / rows;
    for (const double c : {std::floor(exact), std::ceil(exact)}) {
      const auto cols = static_cast<std::int32_t>(std::clamp<double>(c, 2, most));
      const double cellShape = shape * rows / cols;
      // Logarithms make twice too wide as bad as twice too tall. For 100 pieces of 1600 × 900, 13
      // × 8 misses by about 0.129 and beats 14 × 7 with 0.138.
      const double miss = std::abs(std::log(cellShape)) + std::abs(std::log(static_cast<double>(cols) * rows / want));
      if (miss < bestMiss) {
        bestMiss = miss;
        best = PieceCount{cols, rows};
      }
    }
  }
  return best;
}

// Only the sign of `_by` counts; from 130, up gives 150 and down gives 100.
std::int32_t PieceCount::Step(std::int32_t _pieces, std::int32_t _by) {
  if (_by > 0) {
    for (const std::int32_t c : kChoices)
      if (c > _pieces) return c;
  } else if (_by < 0) {
    for (auto it = kChoices.rbegin(); it != kChoices.rend(); ++it)
      if (*it < _pieces) return *it;
  }
  return _pieces;
}

std::string PieceCount::Text(std::int32_t _pieces) {
  // Widened before negating, since the lowest 32-bit value has no positive counterpart.
  const std::string digits = std::to_string(_pieces < 0 ? -static_cast<std::int64_t>(_pieces) : _pieces);
  std::string out = _pieces < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: "12000" gets it before its third
    // digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace tess
