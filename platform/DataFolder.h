#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace tess {

/// The application's data folder (a per-user folder on the desktop, a temporary one in tests).
/// Every name is relative to it; names that would leave it, by ".." or through a symbolic link, are refused
/// with a warning. Writes are lasting: a crash leaves the old or the new file whole.
class DataFolder {
 public:
  /// Removes the temporary files that writes cut short by a crash left in the folder.
  explicit DataFolder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  /// The full path of `name` below the folder, or nothing (and a warning) for an absolute name, one with
  /// "..", or one that a symbolic link takes outside the folder.
  std::optional<std::filesystem::path> resolve(std::string_view name) const;
  /// Creates or replaces the file `name` (creating sub-folders it names) with `bytes`. False on refusal or failure.
  bool writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const;

  /// The per-user folder of the desktop game ($XDG_DATA_HOME/tessarine or ~/.local/share/tessarine).
  static std::filesystem::path defaultDesktopRoot();

 private:
  std::filesystem::path root_;
};

}  // namespace tess
