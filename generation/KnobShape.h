#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tess {

/// One knob shape of a "Varied" puzzle: its coverage as the knob of a top side (`along` wide, `depth`
/// tall, row 0 on the edge, 255 = full), and, for each of the four ways the cut lays a knob into a piece's
/// mask, the stretches of each row that it covers. Shared by every edge that uses the shape, wherever
/// along its edge the knob stands.
class KnobShape {
 public:
  KnobShape(std::int32_t _along, std::int32_t _depth, std::vector<std::uint8_t> _cover);

  std::int32_t along() const { return along_; }
  std::int32_t depth() const { return depth_; }
  /// Whether the knob covers anything `_u` units along its edge and `_v` units away from it.
  bool covers(int _u, int _v) const {
    return cover_[static_cast<std::size_t>(_v) * static_cast<std::size_t>(along_) + static_cast<std::size_t>(_u)] != 0;
  }

  /// A stretch [begin, end) of a laid row's columns that the knob covers: fully (`values` −1) or in part,
  /// its coverage then starting at `values` in `knob` (as a knob) and in `hole` (left of the neighbour's
  /// square by it).
  struct Run {
    std::int32_t begin = 0, end = 0, values = -1;
  };
  /// The shape as one side of a mask receives it: rows bottom first, columns left to right, the way the
  /// stamping walk of that side reads the knob image. Between rows it is `along` wide and `depth` tall;
  /// between columns turned a quarter turn counter-clockwise; `turned` adds half a turn.
  struct Laid {
    std::int32_t width = 0, height = 0;
    std::vector<std::array<std::uint32_t, 2>> rows;  ///< per row: its first run and how many
    std::vector<Run> runs;
    std::vector<float> knob, hole;
  };
  const Laid& laid(bool _betweenColumns, bool _turned) const {
    return laid_[(_betweenColumns ? 2u : 0u) + (_turned ? 1u : 0u)];
  }

  /// The float a coverage byte reads as, exactly as the knob image's pixels do.
  static float coverOfByte(std::uint8_t _value);

 private:
  std::int32_t along_, depth_;
  std::vector<std::uint8_t> cover_;
  std::array<Laid, 4> laid_;
};

}  // namespace tess
