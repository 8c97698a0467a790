#pragma once

// Runs tessarine-server as its own process and plays players against it over real WebSocket connections.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tess::server::test {

/// A server process on a free port of 127.0.0.1, killed when this goes.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  unsigned short port() const { return port_; }
  /// Ends the process at once, as a crash would.
  void kill();
  /// Asks the process to stop (SIGTERM), as a host does, and waits for it: its exit status (-1: it was
  /// not running, or did not exit of itself).
  int stop();
  /// What the process wrote to its log so far.
  std::string log() const;

 private:
  int pid_ = -1;
  unsigned short port_ = 0;
  std::string logPath_;
};

/// A redis-server of the test's own: a free port, a temporary folder, nothing saved.
class RedisProcess {
 public:
  RedisProcess();
  ~RedisProcess() { stop(); }
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  /// Kills it (everything it held is lost) and, with start(), brings it back on the same port.
  void stop();
  void start();

 private:
  int pid_ = -1;
  unsigned short port_ = 0;
  std::string dir_;
};

/// Waits until `holds` is true of the server's log.
bool logSays(const ServerProcess& server, const std::string& text,
             std::chrono::milliseconds wait = std::chrono::milliseconds(5000));

struct Closed {
  int code = 0;
  std::string reason;
};

/// One player's connection.
class Client {
 public:
  static constexpr std::chrono::milliseconds kWait{5000};

  explicit Client(unsigned short port, const std::string& path = "/together");
  ~Client();

  void send(const std::string& text);
  /// The next message, or nothing within `wait` (or once the connection is closed).
  std::optional<std::string> next(std::chrono::milliseconds wait = kWait);
  /// The next message whose type word is `type`, skipping others; empty when none comes.
  std::string waitFor(const std::string& type, std::chrono::milliseconds wait = kWait);
  /// Reads until the server closes the connection: its code and reason (code 0: it did not close).
  Closed closed(std::chrono::milliseconds wait = kWait);
  /// Ends the connection without a word, as a killed game's would.
  void drop();

  /// hello with this name and token, then create or join; the welcome's player number.
  std::int32_t enter(const std::string& name, const std::string& token, const std::string& joinOrCreate);

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  bool reading_ = false, hasMessage_ = false, ended_ = false;
  boost::beast::error_code readError_;
};

/// The value of `key=` in a message ("" when absent).
std::string field(const std::string& message, const std::string& key);
/// A token of 32 hex digits made from a small number, so that tests can name their players.
std::string token(int n);

}  // namespace tess::server::test
