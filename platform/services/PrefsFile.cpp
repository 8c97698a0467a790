#include "platform/services/PrefsFile.h"

#include "platform/services/DurableFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/file.h>
#endif

namespace tess {

namespace {

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

PrefsFile::PrefsFile(std::filesystem::path file) : file_(std::move(file)) {
  removeStaleTemporaries(folderOf(file_), file_.filename().string() + ".tmp", true, false);
  const std::filesystem::path real = target();
  if (real != file_) removeStaleTemporaries(folderOf(real), real.filename().string() + ".tmp", true, false);
}

PrefsFile::~PrefsFile() { unlock(); }

std::filesystem::path PrefsFile::target() const {
  // A chain of links is followed a few steps: enough for any real arrangement, never forever.
  std::filesystem::path p = file_;
  for (int step = 0; step < 16; ++step) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)) || ec) break;
    const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : folderOf(p) / to;
  }
  return p;
}

void PrefsFile::lock() {
#ifndef __EMSCRIPTEN__
  if (lockFd_ >= 0) return;
  lockFd_ = ::open(folderOf(target()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd_ < 0) return;  // a folder not made yet has no other writer
  while (::flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {
  }
#endif
}

void PrefsFile::unlock() {
  if (lockFd_ < 0) return;
  ::close(lockFd_);  // closing lets the lock go
  lockFd_ = -1;
}

bool PrefsFile::exists() const {
  std::error_code ec;
  return std::filesystem::exists(target(), ec) || ec;
}

bool PrefsFile::read(std::string& text, std::string& error) const {
  const int fd = ::open(target().c_str(), O_RDONLY | O_CLOEXEC);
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
  // Through a link: the file it leads to is replaced, so the link (a synced copy) stays a link.
  const std::filesystem::path real = target();
  std::error_code ec;
  if (real.has_parent_path()) std::filesystem::create_directories(real.parent_path(), ec);
  std::filesystem::path tmp = real;
  tmp += ".tmp" + std::to_string(::getpid());
  std::string error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return replaceFileDurably(real, tmp, {bytes, text.size()}, error);
}

std::string PrefsFile::moveAside() {
  // Keep the damaged file for inspection and never write over it.
  // An earlier damaged file kept aside is never replaced: each gets a name of its own.
  const std::filesystem::path real = target();
  std::error_code ec;
  std::filesystem::path aside = real;
  aside += ".damaged";
  for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
    aside = real;
    aside += ".damaged." + std::to_string(n);
  }
  std::filesystem::rename(real, aside, ec);
  return aside.string();
}

}  // namespace tess
