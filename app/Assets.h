#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tess::app {

/// The game's data tree: scene files and the build list, pictures, sounds and the knob shape. An
/// installed game keeps it in <prefix>/share/tessarine beside <prefix>/bin; the build folder has the same
/// layout, so the executable finds its data the same way in both.
struct Assets {
  std::filesystem::path root;

  struct Picture {
    std::string title;
    std::filesystem::path file;
  };
  std::vector<Picture> pictures() const;
  std::filesystem::path knob() const { return root / "knob.png"; }
  std::filesystem::path sound(const std::string& name) const { return root / "sounds" / (name + ".wav"); }

  /// The data tree at `folder`, as it is.
  static Assets at(std::filesystem::path folder) { return Assets{std::move(folder)}; }

  /// The data tree of the executable `exe`: `override` when it is given, else <exe's folder>/../share/
  /// tessarine. Nothing, with `error` naming every place looked at, when no data tree is there.
  static std::optional<Assets> find(const std::filesystem::path& exe, const std::filesystem::path& override,
                                    std::string& error);

  /// Whether `folder` holds a data tree (its marker file is there).
  static bool holdsData(const std::filesystem::path& folder);
};

/// The running executable's own file: the system's record of it where there is one, else `argv0` made
/// absolute.
std::filesystem::path executablePath(const char* argv0);

}  // namespace tess::app
