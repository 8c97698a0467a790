/*
 * Runs the game server and a private redis-server as child processes and plays WebSocket clients
 * against them. Each child is spawned, then polled until it can be reached, so a test can connect
 * as soon as a constructor returns. The server's output goes to files, which supply both its port
 * and the log text that tests search. A client owns its io_context and runs it only inside next(),
 * on which waitFor(), closed() and enter() are built, so nothing is received between those calls.
 */
#include "ServerTestKit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/beast/core/buffers_to_string.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace tess::server::test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

ServerProcess::ServerProcess(std::vector<std::string> args) {
  // The process id separates test programs running side by side, and the counter separates servers
  // within one program, so no two share a port or log file.
  static int serial = 0;
  logPath_ = ::testing::TempDir() + "tessarine-server-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  const std::string portPath = logPath_ + ".port", logPath = logPath_ + ".log";
  // A file left under the same name by an earlier run could hold an old "Listening on" line, and
  // the loop below would take its port.
  std::remove(portPath.c_str());
  std::vector<std::string> argv = {TESSARINE_BINARY_DIR "/bin/tessarine-server", "--port", "0"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers lead into the strings of argv, so argv must not change between here and the
  // spawn.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Port 0 lets the system choose, so the child's standard output is the only place to learn the
  // port. Standard error goes to the log file that log() reads.
  posix_spawn_file_actions_addopen(&files, 1, portPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&pid_, cargv[0], &files, nullptr, cargv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&files);
  EXPECT_GT(pid_, 0) << "the server does not start";
  // The server says where it listens once it does.
  for (int i = 0; i < 500 && port_ == 0 && pid_ > 0; ++i) {
    // The file is opened afresh on each round, for up to 500 rounds of 20 ms, about 10 s. A line
    // ending in ":4711" gives port 4711, as the text after the last colon is taken.
    std::ifstream in(portPath);
    std::string line;
    if (std::getline(in, line) && line.rfind("Listening on ", 0) == 0 && line.find(':') != std::string::npos)
      port_ = static_cast<unsigned short>(std::stoi(line.substr(line.rfind(':') + 1)));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(port_, 0) << "the server does not listen: " << log();
}

ServerProcess::~ServerProcess() { kill(); }

void ServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Waiting reaps the child, so it is really gone when this returns. Setting pid_ to -1 then makes
  // a later kill() or stop(), and the destructor, do nothing.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServerProcess::log() const {
  std::ifstream in(logPath_ + ".log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// Binding to port 0 makes the system pick an unused port. The acceptor closes on return, which
// frees the number for redis-server to bind.
unsigned short freePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

bool answers(unsigned short port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
  return !ec;
}

}  // namespace

RedisProcess::RedisProcess() : port_(freePort()) {
  // The system's folder for temporary files (TMPDIR where it is set), a fresh one inside it per Redis.
  const std::string temp = std::filesystem::temp_directory_path().string();
  std::string folder = temp + "/tessarine-redis-XXXXXX";
  // mkdtemp replaces the X's in place, so folder holds the real name afterwards. If it fails, the
  // shared temporary folder is used.
  dir_ = mkdtemp(folder.data()) ? folder : temp;
  start();
}

// Used for the first start and for restarts: port_ and dir_ stay as they are, so servers that knew
// the old address reach the new process. It returns void because the ASSERT macros need that.
void RedisProcess::start() {
  std::vector<std::string> argv = {"redis-server", "--port",    std::to_string(port_), "--bind", "127.0.0.1",
                                   "--save",       "",          "--appendonly",        "no",     "--dir",
                                   dir_,           "--logfile", dir_ + "/redis.log"};
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  if (posix_spawnp(&pid_, "redis-server", nullptr, nullptr, cargv.data(), environ) != 0) pid_ = -1;
  ASSERT_GT(pid_, 0) << "redis-server does not start";
  // A spawned process isn't yet listening, so connections are tried for up to 250 rounds of 20 ms,
  // about 5 s plus the attempts.
  for (int i = 0; i < 250 && !answers(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(answers(port_)) << "redis-server does not listen";
}

void RedisProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool logSays(const ServerProcess& server, const std::string& text, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  // The whole log is searched each time, so text written before this call counts too. The log is
  // read at least once, even with a wait of zero.
  while (server.log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

Client::Client(unsigned short port, const std::string& path) : ws_(io_) {
  beast::get_lowest_layer(ws_).connect({boost::asio::ip::make_address("127.0.0.1"), port});
  ws_.handshake("127.0.0.1:" + std::to_string(port), path);
  ws_.text(true);
}

Client::~Client() {
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
}

void Client::send(const std::string& text) {
  beast::error_code ec;
  // An error is dropped here; a lost connection shows up in the next read instead.
  ws_.write(boost::asio::buffer(text), ec);
}

std::optional<std::string> Client::next(std::chrono::milliseconds wait) {
  if (ended_) return std::nullopt;
  // A read that outlasts its wait stays pending, and the next call goes on with it. Starting
  // another would put two reads on one stream, which Beast forbids.
  if (!reading_) {
    reading_ = true;
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
      reading_ = false;
      if (ec) {
        readError_ = ec;
        ended_ = true;
      } else {
        hasMessage_ = true;
      }
    });
  }
  // An io_context that ran out of work stays stopped, and without this run_one_until would return
  // at once without running the handler.
  io_.restart();
  const auto until = std::chrono::steady_clock::now() + wait;
  while (reading_ && std::chrono::steady_clock::now() < until) io_.run_one_until(until);
  if (!hasMessage_) return std::nullopt;
  hasMessage_ = false;
  std::string text = beast::buffers_to_string(buffer_.data());
  // async_read appends to the buffer, so without this the next message would begin with this one's
  // text.
  buffer_.consume(buffer_.size());
  return text;
}

std::string Client::waitFor(const std::string& type, std::chrono::milliseconds wait) {
  // One deadline covers all the messages skipped on the way. Skipped messages are gone, so tests
  // must wait for types in the order they arrive.
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    const auto m =
        next(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
    if (!m) return "";
    // A message without keys has no space; find then gives npos and the whole text is the type.
    if (m->substr(0, m->find(' ')) == type) return *m;
  }
  return "";
}

Closed Client::closed(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!ended_ && std::chrono::steady_clock::now() < until)
    next(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
  // Only a closing handshake ends the read with error::closed. A reset or a timeout therefore
  // gives code 0.
  if (!ended_ || readError_ != websocket::error::closed) return {};
  const auto& r = ws_.reason();
  return {r.code, std::string(r.reason.data(), r.reason.size())};
}

void Client::drop() {
  beast::error_code ec;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  socket.set_option(boost::asio::socket_base::linger(true, 0), ec);  // a reset, no goodbye
  socket.close(ec);
  ended_ = true;
}

std::int32_t Client::enter(const std::string& name, const std::string& tok, const std::string& joinOrCreate) {
  send("hello v=1 name=" + name + " token=" + tok);
  send(joinOrCreate);
  const std::string welcome = waitFor("welcome");
  return welcome.empty() ? 0 : std::stoi(field(welcome, "player"));
}

std::string field(const std::string& message, const std::string& key) {
  // The leading space and the "=" make the key match as a whole, so "x" isn't found inside a
  // longer key. In "held seq=3 piece=0", " seq=" is found at 4, the value starts at 9 and ends
  // before the space at 10, giving "3".
  const std::string k = " " + key + "=";
  const std::size_t at = message.find(k);
  if (at == std::string::npos) return "";
  const std::size_t start = at + k.size();
  return message.substr(start, message.find(' ', start) - start);
}

std::string token(int n) {
  // 32 digits and the terminating null. token(26) is thirty zeros followed by "1a".
  char text[33];
  std::snprintf(text, sizeof text, "%032x", n);
  return text;
}

}  // namespace tess::server::test
