/*
 * Accepts TCP connections, spreads them over several io contexts and reads one HTTP request from
 * each. Upgrade keeps itself alive through the shared pointer its handlers capture, until it has
 * passed the socket to a Session or sent a refusal.
 */
#include "server/Listener.h"

#include "server/Session.h"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <boost/asio/post.hpp>

#include <memory>

namespace tess::server {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

/// Reads one request within a few seconds and either hands the connection to a session or refuses it.
struct Upgrade : std::enable_shared_from_this<Upgrade> {
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  http::response<http::string_body> refusal;
  RoomHub& hub;

  Upgrade(boost::asio::ip::tcp::socket socket, RoomHub& h) : stream(std::move(socket)), hub(h) {
    parser.header_limit(8192);
    // A request that announces a body fails to parse, and the connection is then dropped without a
    // reply.
    parser.body_limit(0);
  }

  void start() {
    // The ten seconds also cover writing the refusal, as the deadline is lifted only for a
    // session.
    stream.expires_after(std::chrono::seconds(10));
    http::async_read(stream, buffer, parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      auto request = self->parser.release();
      // The target must match in full, so the path with a query string after it is refused.
      if (beast::websocket::is_upgrade(request) && request.target() == Listener::kPath) {
        self->stream.expires_never();
        return std::make_shared<Session>(self->stream.release_socket(), self->hub)->start(std::move(request));
      }
      // Kept as a member because the message must outlive the asynchronous write.
      self->refusal = {http::status::not_found, request.version()};
      self->refusal.set(http::field::content_type, "text/plain");
      self->refusal.body() = "not found\n";
      self->refusal.keep_alive(false);
      self->refusal.prepare_payload();
      http::async_write(self->stream, self->refusal, [self](beast::error_code, std::size_t) {
        beast::error_code ignored;
        self->stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
      });
    });
  }
};

}  // namespace

Listener::Listener(boost::asio::io_context& io, std::vector<boost::asio::io_context*> connections, RoomHub& hub,
                   const boost::asio::ip::tcp::endpoint& at)
    : io_(io), connections_(std::move(connections)), hub_(hub), acceptor_(io) {
  // These calls throw on failure, so an address that cannot be bound makes the constructor throw.
  acceptor_.open(at.protocol());
  acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
  acceptor_.bind(at);
  acceptor_.listen(boost::asio::socket_base::max_listen_connections);
  accept();
}

void Listener::accept() {
  // With three contexts the connections go to 0, 1, 2, 0 and so on. The list must not be empty,
  // since its size is the divisor.
  boost::asio::io_context& to = *connections_[turn_++ % connections_.size()];
  // The handler holds a plain `this`, so the listener must outlive the pending accept.
  acceptor_.async_accept(to, [this](beast::error_code ec, boost::asio::ip::tcp::socket socket) {
    if (!ec) {
      boost::asio::ip::tcp::no_delay noDelay(true);
      socket.set_option(noDelay, ec);
      // The upgrade and the session run on the socket's own thread.
      boost::asio::post(socket.get_executor(),
                        [upgrade = std::make_shared<Upgrade>(std::move(socket), hub_)] { upgrade->start(); });
    }
    // Asked for again after a failed accept too, so one error does not stop the listener.
    accept();
  });
}

}  // namespace tess::server
