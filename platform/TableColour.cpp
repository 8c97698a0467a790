#include "platform/TableColour.h"

#include "platform/Camera.h"
#include "platform/PrefsStore.h"

#include <array>

namespace tess {

namespace {

struct Table {
  std::string_view name;
  Rgba colour;
};
// Calm colours on which the pieces, their shadows and the placed picture's faint background all read; the
// first is the colour the puzzle scenes have always had.
constexpr std::array<Table, TableColour::kCount> kTables{{
    {"Dark", Rgba{0.16f, 0.19f, 0.24f, 1}},
    {"Felt", Rgba{0.11f, 0.29f, 0.19f, 1}},
    {"Wood", Rgba{0.40f, 0.27f, 0.16f, 1}},
    {"Light", Rgba{0.64f, 0.62f, 0.58f, 1}},  // not so light that the white counters and clock fade
}};

const Table& tableOf(std::int32_t index) {
  const std::int32_t i = ((index % TableColour::kCount) + TableColour::kCount) % TableColour::kCount;
  return kTables[static_cast<std::size_t>(i)];
}

}  // namespace

Rgba TableColour::colourOf(std::int32_t _index) { return tableOf(_index).colour; }

std::string_view TableColour::nameOf(std::int32_t _index) { return tableOf(_index).name; }

std::optional<std::int32_t> TableColour::chosen(const PrefsStore& _prefs) {
  if (!_prefs.hasKey(kKey)) return std::nullopt;
  const std::int32_t v = _prefs.getInt(kKey, -1);
  if (v < 0 || v >= kCount) return std::nullopt;
  return v;
}

std::int32_t TableColour::next(PrefsStore& _prefs) {
  const std::int32_t v = (chosen(_prefs).value_or(0) + 1) % kCount;
  _prefs.setInt(kKey, v);
  return v;
}

void TableColour::applyTo(Camera& _camera, const PrefsStore& _prefs) {
  if (const std::optional<std::int32_t> v = chosen(_prefs)) _camera.backgroundColor = colourOf(*v);
}

}  // namespace tess
