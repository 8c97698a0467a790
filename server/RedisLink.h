#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct redisReader;
struct redisReply;

namespace tess::server {

/// One connection to Redis on the server's own thread: commands written as they come, their replies
/// read in order (the reader of Debian's hiredis parses them). When the connection is lost every waiting
/// command is answered with no reply and the link tries again every half second.
class RedisLink {
 public:
  /// A reply, or nullptr when the connection was lost before it came.
  using Answer = std::function<void(const redisReply*)>;

  RedisLink(boost::asio::io_context& io, std::string host, unsigned short port);
  ~RedisLink();
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  /// Called on each (re)connection and each loss.
  std::function<void()> onUp, onDown;
  /// For a subscribing link: every message that answers no command (what the channels carry).
  std::function<void(const redisReply*)> onPush;

  void command(const std::vector<std::string>& args, Answer answer);
  bool up() const { return up_; }
  std::string where() const { return host_ + ":" + std::to_string(port_); }

 private:
  void connect();
  void lost();
  void read();
  void write();

  boost::asio::io_context& io_;
  std::string host_;
  unsigned short port_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer retry_;
  redisReader* reader_;
  std::deque<Answer> waiting_;
  std::string outgoing_, writing_;
  std::vector<char> incoming_;
  bool up_ = false, connecting_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  ///< callbacks of a closed socket find it reset
};

}  // namespace tess::server
