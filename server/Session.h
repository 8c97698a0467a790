#pragma once

#include "server/RateCap.h"
#include "together/Messages.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace tess::server {

class RoomHub;

/// One player's connection: reads and checks every message, and writes what the room sends in order.
/// A session runs on the thread of its connection; the rooms run on the hub's thread. `send`, `closeWith`
/// and `entered` may be called from either; the fields of the hub's part only on the hub's thread.
class Session : public std::enable_shared_from_this<Session> {
 public:
  /// More waiting to be written than this and the player's connection is too slow to keep up.
  static constexpr std::size_t kMaxOutbox = 1 << 14;

  Session(boost::asio::ip::tcp::socket socket, RoomHub& hub);
  void start(boost::beast::http::request<boost::beast::http::string_body> upgrade);

  void send(std::shared_ptr<const std::string> text);
  void send(const together::ServerMessage& message);
  void closeWith(std::uint16_t code, const std::string& reason);
  /// The room took the player in: room requests may follow.
  void entered();
  /// The connection has ended, or is ending: nothing more reaches the player.
  bool ended() const { return over_; }

  /// Who the player is: set by their hello, before the hub hears of the session.
  std::string name, tokenHash;

  // The hub's part.
  std::string room;
  std::int32_t player = 0;
  std::int64_t lastSeq = -1;  ///< the last event of the room this player has
  /// An event of the room: sent unless the table this player got already holds it.
  void deliver(std::int64_t seq, const std::shared_ptr<const std::string>& text);

 private:
  void read();
  void onMessage(const std::string& text);
  void write();
  void sendHere(std::shared_ptr<const std::string> text);
  void closeHere(std::uint16_t code, const std::string& reason);
  void end();
  /// Runs `f` on the hub's thread with this session.
  template <class F>
  void toHub(F f);

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  RoomHub& hub_;
  RateCap cap_;
  std::deque<std::shared_ptr<const std::string>> outbox_;
  boost::beast::websocket::close_reason closeReason_;
  bool writing_ = false, closing_ = false, ended_ = false, inRoom_ = false, entering_ = false;
  std::atomic<bool> over_{false};
};

}  // namespace tess::server
