#pragma once

// Header-only: only the test programs that play through the room server build it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tess::test {

/// The room server, in a process of its own on a free port; ended with the test.
class RoomServer {
 public:
  /// `program`: the server program's path.
  explicit RoomServer(const char* program) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      // Holds of a player who dropped out are released after half a second, so the test need not wait.
      execl(program, program, "--port", "0", "--release-ms", "500", nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    unsigned port = 0;
    if (f && std::fgets(line, sizeof line, f) && std::sscanf(line, "Listening on 127.0.0.1:%u", &port) == 1)
      address_ = "ws://127.0.0.1:" + std::to_string(port) + "/together";
    if (f) std::fclose(f);
  }
  ~RoomServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace tess::test
