// The desktop's and the headless host's sockets: Boost.Beast on a thread per connection.
#include "platform/services/NetSocketService.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tess {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// Each step of a connection is started by the handler of the one before: resolve, connect,
// handshake, then a loop of reads and a chain of writes. Once the thread runs, the game's side
// touches only the atomics and, under `mutex_`, the two queues and `reason_`. Work on the stream
// has to go through net::post, as Beast's streams are not made for use from two threads at once.
class BeastSocket : public SocketConnection {
 public:
  BeastSocket(const SocketAddress& address, float connectSeconds, std::shared_ptr<std::atomic<int>> inUse)
      : inUse_(std::move(inUse)),
        address_(address),
        resolver_(ioc_),
        ws_(ioc_),
        connectTime_(std::chrono::milliseconds(static_cast<long>(connectSeconds * 1000))) {
    ++*inUse_;
    // The resolve must be pending before the thread starts, because run() returns as soon as it
    // has no work left.
    start();
    thread_ = std::thread([this] { ioc_.run(); });
  }

  ~BeastSocket() override {
    // The handlers capture `this`, so the thread has to end before any member is destroyed.
    // Closing leaves run() without work; the join waits for that, and only then does the
    // connection stop counting as in use.
    close();
    if (thread_.joinable()) thread_.join();
    --*inUse_;
  }

  State state() const override { return state_.load(); }

  void send(const std::string& text) override {
    if (state_.load() == State::Closed) return;
    {
      std::lock_guard lock(mutex_);
      outbox_.push_back(text);
    }
    // A text sent while connecting stays in `outbox_`: write() returns at once until the
    // handshake's handler sets Open and calls it again.
    net::post(ioc_, [this] { write(); });
  }

  std::vector<std::string> receive() override {
    std::lock_guard lock(mutex_);
    // Taking and clearing under one lock hands each message over once, in order of arrival.
    std::vector<std::string> out(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
    inbox_.clear();
    return out;
  }

  std::string closeReason() const override {
    std::lock_guard lock(mutex_);
    return reason_;
  }

  void close() override {
    // Only the first call posts; the destructor calls this again after an explicit close. From
    // here on write() starts no new frame, so texts still queued are not sent.
    if (closing_.exchange(true)) return;
    net::post(ioc_, [this] {
      // Before Open there is no websocket to send a close frame on, so a lookup or connect in
      // progress is just broken off. If the connection has already ended, fail() keeps the earlier
      // reason.
      if (state_.load() != State::Open) {
        fail("Closed");
        return;
      }
      // A close frame, so the server sees the player leave at once; bounded, as a gone network never answers.
      beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(1));
      ws_.async_close(websocket::close_code::normal, [this](beast::error_code) { fail("Closed"); });
    });
  }

 private:
  void start() {
    resolver_.async_resolve(address_.host, address_.port, [this](beast::error_code ec, tcp::resolver::results_type r) {
      if (ec) return fail("Cannot find the server " + address_.host + ": " + ec.message());
      beast::get_lowest_layer(ws_).expires_after(connectTime_);
      beast::get_lowest_layer(ws_).async_connect(r, [this](beast::error_code ec2, const tcp::endpoint&) {
        if (ec2) return fail("Cannot reach the server " + address_.host + ":" + address_.port + ": " + ec2.message());
        // The connect limit must not run on into the session; from here the websocket's own
        // timeouts guard the handshake and an idle connection.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "Tessarine"); }));
        ws_.text(true);
        ws_.async_handshake(address_.host + ":" + address_.port, address_.path, [this](beast::error_code ec3) {
          if (ec3) return fail("The server refused the connection: " + ec3.message());
          state_ = State::Open;
          read();
          write();
        });
      });
    });
  }

  // Keeps one read pending while the connection lives. Beast handles the server's pings and close
  // frames inside a read, so the loop is needed even when no messages are expected.
  void read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
      if (ec) {
        const websocket::close_reason& why = ws_.reason();
        if (ec == websocket::error::closed && !why.reason.empty())
          return fail(std::string(why.reason.data(), why.reason.size()));
        return fail(ec == websocket::error::closed ? "The server closed the connection"
                                                   : "The connection was lost: " + ec.message());
      }
      {
        std::lock_guard lock(mutex_);
        inbox_.push_back(beast::buffers_to_string(buffer_.data()));
      }
      // async_read appends to the buffer; without this the next message would arrive with this one
      // in front of it.
      buffer_.consume(buffer_.size());
      read();
    });
  }

  void write() {
    // Beast allows one async_write at a time. If three texts are posted quickly, the first call
    // sends one, the other two may return here, and the handler below goes on until `outbox_` is
    // empty.
    if (writing_ || state_.load() != State::Open || closing_.load()) return;
    {
      std::lock_guard lock(mutex_);
      if (outbox_.empty()) return;
      writing_ = true;
      // async_write does not copy the text, so it must stay unchanged in `current_` until the
      // handler has run.
      current_ = std::move(outbox_.front());
      outbox_.pop_front();
    }
    ws_.async_write(net::buffer(current_), [this](beast::error_code ec, std::size_t) {
      writing_ = false;
      if (ec) return fail("The connection was lost: " + ec.message());
      write();
    });
  }

  /// Runs on the socket's thread; the first reason stays.
  void fail(const std::string& why) {
    {
      std::lock_guard lock(mutex_);
      if (state_.load() == State::Closed) return;
      // The reason is stored before the state, so a game that sees Closed finds the final text in
      // closeReason().
      reason_ = why;
      state_ = State::Closed;
    }
    beast::error_code ignored;
    // Operations still pending now finish with an error; their handlers come back to fail() and
    // leave at the check above.
    resolver_.cancel();
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  std::shared_ptr<std::atomic<int>> inUse_;
  SocketAddress address_;
  // Declared before the resolver and the stream, which are built on it and must be destroyed
  // first.
  net::io_context ioc_;
  tcp::resolver resolver_;
  websocket::stream<beast::tcp_stream> ws_;
  std::chrono::steady_clock::duration connectTime_;
  beast::flat_buffer buffer_;
  std::string current_;  ///< the frame being written; only the socket's thread touches it
  bool writing_ = false;
  std::atomic<State> state_{State::Connecting};
  std::atomic<bool> closing_{false};
  mutable std::mutex mutex_;
  std::deque<std::string> inbox_, outbox_;
  std::string reason_;
  std::thread thread_;
};

// Refuses an unusable address before any thread is started. An accepted one returns while still
// connecting, so a server that cannot be reached shows up later, in the connection's state and
// reason.
class BeastSockets : public SocketService {
 public:
  BeastSockets(float connectSeconds, std::string server)
      : connectSeconds_(connectSeconds), server_(server.empty() ? kLocalServer : std::move(server)) {}
  std::string defaultServer() const override { return server_; }
  std::unique_ptr<SocketConnection> connect(const std::string& address) override {
    const SocketAddress a = parseSocketAddress(address);
    if (!a.valid) return closedSocket("Not a server address: " + address);
    if (a.secure) return closedSocket("This game connects to ws:// servers only: " + address);
    return std::make_unique<BeastSocket>(a, connectSeconds_, inUse_);
  }
  int connectionsInUse() const override { return inUse_->load(); }

 private:
  float connectSeconds_;
  std::string server_;
  // Shared with the connections, which may outlive the service.
  std::shared_ptr<std::atomic<int>> inUse_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

std::unique_ptr<SocketService> makeNetSocketService(float connectSeconds, std::string server) {
  return std::make_unique<BeastSockets>(connectSeconds, std::move(server));
}

}  // namespace tess
