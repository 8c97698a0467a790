/*
 * Prepares a knob's coverage bytes for stamping: the constructor walks the shape in each of its
 * four layings and records, row by row, the stretches that are not empty. Partly covered stretches
 * also get their floats, converted through `coverOfByte`; full ones need none. All the work is
 * done at construction, and the accessors only read the result.
 */
#include "generation/KnobShape.h"

#include "platform/TextureImage.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace tess {

float KnobShape::coverOfByte(std::uint8_t _value) {
  // Built on the first call, through the image's own conversion, so that both give the same
  // floats.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v)
      t[static_cast<std::size_t>(v)] = TextureImage::toRgba(Rgba8{0, 0, 0, static_cast<unsigned char>(v)}).a;
    return t;
  }();
  return table[_value];
}

KnobShape::KnobShape(std::int32_t _along, std::int32_t _depth, std::vector<std::uint8_t> _cover)
    : along_(_along), depth_(_depth), cover_(std::move(_cover)) {
  assert(cover_.size() == static_cast<std::size_t>(along_) * static_cast<std::size_t>(depth_));
  const std::size_t w = static_cast<std::size_t>(along_), d = static_cast<std::size_t>(depth_);
  for (const bool betweenColumns : {false, true}) {
    for (const bool turned : {false, true}) {
      Laid& l = laid_[(betweenColumns ? 2u : 0u) + (turned ? 1u : 0u)];
      l.width = betweenColumns ? depth_ : along_;
      l.height = betweenColumns ? along_ : depth_;
      const std::size_t width = static_cast<std::size_t>(l.width), height = static_cast<std::size_t>(l.height);
      // The byte at laid column j, row i: between columns the knob points left, its edge on the right
      // (column j = depth − 1 − v, row i = u); turned, both run backwards.
      const auto at = [&](std::size_t j, std::size_t i) {
        if (turned) {
          j = width - 1 - j;
          i = height - 1 - i;
        }
        return betweenColumns ? cover_[(d - 1 - j) * w + i] : cover_[i * w + j];
      };
      l.rows.reserve(height);
      for (std::size_t i = 0; i < height; ++i) {
        // Runs of all rows share one vector, so a row is kept as an index and a count; a blank row
        // gets count 0.
        const std::uint32_t first = static_cast<std::uint32_t>(l.runs.size());
        std::size_t j = 0;
        while (j < width) {
          const std::uint8_t b = at(j, i);
          if (b == 0) {
            ++j;
            continue;
          }
          // A stretch ends at an empty byte or where full turns to partial: 0, 128, 255, 255, 64
          // gives [1, 2), [2, 4) and [4, 5), the middle one with `values` −1.
          const bool full = b == 255;
          std::size_t end = j + 1;
          while (end < width && at(end, i) != 0 && (at(end, i) == 255) == full) ++end;
          Run run{static_cast<std::int32_t>(j), static_cast<std::int32_t>(end), -1};
          if (!full) {
            // Taken before the pushes; `knob` and `hole` grow together, so one index serves both.
            run.values = static_cast<std::int32_t>(l.knob.size());
            for (std::size_t k = j; k < end; ++k) {
              const float a = coverOfByte(at(k, i));
              l.knob.push_back(a);
              l.hole.push_back(1 - a);
            }
          }
          l.runs.push_back(run);
          j = end;
        }
        l.rows.push_back({first, static_cast<std::uint32_t>(l.runs.size()) - first});
      }
    }
  }
}

}  // namespace tess
