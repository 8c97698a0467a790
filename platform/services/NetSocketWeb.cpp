// The browser build's sockets: the page's own WebSocket, whose events arrive on the main thread between
// frames and wait in the connection until the game polls.
#include "platform/services/NetSocketService.h"

#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <memory>

namespace tess {

namespace {

// Needs no lock, as the callbacks and the game share the main thread. The browser holds `this` as
// the callbacks' user data, so the object must stay where it is until its destructor deletes the
// socket.
class PageSocket : public SocketConnection {
 public:
  explicit PageSocket(const std::string& address) {
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = address.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    socket_ = emscripten_websocket_new(&attributes);
    // Without a socket no callbacks are set, and the destructor has nothing to close or delete.
    if (socket_ <= 0) {
      state_ = State::Closed;
      reason_ = "The browser cannot open a connection to " + address;
      return;
    }
    // No event is lost between creating the socket and these calls: the browser delivers events
    // only after the running code has returned to it.
    emscripten_websocket_set_onopen_callback(socket_, this, &PageSocket::opened);
    emscripten_websocket_set_onmessage_callback(socket_, this, &PageSocket::message);
    emscripten_websocket_set_onerror_callback(socket_, this, &PageSocket::failed);
    emscripten_websocket_set_onclose_callback(socket_, this, &PageSocket::closed);
  }

  ~PageSocket() override {
    if (socket_ > 0) {
      if (state_ != State::Closed) emscripten_websocket_close(socket_, 1000, "");
      // Deleting also detaches the callbacks, so a late close event cannot reach a destroyed
      // object.
      emscripten_websocket_delete(socket_);
    }
  }

  State state() const override { return state_; }
  void send(const std::string& text) override {
    if (state_ == State::Closed) return;
    // A browser's WebSocket refuses to send while it is connecting, so texts wait here until
    // opened() sends them in order.
    if (state_ == State::Connecting) {
      outbox_.push_back(text);
      return;
    }
    emscripten_websocket_send_utf8_text(socket_, text.c_str());
  }
  // Moving the vector out leaves `inbox_` empty, so each message is returned once.
  std::vector<std::string> receive() override { return std::move(inbox_); }
  std::string closeReason() const override { return reason_; }
  void close() override {
    if (state_ == State::Closed) return;
    emscripten_websocket_close(socket_, 1000, "");
    // Closed takes effect at once, without waiting for the browser's event. When closed() runs
    // later, it keeps the reason "Closed" unless the event brings a text of its own.
    state_ = State::Closed;
    reason_ = "Closed";
  }

 private:
  static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    auto& s = *static_cast<PageSocket*>(self);
    s.state_ = State::Open;
    for (const std::string& text : s.outbox_) emscripten_websocket_send_utf8_text(s.socket_, text.c_str());
    s.outbox_.clear();
    return EM_TRUE;
  }
  // The text "hi" comes with `numBytes` 3 and is stored as two characters; binary frames are
  // dropped.
  static EM_BOOL message(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
    auto& s = *static_cast<PageSocket*>(self);
    // A text frame arrives with its terminating zero counted.
    if (e->isText && e->numBytes > 0) s.inbox_.emplace_back(reinterpret_cast<const char*>(e->data), e->numBytes - 1);
    return EM_TRUE;
  }
  // Leaves the state alone, because a browser follows an error with a close event; closed() then
  // ends the connection and keeps this reason if the event has none.
  static EM_BOOL failed(int, const EmscriptenWebSocketErrorEvent*, void* self) {
    auto& s = *static_cast<PageSocket*>(self);
    if (s.reason_.empty()) s.reason_ = "Cannot reach the server";
    return EM_TRUE;
  }
  static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
    auto& s = *static_cast<PageSocket*>(self);
    // The server's own text wins, then a reason already noted. Otherwise the old state decides the
    // wording, so it must be read before it is set to Closed.
    if (e->reason[0] != 0)
      s.reason_ = e->reason;
    else if (s.reason_.empty())
      s.reason_ = s.state_ == State::Open ? "The server closed the connection" : "Cannot reach the server";
    s.state_ = State::Closed;
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
  State state_ = State::Connecting;
  std::vector<std::string> inbox_, outbox_;
  std::string reason_;
};

class PageSockets : public SocketService {
 public:
  std::unique_ptr<SocketConnection> connect(const std::string& address) override {
    if (!parseSocketAddress(address).valid) return closedSocket("Not a server address: " + address);
    return std::make_unique<PageSocket>(address);
  }
  /// The page's own origin, ws:// or wss:// as the page was served.
  std::string defaultServer() const override {
    // The returned pointer is to a buffer that Emscripten reuses on the next such call, so the
    // text is copied into a string at once.
    return emscripten_run_script_string(
        "(location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/together'");
  }
  /// The page's own address without its query, as a share link's: the query starts a puzzle of its own.
  std::string joinLink(const std::string& code) const override {
    return std::string(emscripten_run_script_string("location.origin + location.pathname")) + "#room=" + code;
  }
};

}  // namespace

std::unique_ptr<SocketService> makeNetSocketService(float, std::string) { return std::make_unique<PageSockets>(); }

}  // namespace tess
