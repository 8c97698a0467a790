// HEIC and AVIF pictures are decoded by a program of the game's own, tessarine-decode, in a process of its
// own: a file that the decoding library cannot survive ends that process and not the game, and the time
// limit, the cancel flag and the memory budget hold while the library works, since the process is killed
// at any of them, threads and all. The pixels come back through a socket, checked against the limits
// before anything is made of them.
#include "platform/services/ImageCodec.h"

#if TESSARINE_HAVE_HEIF

#include "platform/services/detail/CodecTexts.h"
#include "platform/services/detail/DecodeApart.h"
#include "platform/services/detail/DecoderProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>

extern char** environ;

namespace tess {

namespace {

std::mutex programLock;
std::string programChoice;  // empty: found beside the running program

// The decoder program beside the running one (the installed game's bin folder), or in the bin folder
// beside its folder: the build tree keeps tests, tools and benchmarks one folder down from bin.
std::string foundProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return decoder::kProgramName;
  const std::filesystem::path beside = self.parent_path() / decoder::kProgramName;
  const std::filesystem::path inBin = self.parent_path().parent_path() / "bin" / decoder::kProgramName;
  for (const auto& candidate : {beside, inBin})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  return beside.string();
}

// Resident memory of a process, in bytes; 0 when it cannot be read (it has just ended).
std::uint64_t residentBytes(pid_t pid) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// A started decoder process and the game's end of its socket; the process is killed and reaped when
// this goes, however the decode ended.
class Child {
 public:
  ~Child() {
    if (socket_ >= 0) ::close(socket_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      reap();
    }
  }

  // Starts the program; false (with errno's reason in `why`) when it cannot.
  bool start(const std::string& program, const DecodeLimits& limits, std::uint64_t memory, std::string& why) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      why = std::strerror(errno);
      return false;
    }
    socket_ = ends[0];
    // Kept clear of standard input and output, which it becomes in the child.
    const int theirs = ends[1] > STDERR_FILENO ? ends[1] : ::fcntl(ends[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (theirs != ends[1]) ::close(ends[1]);
    if (theirs < 0) {
      why = std::strerror(errno);
      return false;
    }
    const std::string args[] = {program,
                                decoder::kModeArgument,
                                std::to_string(limits.maxWidth),
                                std::to_string(limits.maxHeight),
                                std::to_string(memory),
                                std::to_string(::getpid())};
    char* argv[] = {const_cast<char*>(args[0].c_str()),
                    const_cast<char*>(args[1].c_str()),
                    const_cast<char*>(args[2].c_str()),
                    const_cast<char*>(args[3].c_str()),
                    const_cast<char*>(args[4].c_str()),
                    const_cast<char*>(args[5].c_str()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs, STDOUT_FILENO);
    posix_spawnattr_init(&attributes);
    // The game's blocked or ignored signals are its own business, not the decoder's.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirs);
    if (failed != 0) {
      why = std::strerror(failed);
      return false;
    }
    pid_ = pid;
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  int socket() const { return socket_; }
  pid_t pid() const { return pid_; }

  // Waits for the process to end by itself, up to `patience`; its wait status, or -1 when it did not end
  // (it is killed when this goes).
  int end(std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = 0;
        return status;
      }
      if (done < 0 && errno != EINTR) {
        pid_ = 0;
        return -1;
      }
      if (std::chrono::steady_clock::now() >= until) return -1;
      ::usleep(2000);
    }
  }

 private:
  void reap() {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }

  int socket_ = -1;
  pid_t pid_ = 0;
};

// The child's answer as it arrives: the head, the text, then the pixels straight into the texture's memory.
struct Answer {
  decoder::AnswerHead head;
  std::size_t headRead = 0;
  std::string text;
  std::size_t textRead = 0;
  std::shared_ptr<Rgba8> pixels;
  std::size_t pixelBytes = 0;
  std::size_t pixelsRead = 0;
  bool headChecked = false;

  bool complete() const {
    return headChecked && textRead == head.textBytes &&
           (head.status != static_cast<std::uint32_t>(decoder::Status::Picture) || pixelsRead == pixelBytes);
  }
  // Where the next bytes go, and how many of them are wanted.
  std::pair<std::uint8_t*, std::size_t> room() {
    if (headRead < sizeof head) return {reinterpret_cast<std::uint8_t*>(&head) + headRead, sizeof head - headRead};
    if (textRead < head.textBytes)
      return {reinterpret_cast<std::uint8_t*>(text.data()) + textRead, head.textBytes - textRead};
    if (pixels) return {reinterpret_cast<std::uint8_t*>(pixels.get()) + pixelsRead, pixelBytes - pixelsRead};
    return {nullptr, 0};
  }
  void took(std::size_t n) {
    if (headRead < sizeof head)
      headRead += n;
    else if (textRead < head.textBytes)
      textRead += n;
    else
      pixelsRead += n;
  }
};

// Printable text only: the child's words reach the player's screen.
std::string plain(const std::string& s) {
  std::string out;
  for (const char c : s) out += (c >= ' ' && c <= '~') ? c : '?';
  return out;
}

}  // namespace

void ImageCodec::setDecoderProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(programLock);
  programChoice = path;
}

std::string ImageCodec::decoderProgram() {
  {
    std::lock_guard<std::mutex> lock(programLock);
    if (!programChoice.empty()) return programChoice;
  }
  static const std::string found = foundProgram();
  return found;
}

