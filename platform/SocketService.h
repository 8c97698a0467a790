#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tess {

/// One WebSocket connection to a play-together server, text frames only. The transfer happens inside the
/// platform (a thread of its own on the desktop, the page's socket in the browser); the game polls it
/// once a frame and sees what arrived since, in order. Destroying it closes the connection.
class SocketConnection {
 public:
  enum class State { Connecting, Open, Closed };

  virtual ~SocketConnection() = default;
  virtual State state() const = 0;
  /// Queues one text frame; frames sent while connecting go out once open, frames sent when closed
  /// are dropped.
  virtual void send(const std::string& text) = 0;
  /// The frames received since the last call, oldest first.
  virtual std::vector<std::string> receive() = 0;
  /// Why the connection closed (the server's close reason, or what failed), once `Closed`.
  virtual std::string closeReason() const = 0;
  virtual void close() = 0;
};

/// Opens WebSocket connections (ws:// and, where the host can, wss://).
class SocketService {
 public:
  virtual ~SocketService() = default;
  /// Starts at once; never null (a bad address or a host without sockets gives a closed connection
  /// with its reason).
  virtual std::unique_ptr<SocketConnection> connect(const std::string& address) = 0;
  /// The server the host was pointed at (`--server` on the desktop, the page's own origin in the
  /// browser); empty when it knows none.
  virtual std::string defaultServer() const { return {}; }
  /// Connections made by `connect` and not yet destroyed; 0 where the host does not count them.
  virtual int connectionsInUse() const { return 0; }
  /// A link that opens the game straight into room `code`: the page's own address in the browser; empty
  /// where the host has no page to link to.
  virtual std::string joinLink(const std::string& code) const {
    (void)code;
    return {};
  }
};

/// A connection that is closed from the start, with `reason`.
std::unique_ptr<SocketConnection> closedSocket(std::string reason);

}  // namespace tess
