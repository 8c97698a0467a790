#pragma once

#include "core/Rgba.h"

namespace tess {

class PuzzleController;

/// How well the pieces of a puzzle stand out from the table they lie on, and a lighter table for
/// pictures whose pieces would vanish on a dark one (a black cat, a night sky).
class TableContrast {
 public:
  /// Luminance, 0 (black) to 1 (white), as the eye weighs the channels.
  static float Luminance(Rgba _colour);
  /// The share (0 to 1) of the puzzle's pieces that are hard to see on `_table`: most of their pixels lie
  /// within a small step of its luminance.
  static float ShareHardToSee(const PuzzleController& _puzzle, Rgba _table);
  /// `_table` of the same hue, lightened to a middle tone that dark and light pieces both stand out from;
  /// a table that light already is kept.
  static Rgba Lightened(Rgba _table);

  /// From this share of pieces hard to see, the table is lightened.
  static constexpr float kLightenShare = 0.3f;
};

}  // namespace tess
