/*
 * Carries one player's messages between a WebSocket and the hub. `start` accepts the upgrade, then
 * `read` and `onMessage` check one message at a time on the connection's thread and post what
 * concerns a room to the hub's thread. The hub answers through `send`, or through `deliver`,
 * `handOver` and `sendAll` for batches of events; both ways lead to `sendHere`, the outbox and a
 * single chain of writes. Pending handlers hold a shared pointer to the session, so it must be
 * owned by one before `start` is called.
 */
#include "server/Session.h"

#include "server/RoomCodeSource.h"
#include "server/RoomHub.h"
#include "together/Protocol.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>

namespace tess::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

Session::Session(boost::asio::ip::tcp::socket socket, RoomHub& hub) : ws_(std::move(socket)), hub_(hub) {}

// The session is passed to `f` as an argument, so callers need not capture `this`; the posted
// handler keeps it alive until `f` has run.
template <class F>
void Session::toHub(F f) {
  boost::asio::post(hub_.executor(), [self = shared_from_this(), f = std::move(f)]() mutable { f(self); });
}

// A failed read, a failed write and a finished close can each lead here; `ended_` lets just the
// first tell the hub.
void Session::end() {
  if (ended_) return;
  ended_ = true;
  over_ = true;
  toHub([](const std::shared_ptr<Session>& self) { self->hub_.gone(self); });
}

void Session::start(beast::http::request<beast::http::string_body> upgrade) {
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  // A phone that loses its network sends nothing more: pings find it within seconds.
  timeouts.idle_timeout = std::chrono::seconds(10);
  // A quiet but living player answers the pings, which counts as traffic, so only a dead
  // connection reaches the idle limit.
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  // A message one byte over the limit is still read and goes on to the decoder; a longer one fails
  // the read itself.
  ws_.read_message_max(Protocol::kMaxResultFrame + 1);
  ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->read();
  });
}

void Session::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      if (ec == websocket::error::message_too_big) return self->closeHere(1008, "message too long");
      return self->end();
    }
    if (self->closing_) return;
    if (!self->ws_.got_text()) {
      self->buffer_.consume(self->buffer_.size());
      return self->closeHere(1008, "malformed message");
    }
    // Copied out first, because consuming the buffer makes room for the next message and ends the
    // use of this one's bytes.
    const std::string text = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    self->onMessage(text);
    if (!self->closing_) self->read();
  });
}

// The order of checks matters: the rate cap comes before decoding, so malformed messages use it up
// too, then the hello, then entering a room, and room requests last. Moves and turns are told
// apart by their first word, since nothing is decoded yet.
void Session::onMessage(const std::string& text) {
  const bool isMove = text.rfind("move ", 0) == 0 || text.rfind("turn ", 0) == 0;
  if (!cap_.take(text.size(), isMove)) return closeHere(1008, "too many messages");
  auto decoded = Protocol::decodeClient(text);
  if (!decoded) return closeHere(1008, decoded.error);
  ClientMessage& m = *decoded.message;
  // Answered without the hub, and even before the hello.
  if (std::holds_alternative<Ping>(m)) return sendHere(std::make_shared<const std::string>(Protocol::encode(Pong{})));
  if (const auto* hello = std::get_if<Hello>(&m)) {
    // A non-empty hash marks that the hello has come. Refusing a second one keeps `name` and
    // `tokenHash` unchanged once the hub's thread may read them.
    if (!tokenHash.empty()) return closeHere(1008, "hello twice");
    name = hello->name;
    tokenHash = RoomCodeSource::tokenHash(hello->token);
    return;
  }
  if (tokenHash.empty()) return closeHere(1008, "say hello first");
  const bool enters = std::holds_alternative<Create>(m) || std::holds_alternative<Join>(m);
  if (enters) {
    if (inRoom_ || entering_) return closeHere(1008, "already in a room");
    // Set before the hub is asked, so a second create or join arriving while it works is refused.
    entering_ = true;
    if (auto* create = std::get_if<Create>(&m))
      return toHub([create = std::move(*create)](const std::shared_ptr<Session>& self) {
        self->hub_.create(self, create.puzzle, create.pieces);
      });
    return toHub(
        [code = std::get<Join>(m).room](const std::shared_ptr<Session>& self) { self->hub_.join(self, code); });
  }
  if (!inRoom_) return closeHere(1008, entering_ ? "wait for the table" : "join a room first");
  toHub([m = std::move(m)](const std::shared_ptr<Session>& self) { self->hub_.request(self, m); });
}

