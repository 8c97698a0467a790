#include "platform/services/DiskDataFolder.h"

#include "platform/Log.h"
#include "platform/services/DurableFile.h"
#include "platform/services/ImageCodec.h"
#include "platform/services/PathInside.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace tess {

namespace {

constexpr const char* kPartialMarker = ".partial-";

}  // namespace

DiskDataFolder::DiskDataFolder(std::filesystem::path root) : root_(std::move(root)) {
  // Writes cut short by a crash leave their temporary files; nothing else would ever remove them.
  std::error_code ec;
  if (std::filesystem::is_directory(root_, ec)) removeStaleTemporaries(root_, kPartialMarker, false, true);
}

std::optional<std::filesystem::path> DiskDataFolder::resolve(std::string_view name) const {
  const std::filesystem::path rel(name);
  bool escapes = name.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory();
  for (const auto& part : rel)
    if (part == "..") escapes = true;
  // A symbolic link inside the folder may point anywhere; what counts is where the file really lands.
  if (!escapes && !resolvesInside(root_, root_ / rel)) escapes = true;
  if (escapes) {
    Log::current().warning("Refused the file name '" + std::string(name) +
                           "': files are written inside the application's data folder only");
    return std::nullopt;
  }
  return root_ / rel;
}

bool DiskDataFolder::writeFile(std::string_view name, std::span<const std::uint8_t> bytes) const {
  const auto path = resolve(name);
  if (!path) return false;
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) {
    Log::current().warning("Could not make the folder " + path->parent_path().string() + ": " + ec.message());
    return false;
  }
  // A name of its own per write, so that two writers of one file never share the temporary file; the
  // rename then replaces the old file in one step, and a crash leaves at most a stray temporary file,
  // which the next start removes.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path tmp = *path;
  tmp += kPartialMarker + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::string error;
  if (!replaceFileDurably(*path, tmp, bytes, error)) {
    Log::current().warning("Could not write the file " + path->string() + ": " + error);
    return false;
  }
  return true;
}

bool DiskDataFolder::writePng(std::string_view name, const TextureImage& texture) const {
  const std::vector<std::uint8_t> bytes = ImageCodec::encodePng(texture);
  if (bytes.empty()) {
    Log::current().warning("Could not encode the texture as PNG: " + std::string(name));
    return false;
  }
  return writeFile(name, bytes);
}

std::filesystem::path DiskDataFolder::defaultDesktopRoot() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tessarine";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "tessarine";
  return std::filesystem::temp_directory_path() / "tessarine";
}

}  // namespace tess
