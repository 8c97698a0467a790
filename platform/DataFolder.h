#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace tess {

class TextureImage;

/// The application's data folder (a per-user folder on the desktop, a temporary one in tests), where the
/// game writes files of its own. Every name is relative to it; names that would leave it, by ".." or
/// through a symbolic link, are refused with a warning. Writes are lasting: a crash leaves the old or the
/// new file whole. The engine knows it only through this; the services keep it on disk (`DiskDataFolder`).
class DataFolder {
 public:
  virtual ~DataFolder() = default;

  virtual const std::filesystem::path& root() const = 0;
  /// The full path of `name` below the folder, or nothing (and a warning) for an absolute name, one with
  /// "..", or one that a symbolic link takes outside the folder.
  virtual std::optional<std::filesystem::path> resolve(std::string_view name) const = 0;
  /// Creates or replaces the file `name` (creating sub-folders it names) with `bytes`. False on refusal or failure.
  virtual bool writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const = 0;
  /// Writes the texture as the PNG file `name`, as `writeFile` does. False (with a warning) when it cannot
  /// be encoded, on refusal or on failure.
  virtual bool writePng(std::string_view name, const TextureImage& texture) const = 0;
};

}  // namespace tess