// Both flags belong to the connection's thread, so the change is posted there.
void Session::entered() {
  boost::asio::post(ws_.get_executor(), [self = shared_from_this()] {
    self->inRoom_ = true;
    self->entering_ = false;
  });
}

void Session::send(const together::ServerMessage& message) {
  send(std::make_shared<const std::string>(Protocol::encode(message)));
}

// With `lastSeq` at 7, event 7 is dropped and 8 is kept. The result lets the caller note the
// session once per hand-over, however many events follow.
bool Session::deliver(std::int64_t seq, const std::shared_ptr<const std::string>& text) {
  if (seq <= lastSeq) return false;
  lastSeq = seq;
  delivered_.push_back(text);
  return delivered_.size() == 1;
}

// Sessions sharing an executor end up in one `Handover`, so their thread is woken by one post, not
// one per player.
void Session::handOver(std::vector<Handover>& handovers) {
  if (delivered_.empty()) return;
  const auto thread = ws_.get_executor();
  auto h = std::find_if(handovers.begin(), handovers.end(), [&](const Handover& x) { return x.thread == thread; });
  if (h == handovers.end()) h = handovers.insert(handovers.end(), Handover{thread, {}});
  h->sessions.emplace_back(shared_from_this(), std::move(delivered_));
  delivered_.clear();
}

void Session::sendAll(Handover handover) {
  // Copied before the call below, where `handover` is moved into the handler and could be emptied
  // first.
  const auto thread = handover.thread;
  boost::asio::post(thread, [h = std::move(handover)]() mutable {
    for (auto& [session, texts] : h.sessions) session->sendHere(std::move(texts));
  });
}

void Session::send(std::shared_ptr<const std::string> text) {
  if (!delivered_.empty()) {
    // Events kept for the next hand-over come first: a table or an answer sent now must not pass them.
    delivered_.push_back(std::move(text));
    boost::asio::post(ws_.get_executor(), [self = shared_from_this(), texts = std::move(delivered_)]() mutable {
      self->sendHere(std::move(texts));
    });
    // A moved-from vector has no promised content; clearing it makes the next `deliver` count as
    // the first again and lets `handOver` skip this session if nothing new came.
    delivered_.clear();
    return;
  }
  boost::asio::post(ws_.get_executor(),
                    [self = shared_from_this(), text = std::move(text)]() mutable { self->sendHere(std::move(text)); });
}

void Session::sendHere(std::shared_ptr<const std::string> text) {
  if (closing_ || ended_) return;
  if (outbox_.size() >= kMaxOutbox) return closeHere(1008, "too slow to keep up");
  outbox_.push_back(std::move(text));
  if (!writing_) write();
}

// The batch is queued whole or not at all: with 16380 texts waiting, 4 more fit, while 5 close the
// connection.
void Session::sendHere(std::vector<std::shared_ptr<const std::string>> texts) {
  if (closing_ || ended_) return;
  if (outbox_.size() + texts.size() > kMaxOutbox) return closeHere(1008, "too slow to keep up");
  for (auto& text : texts) outbox_.push_back(std::move(text));
  if (!writing_) write();
}

// Each finished write starts the next, and `writing_` keeps a second chain from starting, as the
// stream allows one write at a time. Once the outbox is empty, a pending close goes out, so the
// player still gets what was queued before it.
void Session::write() {
  if (outbox_.empty() || ended_) {
    writing_ = false;
    if (closing_ && !ended_) {
      over_ = true;
      ws_.async_close(closeReason_, [self = shared_from_this()](beast::error_code) { self->end(); });
    }
    return;
  }
  writing_ = true;
  ws_.text(true);
  ws_.async_write(boost::asio::buffer(*outbox_.front()),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                    if (ec) {
                      self->outbox_.clear();
                      self->writing_ = false;
                      return self->end();
                    }
                    // Popped only now, because the write used the front string's memory until it
                    // finished.
                    self->outbox_.pop_front();
                    self->write();
                  });
}

void Session::closeWith(std::uint16_t code, const std::string& reason) {
  boost::asio::post(ws_.get_executor(), [self = shared_from_this(), code, reason] { self->closeHere(code, reason); });
}

// The first reason given wins. If a write is under way, its chain ends in the close; otherwise the
// outbox is empty and `write` closes at once.
void Session::closeHere(std::uint16_t code, const std::string& reason) {
  if (closing_ || ended_) return;
  over_ = true;
  closing_ = true;
  closeReason_.code = code;
  closeReason_.reason = reason;
  if (!writing_) write();
}

}  // namespace tess::server
