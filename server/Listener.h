#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <string>
#include <vector>

namespace tess::server {

class RoomHub;

/// Takes connections: a WebSocket upgrade on the protocol's path becomes a player's session; any other
/// request is answered 404 (the server serves no files).
class Listener {
 public:
  static constexpr const char* kPath = "/together";

  /// Connections are dealt in turn to the contexts of `connections`, each run by a thread of its own.
  Listener(boost::asio::io_context& io, std::vector<boost::asio::io_context*> connections, RoomHub& hub,
           const boost::asio::ip::tcp::endpoint& at);
  unsigned short port() const { return acceptor_.local_endpoint().port(); }

 private:
  void accept();

  boost::asio::io_context& io_;
  std::vector<boost::asio::io_context*> connections_;
  std::size_t turn_ = 0;
  RoomHub& hub_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace tess::server
