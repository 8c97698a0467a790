#pragma once

#include "server/RateCap.h"
#include "together/Messages.h"

#include <boost/asio/any_io_executor.hpp>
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
#include <utility>
#include <vector>

namespace tess::server {

class RoomHub;

/// One player's connection: reads and checks every message, and writes what the room sends in order.
/// A session runs on the thread of its connection; the rooms run on the hub's thread. `closeWith` and
/// `entered` may be called from either; `send` and the hub's part only on the hub's thread.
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
  /// An event of the room: kept for `handOver` unless the table this player got already holds it.
  /// True when it is the first one kept since the last hand-over.
  bool deliver(std::int64_t seq, const std::shared_ptr<const std::string>& text);
  /// What the hub hands to one thread of the connections at once: each player's kept events.
  struct Handover {
    boost::asio::any_io_executor thread;
    std::vector<std::pair<std::shared_ptr<Session>, std::vector<std::shared_ptr<const std::string>>>> sessions;
  };
  /// Adds the events kept by `deliver` to the hand-over of this connection's thread.
  void handOver(std::vector<Handover>& handovers);
  static void sendAll(Handover handover);

 private:
  void read();
  void onMessage(const std::string& text);
  void write();
  void sendHere(std::shared_ptr<const std::string> text);
  void sendHere(std::vector<std::shared_ptr<const std::string>> texts);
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
  std::vector<std::shared_ptr<const std::string>> delivered_;  ///< the hub's part: kept by `deliver`
  boost::beast::websocket::close_reason closeReason_;
  bool writing_ = false, closing_ = false, ended_ = false, inRoom_ = false, entering_ = false;
  std::atomic<bool> over_{false};
};

}  // namespace tess::server
