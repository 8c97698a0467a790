/*
 * Locates the game's data folder and builds the paths of the bundled files under it.
 * executablePath() supplies the starting point for find(), which accepts a folder only if
 * holdsData() sees the marker file there.
 */
#include "app/Assets.h"

#include <system_error>

#ifndef TESSARINE_DATA_FROM_BIN
// Relative to the executable's folder; an absolute value would replace that folder when the two
// are joined in find().
#define TESSARINE_DATA_FROM_BIN "../share/tessarine"
#endif

namespace tess::app {

std::vector<Assets::Picture> Assets::pictures() const {
  return {{"Hills at dusk", root / "pictures" / "hills.png"},
          {"Mosaic", root / "pictures" / "mosaic.png"},
          {"Meadow", root / "pictures" / "meadow.png"}};
}

bool Assets::holdsData(const std::filesystem::path& folder) {
  // With an error code the check does not throw: an unreadable folder counts as holding no data.
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / "knob.png", ec);
}

std::optional<Assets> Assets::find(const std::filesystem::path& exe, const std::filesystem::path& override,
                                   std::string& error) {
  // A folder given by the player is the only place looked at: a typing mistake must not silently fall back
  // to another copy of the game's data.
  std::vector<std::filesystem::path> candidates;
  if (!override.empty())
    candidates.push_back(override);
  else
    candidates.push_back(exe.parent_path() / TESSARINE_DATA_FROM_BIN);
  for (const auto& c : candidates)
    if (holdsData(c)) return Assets::at(c.lexically_normal());
  error = "the game's data was not found";
  for (std::size_t i = 0; i < candidates.size(); ++i)
    error += (i == 0 ? " in " : ", ") + candidates[i].lexically_normal().string();
  error += override.empty() ? " (give its folder with --assets FOLDER)" : "";
  return std::nullopt;
}

std::filesystem::path executablePath(const char* argv0) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  const std::filesystem::path given = argv0 ? argv0 : "";
  const std::filesystem::path abs = std::filesystem::absolute(given, ec);
  // If the absolute path cannot be formed, the argument is returned as given, or empty for a null
  // argv0.
  return ec ? given : abs;
}

}  // namespace tess::app
