#pragma once

#include "core/Rgba.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tess {

class Camera;
class PrefsStore;

/// The table the puzzles lie on, in a colour the player chooses in the menu: dark (the puzzles' own),
/// felt green, wood or light, stored by number under "TableColour". Until a player chooses, every puzzle
/// keeps the colour its scene gives its camera.
class TableColour {
 public:
  static constexpr std::string_view kKey = "TableColour";
  static constexpr std::int32_t kCount = 4;

  /// The colour numbered `_index` (taken round the four).
  static Rgba colourOf(std::int32_t _index);
  /// Its name as the menu shows it.
  static std::string_view nameOf(std::int32_t _index);
  /// The stored choice; none when the player never chose, or it is no colour's number.
  static std::optional<std::int32_t> chosen(const PrefsStore& _prefs);
  /// Moves the choice on to the next colour, stores it and returns it.
  static std::int32_t next(PrefsStore& _prefs);
  /// Gives `_camera` the chosen colour as its background, when the player chose one.
  static void applyTo(Camera& _camera, const PrefsStore& _prefs);
};

}  // namespace tess
