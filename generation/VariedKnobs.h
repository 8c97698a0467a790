#pragma once

#include "generation/PuzzleElement.h"
#include "platform/PixelArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

/// The knobs of a "Varied" puzzle: the knob image bent into shapes of their own (grown or shrunk, the neck
/// narrowed or widened, the head leaning a little), and every interior edge given one of them at a place of
/// its own along the edge, all drawn from the puzzle's seed, so the same seed gives the same knobs. A knob
/// and the neighbour's hole share one shape and place, so they still add up to full cover; and no two knobs
/// or holes inside one cell ever overlap, so a piece never loses picture to two neighbours at once.
class VariedKnobs {
 public:
  /// The knob of every side of a `_cols` × `_rows` grid whose sides `_sides` hold (row by row from the
  /// top, as the generator lays them out). `_knobPixels` is the knob image (`_knobWidth` × `_knobHeight`,
  /// pointing up, bottom row first) whose alpha is bent. An edge with no room for any knob is made flat
  /// on both of its cells (in `_sides`). The shapes are made on up to `_threads` threads and are the same
  /// whatever their number.
  static std::vector<PuzzleElement::SideKnobs> Make(std::vector<PuzzleElement::Sides>& _sides, std::int32_t _cols,
                                                    std::int32_t _rows, std::int32_t _baseSize,
                                                    const PixelArray& _knobPixels, std::int32_t _knobWidth,
                                                    std::int32_t _knobHeight, std::int32_t _seed, std::size_t _threads);
};

}  // namespace tess
