/*
 * Checks how socket addresses are parsed and how connections that cannot succeed end. Parsing is
 * tested by itself through parseSocketAddress, then through a real service whose connections are
 * polled until they close, and last through an engine that was given no socket service. No server
 * is started, so each connection here is expected to finish closed with a readable reason.
 */
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/NetSocketService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tess {
namespace {

TEST(ServicesSocket, AddressesAreReadStrictly) {
  // The defaults let a refused address be written with two values; its other fields are not
  // compared.
  struct Case {
    const char* address;
    bool valid;
    bool secure = false;
    const char* host = "";
    const char* port = "";
    const char* path = "";
  };
  // The valid rows pin what is filled in: port 443 for wss, 80 for ws, "/" for a missing path, and
  // an IPv6 host without its brackets. Ports 0 and 65536 sit just outside the range 1 to 65535.
  const Case cases[] = {
      {"ws://127.0.0.1:8470/together", true, false, "127.0.0.1", "8470", "/together"},
      {"wss://play.example/together", true, true, "play.example", "443", "/together"},
      {"ws://example", true, false, "example", "80", "/"},
      {"ws://[::1]:9000/together", true, false, "::1", "9000", "/together"},
      {"http://example/together", false},
      {"ws://:8470/together", false},
      {"ws://host:0/", false},
      {"ws://host:65536/", false},
      {"ws://host:12ab/", false},
      {"ws://ho st/", false},
      {"ws://host/a b", false},
      {"ws://host\r\nX-Evil: 1/", false},
      {"ws://[::1/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const SocketAddress a = parseSocketAddress(c.address);
    EXPECT_EQ(a.valid, c.valid) << c.address;
    // The parts mean something only when both sides agree on valid; a disagreement has already
    // been reported above.
    if (!c.valid || !a.valid) continue;
    EXPECT_EQ(a.secure, c.secure) << c.address;
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.port, c.port) << c.address;
    EXPECT_EQ(a.path, c.path) << c.address;
  }
}

// Nothing listens: the connection closes with a reason a player can read, and never hangs.
TEST(ServicesSocket, NoServerAndBadAddressesCloseWithAReason) {
  auto service = makeNetSocketService(2);
  struct Case {
    const char* address;
    const char* reason;
  };
  // Only the first reason begins with 'C', which the count below relies on: that address is
  // accepted and its connection counts as in use, while the other two are refused and count as 0.
  const Case cases[] = {{"ws://127.0.0.1:1/together", "Cannot reach the server 127.0.0.1:1"},
                        {"wss://127.0.0.1/together", "ws:// servers only"},
                        {"ftp://127.0.0.1/", "Not a server address"}};
  for (const Case& c : cases) {
    auto socket = service->connect(c.address);
    socket->send("hello v=1");  // dropped, not queued for ever
    // Waits at most about 4 seconds (400 times 10 ms), so a connection that hangs fails the test
    // instead of blocking it.
    for (int i = 0; i < 400 && socket->state() != SocketConnection::State::Closed; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(socket->state(), SocketConnection::State::Closed) << c.address;
    // A connection counts while it exists, closed or not: an offscreen game keeps the clock meanwhile.
    EXPECT_EQ(service->connectionsInUse(), c.reason[0] == 'C' ? 1 : 0) << c.address;
    EXPECT_NE(socket->closeReason().find(c.reason), std::string::npos) << socket->closeReason();
    EXPECT_TRUE(socket->receive().empty());
  }
  // Each socket was released at the end of its pass, so the count must be back at zero.
  EXPECT_EQ(service->connectionsInUse(), 0);
}

TEST(ServicesSocket, AnEngineWithoutSocketsAnswersClosed) {
  // A bare engine still hands out a socket object, closed from the start, so callers need no null
  // check; the headless host below supplies a default server.
  Engine engine;
  auto socket = engine.sockets().connect("ws://127.0.0.1:8470/together");
  EXPECT_EQ(socket->state(), SocketConnection::State::Closed);
  EXPECT_EQ(socket->closeReason(), "No network connection is available");
  EXPECT_TRUE(engine.sockets().defaultServer().empty());
  HeadlessHost host;
  EXPECT_EQ(host.engine().sockets().defaultServer(), kLocalServer);
}

}  // namespace
}  // namespace tess
