#include "platform/services/PrefsFile.h"

#include "platform/services/DurableFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tess {

PrefsFile::PrefsFile(std::filesystem::path file) : file_(std::move(file)) {
  const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  removeStaleTemporaries(folder, file_.filename().string() + ".tmp", true, false);
}

bool PrefsFile::exists() const {
  std::error_code ec;
  return std::filesystem::exists(file_, ec) || ec;
}

bool PrefsFile::read(std::string& text, std::string& error) const {
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  text.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool PrefsFile::replace(std::string_view text) {
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::path tmp = file_;
  tmp += ".tmp" + std::to_string(::getpid());
  std::string error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return replaceFileDurably(file_, tmp, {bytes, text.size()}, error);
}

std::string PrefsFile::moveAside() {
  // Keep the damaged file for inspection and never write over it.
  // An earlier damaged file kept aside is never replaced: each gets a name of its own.
  std::error_code ec;
  std::filesystem::path aside = file_;
  aside += ".damaged";
  for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
    aside = file_;
    aside += ".damaged." + std::to_string(n);
  }
  std::filesystem::rename(file_, aside, ec);
  return aside.string();
}

}  // namespace tess
