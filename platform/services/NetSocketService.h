#pragma once

#include "platform/SocketService.h"

#include <memory>
#include <string>

namespace tess {

/// The parts of a ws:// or wss:// address; `valid` false for anything else.
struct SocketAddress {
  bool valid = false;
  bool secure = false;
  std::string host;
  std::string port;  ///< "80" or "443" when the address names none
  std::string path;  ///< "/" when the address names none
};
SocketAddress parseSocketAddress(const std::string& address);

/// The host's sockets: on the desktop and the headless host each connection runs on a thread of its own
/// (ws:// only; a wss:// address is refused with its reason); in the browser the page's WebSocket.
/// Connecting gives up after `connectSeconds`. `server` is the default server (empty: the one on this
/// machine, `kLocalServer`; the browser ignores it and takes the page's origin).
std::unique_ptr<SocketService> makeNetSocketService(float connectSeconds = 5, std::string server = {});
inline constexpr const char* kLocalServer = "ws://127.0.0.1:8470/together";

}  // namespace tess
