#include "platform/services/NetSocketService.h"

#include <algorithm>
#include <cctype>

namespace tess {

SocketAddress parseSocketAddress(const std::string& address) {
  SocketAddress out;
  std::string rest;
  if (address.rfind("ws://", 0) == 0) {
    rest = address.substr(5);
  } else if (address.rfind("wss://", 0) == 0) {
    out.secure = true;
    rest = address.substr(6);
  } else {
    return out;
  }
  const std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  out.path = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string port;
  // An address in brackets has colons of its own, so its port is looked for only behind the
  // bracket: "[::1]:8470" gives host "::1" and port "8470".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return out;
    out.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return out;
      port = authority.substr(close + 2);
    }
  } else {
    const std::size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  const auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The five-digit limit comes before std::stoi, which therefore cannot overflow: "70000" is
  // converted and refused, "700000" is never converted. An empty port ("host:") passes and gets
  // the default below.
  if (out.host.empty() || (!port.empty() && (!digits(port) || std::stoi(port) == 0 || std::stoi(port) > 65535)))
    return out;
  // A host name of letters, digits, dots and dashes (or an address in brackets): nothing that could
  // smuggle another header into the handshake.
  const auto hostChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_';
  };
  if (!std::all_of(out.host.begin(), out.host.end(), hostChar)) return out;
  if (std::any_of(out.path.begin(), out.path.end(), [](char c) { return c <= ' ' || c == 0x7f; })) return out;
  out.port = port.empty() ? (out.secure ? "443" : "80") : port;
  out.valid = true;
  return out;
}

}  // namespace tess
