#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tess {

/// How a puzzle's pieces are shaped. Stored as its number (a scene field, the saved record of a puzzle's
/// cut), so the numbers stay put.
enum class CutStyle : std::int32_t {
  Classic = 0,  ///< every knob the knob image, centred on its edge: what every level keeps
  Varied = 1,   ///< every edge's knob its own place, size and neck, from the puzzle's seed
  Squares = 2,  ///< straight edges, no knobs
};

/// The style numbered `_value`; Classic for a number no style has.
inline CutStyle cutStyleOf(std::int32_t _value) {
  return _value == 1 ? CutStyle::Varied : (_value == 2 ? CutStyle::Squares : CutStyle::Classic);
}

/// The style's name as the command line and the settings spell it: "classic", "varied", "squares".
inline std::string_view nameOf(CutStyle _style) {
  return _style == CutStyle::Varied ? "varied" : (_style == CutStyle::Squares ? "squares" : "classic");
}
/// The style of that name; none for a name no style has.
inline std::optional<CutStyle> cutStyleNamed(std::string_view _name) {
  for (const CutStyle s : {CutStyle::Classic, CutStyle::Varied, CutStyle::Squares})
    if (nameOf(s) == _name) return s;
  return std::nullopt;
}

}  // namespace tess
