#pragma once

#include "platform/DataFolder.h"

#include <filesystem>

namespace tess {

/// The data folder on disk.
class DiskDataFolder : public DataFolder {
 public:
  /// Removes the temporary files that writes cut short by a crash left in the folder.
  explicit DiskDataFolder(std::filesystem::path root);

  const std::filesystem::path& root() const override { return root_; }
  std::optional<std::filesystem::path> resolve(std::string_view name) const override;
  bool writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const override;
  bool writePng(std::string_view name, const TextureImage& texture) const override;

  /// The per-user folder of the desktop game ($XDG_DATA_HOME/tessarine or ~/.local/share/tessarine).
  static std::filesystem::path defaultDesktopRoot();

 private:
  std::filesystem::path root_;
};

}  // namespace tess
