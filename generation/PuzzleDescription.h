#pragma once

#include "generation/CutStyle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess {

struct PuzzleReading;

/// Everything another device needs to make the same puzzle: the picture's web address, the grid, whether
/// the pieces start turned, the cutting style and the seed that draws both the cut and the scatter.
/// Instead of a web address the picture may be one of the game's own by its name ("own=meadow"), which
/// every copy of the game has, or a level by its number ("level=7"), whose scene gives the picture, the
/// grid and the turning: "puzzle=1;level=7;style=classic;seed=417;".
///
/// As text: items "name=value", each closed by ";", the first naming the form's version:
/// "puzzle=1;picture=https:%2F%2F...;cols=6;rows=4;rotate=0;style=varied;seed=417;". The picture is
/// percent-encoded, so that no ";" of its own ends its item. A share link is an address whose fragment is
/// that text ("https://example.org/play/#puzzle=1;..."). Links come from outside the game: `parse` takes
/// nothing it does not know and every value must lie in the range the "Make your own" chooser allows.
struct PuzzleDescription {
  static constexpr std::int32_t kVersion = 1;
  static constexpr std::int32_t kMinSide = 2;        ///< the smallest side of a grid
  static constexpr std::int32_t kMaxSide = 150;      ///< the largest side "Make your own" cuts
  static constexpr std::int32_t kMaxPieces = 10000;  ///< the most pieces "Make your own" offers
  static constexpr std::int32_t kMaxSeed = 2147483647;
  static constexpr std::size_t kMaxPicture = 1024;  ///< the picture's address, decoded
  static constexpr std::size_t kMaxLink = 2048;     ///< a whole link, or a description given alone

  static constexpr std::int32_t kMaxLevel = 999;
  static constexpr std::size_t kMaxOwnName = 64;

  std::string picture;     ///< an http:// or https:// address; empty for an own picture or a level
  std::string own;         ///< one of the game's own pictures by its name (letters, digits, "-", "_")
  std::int32_t level = 0;  ///< 1 ... kMaxLevel: that level's puzzle (no picture, no grid); 0: none
  std::int32_t cols = 4;
  std::int32_t rows = 4;
  bool rotate = false;  ///< the pieces start turned
  CutStyle style = CutStyle::Classic;
  std::int32_t seed = 0;  ///< 0 ... kMaxSeed: the cut's knobs and the first scatter

  /// The description as text, every item of its kind written.
  std::string text() const;
  /// `base` (a page's address; anything after a "#" in it is dropped) + "#" + the text.
  std::string link(std::string_view base) const;

  using Reading = PuzzleReading;
  /// Reads a description's text: every item known, none twice, the version, picture, grid and seed
  /// present, each value in range, and at most `kMaxLink` characters.
  static Reading parse(std::string_view text);
  /// Reads a link's fragment, or a description given on its own.
  static Reading fromLink(std::string_view link);
  /// Whether `text` is meant as a share link or a description (so that a caller can tell it from a
  /// picture's address): its fragment, or the text itself, begins with "puzzle=".
  static bool isLink(std::string_view text);

  /// Whether an address may be a shared picture: http:// or https://, a host, printable characters
  /// only, at most `kMaxPicture` long.
  static bool isWebPicture(std::string_view address);
  /// Whether `name` may name one of the game's own pictures: 1 to `kMaxOwnName` letters, digits, "-", "_".
  static bool isOwnName(std::string_view name);

  bool operator==(const PuzzleDescription&) const = default;
};

/// What a description or link read: the puzzle, or else why it is none, in a line a player can read.
struct PuzzleReading {
  std::optional<PuzzleDescription> puzzle;
  std::string why;
};

}  // namespace tess