namespace detail {

DecodeResult decodeApart(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, const char* kind) {
  const std::string damaged = std::string("The ") + kind + " file is damaged: ";
  const long ms = limits.maxMilliseconds < 0 ? 0 : limits.maxMilliseconds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const auto stopped = [&]() -> const char* {
    if (limits.cancel && limits.cancel->load(std::memory_order_relaxed)) return kCancelled;
    return nullptr;
  };
  if (const char* why = stopped()) return {nullptr, why};
  if (std::chrono::steady_clock::now() > deadline) return {nullptr, tooLongText(ms)};

  // The library's output picture and its working memory, in the one process.
  const std::uint64_t pictureBytes =
      static_cast<std::uint64_t>(limits.maxWidth) * static_cast<std::uint64_t>(limits.maxHeight) * 4;
  const std::uint64_t budget = pictureBytes + limits.maxWorkBytes;
  Child child;
  std::string why;
  const std::string program = ImageCodec::decoderProgram();
  if (!child.start(program, limits, budget, why))
    return {nullptr, std::string("The ") + kind + " decoder could not start (" + program + ": " + why + ")"};

  Answer answer;
  std::size_t sent = 0;
  bool sending = true, ended = false;
  auto lastLook = std::chrono::steady_clock::time_point{};
  while (!ended) {
    if (const char* reason = stopped()) return {nullptr, reason};
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) return {nullptr, tooLongText(ms)};
    if (now - lastLook >= std::chrono::milliseconds(5)) {
      lastLook = now;
      if (residentBytes(child.pid()) > budget) return {nullptr, kNoMemory};
    }
    pollfd p{child.socket(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 10) < 0 && errno != EINTR) return {nullptr, damaged + "its decoder cannot be reached"};
    if (sending && (p.revents & POLLOUT)) {
      const ssize_t n = ::send(child.socket(), bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 1 << 20),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<std::size_t>(n);
      // A child that stops reading has given up on the file; its answer (or its end) says why.
      if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || sent == bytes.size()) {
        ::shutdown(child.socket(), SHUT_WR);
        sending = false;
      }
    }
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    for (;;) {
      const auto [to, want] = answer.room();
      if (want == 0) break;
      const ssize_t n = ::recv(child.socket(), to, want, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        ended = true;
        break;
      }
      if (n < 0) break;
      answer.took(static_cast<std::size_t>(n));
      if (answer.headRead == sizeof answer.head && !answer.headChecked) {
        const decoder::AnswerHead& h = answer.head;
        if (h.magic != decoder::kMagic || h.textBytes > decoder::kMaxText)
          return {nullptr, damaged + "its decoder answered nonsense"};
        answer.text.resize(h.textBytes);
        if (h.status == static_cast<std::uint32_t>(decoder::Status::Picture)) {
          if (h.width < 1 || h.height < 1 || !withinLimits(h.width, h.height, limits))
            return {nullptr, damaged + "its decoder answered nonsense"};
          answer.pixelBytes = static_cast<std::size_t>(h.width) * h.height * sizeof(Rgba8);
          try {
            // Left unfilled: every byte comes from the child before the picture is used.
            auto* first = static_cast<Rgba8*>(::operator new(answer.pixelBytes));
            answer.pixels = std::shared_ptr<Rgba8>(first, [](Rgba8* q) { ::operator delete(q); });
          } catch (const std::bad_alloc&) {
            return {nullptr, kNoMemory};
          }
        }
        answer.headChecked = true;
      }
      if (answer.complete()) {
        ended = true;
        break;
      }
    }
  }

  if (!answer.complete()) {
    // The process ended without a whole answer: the library died on the file, or the system took its memory.
    const int status = child.end(std::chrono::milliseconds(200));
    if (status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return {nullptr, kNoMemory};
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127)
      return {nullptr, std::string("The ") + kind + " decoder could not start (" + program + ")"};
    return {nullptr, damaged + "its decoder failed on it"};
  }
  const decoder::AnswerHead& h = answer.head;
  const std::string text = plain(answer.text);
  switch (static_cast<decoder::Status>(h.status)) {
    case decoder::Status::Picture: {
      return {std::make_shared<TextureImage>(static_cast<int>(h.width), static_cast<int>(h.height),
                                             std::move(answer.pixels)),
              {}};
    }
    case decoder::Status::TooLarge:
      // Without a size the library refused one of the file's pictures (a tile, say) before the whole was known.
      if (h.width == 0 || h.height == 0)
        return {nullptr, "The picture is too large (the limit is " +
                             sizeText(static_cast<std::uint64_t>(limits.maxWidth),
                                      static_cast<std::uint64_t>(limits.maxHeight)) +
                             " pixels)"};
      return {nullptr, tooLargeText(h.width, h.height, limits)};
    case decoder::Status::NoMemory:
      return {nullptr, kNoMemory};
    case decoder::Status::TooComplex:
      return {nullptr, std::string("The ") + kind + " picture is made of too many parts" +
                           (text.empty() ? std::string() : " (" + text + ")")};
    case decoder::Status::Damaged:
      return {nullptr, damaged + (text.empty() ? std::string("its picture cannot be decoded") : text)};
  }
  return {nullptr, damaged + "its decoder answered nonsense"};
}

}  // namespace detail

}  // namespace tess

#endif
