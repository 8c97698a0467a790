#include "platform/services/DurableFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace tess {

namespace {

std::string lastError() { return std::strerror(errno); }

// The rename is only as lasting as the folder's entry for it.
bool syncFolder(const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool processRuns(long pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The process id that follows `marker` in `name`, or 0 when the name is not such a temporary file.
long writerOf(const std::string& name, std::string_view marker, bool atStart) {
  const std::size_t at = atStart ? (name.rfind(marker, 0) == 0 ? 0 : std::string::npos) : name.rfind(marker);
  if (at == std::string::npos) return 0;
  const char* first = name.data() + at + marker.size();
  const char* last = name.data() + name.size();
  long pid = 0;
  const auto r = std::from_chars(first, last, pid);
  if (r.ec != std::errc() || r.ptr == first) return 0;
  return pid;
}

}  // namespace

bool replaceFileDurably(const std::filesystem::path& target, const std::filesystem::path& temporary,
                        std::span<const std::uint8_t> bytes, std::string& error) {
  // O_EXCL and O_NOFOLLOW: a link planted under the temporary name cannot redirect the write.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temporary.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier process that had this one's id: nobody writes it now.
    ::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), flags, 0644);
  }
  if (fd < 0) {
    error = lastError();
    return false;
  }
  std::size_t written = 0;
  errno = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  bool ok = written == bytes.size();
  if (!ok) error = errno ? lastError() : std::string("the storage is full");
  if (ok && ::fsync(fd) != 0) {
    error = lastError();
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = lastError();
    ok = false;
  }
  if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = lastError();
    ok = false;
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    return false;
  }
  // Some file systems cannot flush a folder; the file itself is whole either way.
  syncFolder(target.parent_path());
  return true;
}

int removeStaleTemporaries(const std::filesystem::path& folder, std::string_view marker, bool atStart, bool recursive) {
  int removed = 0;
  std::error_code ec;
  auto consider = [&](const std::filesystem::directory_entry& e) {
    std::error_code fileEc;
    if (!e.is_regular_file(fileEc) || e.is_symlink(fileEc)) return;
    const long pid = writerOf(e.path().filename().string(), marker, atStart);
    if (pid == 0 || processRuns(pid)) return;
    if (std::filesystem::remove(e.path(), fileEc)) ++removed;
  };
  if (recursive) {
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      consider(*it);
  } else {
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) consider(*it);
  }
  return removed;
}

}  // namespace tess
