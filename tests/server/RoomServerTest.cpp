/*
 * Runs the real server as a process and talks to it through clients, checking the text of its
 * replies. A client says hello, then creates or joins a room, and gets a table with the whole
 * state; after that each change reaches every player as an event with the room's next seq.
 * Refusals go to the sender and use up no seq. The expected numbers therefore depend on each
 * earlier join, pick, move and drop, and adding one shifts all that follow.
 */
#include "ServerTestKit.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <string>
#include <thread>

namespace tess::server::test {
namespace {

using namespace std::chrono_literals;

// The value contains an equals sign, written as %3D because a plain one separates key from value.
const std::string kCreate = "create puzzle=level%3D1 pieces=12";

/// A room of one player who made it.
struct Room {
  // Declared before the client, which needs its port; members are destroyed in reverse, so the
  // client goes before the server does.
  ServerProcess server;
  Client host{server.port()};
  std::string code;
  Room() {
    host.send("hello v=1 name=Ada token=" + token(1));
    host.send(kCreate);
    code = field(host.waitFor("created"), "room");
    // The host's own join is seq 1, so the next event in the room is seq 2.
    host.waitFor("table");
  }
  std::string join() const { return "join room=" + code; }
};

TEST(RoomServer, ARoomIsMadeAndJoinedAndEveryoneGetsTheTable) {
  Room room;
  ASSERT_EQ(room.code.size(), 8u);
  Client bo(room.server.port());
  bo.send("hello v=1 name=Bo token=" + token(2));
  bo.send(room.join());
  const std::string welcome = bo.waitFor("welcome");
  EXPECT_EQ(field(welcome, "player"), "2");
  // Players count from 1 and colours from 0, so the second player has colour 1.
  EXPECT_EQ(field(welcome, "colour"), "1");
  const std::string table = bo.waitFor("table");
  EXPECT_EQ(field(table, "seq"), "2");  // Ada joined, then Bo
  EXPECT_EQ(field(table, "players"), "1:0:Ada:1,2:1:Bo:1");
  // One dash for each of the twelve pieces, none of which has been placed yet.
  EXPECT_EQ(field(table, "pieces"), "-,-,-,-,-,-,-,-,-,-,-,-");
  EXPECT_EQ(room.host.waitFor("joined"), "joined seq=2 player=2 colour=1 name=Bo");
}

// A bad message closes the sender's connection with the reason; the room and its other players go on.
TEST(RoomServer, ABadMessageClosesOnlyItsConnectionWithTheReason) {
  Room room;
  const struct {
    const char* what;
    std::string message;
    const char* reason;
  } cases[] = {
      {"oversize", "move piece=1 x=1 y=1" + std::string(5000, '0'), "message too long"},
      {"unknown type", "shout loud=1", "unknown message type"},
      {"id beyond the puzzle", "pick piece=12 x=0 y=0 turn=0", "piece out of range"},
      {"id in a drop's result", "drop piece=4 x=0 y=0 turn=0 result=4:0:0:0:0,30:0:0:0:0", "piece out of range"},
      {"nan", "move piece=1 x=nan y=0", "bad number: x"},
      {"rate cap", "", "too many messages"},
  };
  // Each case gets its own token, 11 to 16. With the host and the late player that makes eight
  // players, as many as a room takes.
  int player = 10;
  for (const auto& c : cases) {
    Client bad(room.server.port());
    ASSERT_GT(bad.enter("Bad", token(++player), room.join()), 0) << c.what;
    // Case n picks piece n, so no case depends on an earlier hold being gone. The fourth thus
    // holds piece 4, which its drop names: only the id 30 in the result is wrong there.
    bad.send("pick piece=" + std::to_string(player - 10) + " x=0 y=0 turn=0");
    // The empty message stands for the flood: 300 pings in a row, each of them valid.
    if (c.message.empty())
      for (int i = 0; i < 300; ++i) bad.send("ping");
    else
      bad.send(c.message);
    const Closed closed = bad.closed();
    // 1008 is the WebSocket close code for a policy violation.
    EXPECT_EQ(closed.code, 1008) << c.what;
    EXPECT_EQ(closed.reason, c.reason) << c.what;
    // The host still plays.
    room.host.send("ping");
    EXPECT_EQ(room.host.waitFor("pong"), "pong") << c.what;
  }
  // This client skips hello, so its otherwise valid pick must end the connection.
  Client before(room.server.port());
  before.send("pick piece=1 x=0 y=0 turn=0");
  EXPECT_EQ(before.closed().reason, "say hello first");
  Client late(room.server.port());
  EXPECT_GT(late.enter("Late", token(99), room.join()), 0);
}

TEST(RoomServer, AHeldPieceCannotBeTakenByAnother) {
  Room room;
  Client bo(room.server.port());
  ASSERT_EQ(bo.enter("Bo", token(2), room.join()), 2);
  room.host.send("pick piece=3 x=1 y=2 turn=90");
  EXPECT_EQ(bo.waitFor("held"), "held seq=3 piece=3 player=1");
  for (const char* taking : {"pick piece=3 x=0 y=0 turn=0", "move piece=3 x=9 y=9", "turn piece=3 turn=0",
                             "drop piece=3 x=9 y=9 turn=0 result=3:9:9:0:0", "hint piece=3 result=3:0:0:0:1"}) {
    // Each request is refused although its numbers are in range, because piece 3 is Ada's. The
    // next event is still seq 4.
    bo.send(taking);
    EXPECT_EQ(bo.waitFor("refused"), "refused piece=3") << taking;
  }
  // Bo holds piece 4; Ada's drop joins 3 and 4, but 4 is Bo's: the room keeps Ada's piece alone.
  bo.send("pick piece=4 x=5 y=5 turn=0");
  // Players also get their own events, so the host reads its own hold before Bo's.
  EXPECT_EQ(room.host.waitFor("held"), "held seq=3 piece=3 player=1");
  EXPECT_EQ(room.host.waitFor("held"), "held seq=4 piece=4 player=2");
  room.host.send("drop piece=3 x=4 y=5 turn=0 result=3:4:5:0:0,4:5:5:0:0");
  EXPECT_EQ(bo.waitFor("dropped"), "dropped seq=5 piece=3 player=1 x=4 y=5 turn=0 result=3:4:5:0:0");
  // Piece 3 is free since Ada's drop, so this time the result is kept whole and the two pieces
  // become one group.
  bo.send("drop piece=4 x=5 y=5 turn=0 result=4:5:5:0:0,3:4:5:0:0");
  EXPECT_EQ(field(room.host.waitFor("dropped"), "seq"), "5");
  EXPECT_EQ(room.host.waitFor("dropped"), "dropped seq=6 piece=4 player=2 x=5 y=5 turn=0 result=4:5:5:0:0,3:4:5:0:0");
  // Now one group: picking either piece holds both, and the other player cannot take either.
  room.host.send("pick piece=4 x=0 y=0 turn=0");
  EXPECT_EQ(bo.waitFor("held"), "held seq=7 piece=4 player=1");
  bo.send("pick piece=3 x=0 y=0 turn=0");
  EXPECT_EQ(bo.waitFor("refused"), "refused piece=3");
  Client cy(room.server.port());
  ASSERT_EQ(cy.enter("Cy", token(3), room.join()), 3);
  const std::string table = cy.waitFor("table");
  // Ada picked piece 4, but the hold is listed under the group's number, 3.
  EXPECT_EQ(field(table, "holds"), "3:1");
  // Each piece reads x:y:turn:group:home. Both carry group 3, and picking at 0, 0 has not moved
  // them.
  EXPECT_EQ(field(table, "pieces").substr(0, 25), "-,-,-,4:5:0:3:0,5:5:0:3:0");
}

// Every player gets every event in the room's one order, seq rising by one.
TEST(RoomServer, EveryoneSeesTheSameEventsInOneOrder) {
  Room room;
  Client bo(room.server.port());
  ASSERT_EQ(bo.enter("Bo", token(2), room.join()), 2);
  // Takes seq 2 out of the host's messages, so that both lists start at seq 3.
  room.host.waitFor("joined");
  room.host.send("pick piece=0 x=0 y=0 turn=0");
  bo.send("pick piece=1 x=0 y=0 turn=0");
  for (int i = 0; i < 40; ++i) {
    room.host.send("move piece=0 x=" + std::to_string(i) + " y=0");
    bo.send("move piece=1 x=0 y=" + std::to_string(i));
  }
  room.host.send("drop piece=0 x=39 y=0 turn=0 result=0:39:0:0:1");
  bo.send("drop piece=1 x=0 y=39 turn=0 result=1:0:39:0:0");
  std::vector<std::string> seen[2];
  Client* players[] = {&room.host, &bo};
  for (int p = 0; p < 2; ++p)
    while (seen[p].size() < 84)
      if (const auto m = players[p]->next()) {
        // A table carries a seq too but is a state sent to one player, not an event; messages
        // without a seq, such as replies, are left out as well.
        if (m->rfind("table", 0) != 0 && !field(*m, "seq").empty()) seen[p].push_back(*m);
      } else {
        // Nothing more came; the size check below then fails instead of the loop running on.
        break;
      }
  // 2 picks, 2 × 40 moves and 2 drops make 84 events, seq 3 to 86.
  ASSERT_EQ(seen[0].size(), 84u);
  EXPECT_EQ(seen[0], seen[1]);
  for (std::size_t i = 0; i < seen[0].size(); ++i) EXPECT_EQ(field(seen[0][i], "seq"), std::to_string(3 + i));
  Client cy(room.server.port());
  ASSERT_GT(cy.enter("Cy", token(3), room.join()), 0);
  const std::string table = cy.waitFor("table");
  EXPECT_EQ(field(table, "pieces").substr(0, 21), "39:0:0:0:1,0:39:0:1:0");
  // Player 1 has one piece home, from the drop whose result ends in 1; player 2 put its piece down
  // elsewhere and is not listed.
  EXPECT_EQ(field(table, "counts"), "1:1");
}

// A game killed mid-drag: its player leaves at once and the hold goes a few seconds later, the piece where
// the room last had it; the same token comes back as the same player to the current table.
TEST(RoomServer, AKilledPlayersHoldIsReleasedAndTheyRejoinAsThemselves) {
  // A short release time keeps the wait brief, but it must outlast the pick below that expects a
  // refusal.
  ServerProcess server({"--release-ms", "300"});
  Client ada(server.port());
  ada.send("hello v=1 name=Ada token=" + token(1));
  ada.send(kCreate);
  const std::string code = field(ada.waitFor("created"), "room");
  auto bo = std::make_unique<Client>(server.port());
  ASSERT_EQ(bo->enter("Bo", token(2), "join room=" + code), 2);
  bo->send("pick piece=5 x=1 y=1 turn=90");
  bo->send("move piece=5 x=7.5 y=-3");
  EXPECT_EQ(ada.waitFor("moved"), "moved seq=4 piece=5 player=2 x=7.5 y=-3");
  // Cuts the connection while piece 5 is held. The leaving is seq 5 and the release a separate
  // event, seq 6.
  bo->drop();
  EXPECT_EQ(ada.waitFor("left"), "left seq=5 player=2");
  ada.send("pick piece=5 x=0 y=0 turn=0");
  EXPECT_EQ(ada.waitFor("refused"), "refused piece=5");  // still Bo's for a moment
  EXPECT_EQ(ada.waitFor("released"), "released seq=6 piece=5 player=2");
  ada.send("pick piece=5 x=0 y=0 turn=0");
  EXPECT_EQ(ada.waitFor("held"), "held seq=7 piece=5 player=1");
  ada.send("drop piece=5 x=7.5 y=-3 turn=90 result=5:7.5:-3:90:0");
  bo = std::make_unique<Client>(server.port());
  // The token, not the connection, decides who this is: the same one brings back player 2 and
  // colour 1.
  bo->send("hello v=1 name=Bo token=" + token(2));
  bo->send("join room=" + code);
  EXPECT_EQ(bo->waitFor("welcome"), "welcome player=2 colour=1 room=" + code);
  const std::string table = bo->waitFor("table");
  // The hold was seq 7, Ada's drop 8 and this return 9.
  EXPECT_EQ(field(table, "seq"), "9");
  EXPECT_EQ(field(table, "pieces"), "-,-,-,-,-,7.5:-3:90:5:0,-,-,-,-,-,-");
  EXPECT_EQ(field(table, "holds"), "");
  EXPECT_EQ(ada.waitFor("joined"), "joined seq=9 player=2 colour=1 name=Bo");
}

TEST(RoomServer, RoomsRefuseStrangersAndLatecomersBeyondEight) {
  Room room;
  std::vector<std::unique_ptr<Client>> players;
  // Seven more players and the host fill the room's eight places; the vector keeps their
  // connections open meanwhile.
  for (int i = 2; i <= 8; ++i) {
    players.push_back(std::make_unique<Client>(room.server.port()));
    ASSERT_EQ(players.back()->enter("P", token(i), room.join()), i);
  }
  Client ninth(room.server.port());
  ninth.send("hello v=1 name=Nine token=" + token(9));
  ninth.send(room.join());
  const Closed full = ninth.closed();
  // Codes from 4000 to 4999 are left to applications, so a client can tell a full room, 4409, from
  // an unknown one, 4404.
  EXPECT_EQ(full.code, 4409);
  EXPECT_EQ(full.reason, "room is full");
  Client stranger(room.server.port());
  stranger.send("hello v=1 name=Who token=" + token(10));
  // The code asked for must not exist, so the other one is used should the room happen to have
  // this one.
  stranger.send("join room=" + std::string(room.code == "00000000" ? "00000001" : "00000000"));
  const Closed none = stranger.closed();
  EXPECT_EQ(none.code, 4404);
  EXPECT_EQ(none.reason, "no such room");
}

// Stopped by its host while players are in a room and more are coming, the server ends cleanly (the
// sanitizers of the test build make a fault in tearing down the connections a failed exit).
TEST(RoomServer, StopsCleanlyWithPlayersConnected) {
  Room room;
  Client bo(room.server.port());
  bo.send("hello v=1 name=Bo token=" + token(2));
  bo.send(room.join());
  // Waits until Bo is in the room, so that the server is stopped with two players connected.
  bo.waitFor("table");
  EXPECT_EQ(room.server.stop(), 0) << room.server.log();
}

// The server speaks the protocol on its path and serves nothing else.
TEST(RoomServer, ServesNoFiles) {
  ServerProcess server;
  // Sent over a bare socket as plain HTTP; none of them asks for a WebSocket upgrade.
  for (const char* request : {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
                              "GET /together HTTP/1.1\r\nHost: x\r\n\r\n"}) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    boost::asio::write(socket, boost::asio::buffer(std::string(request)));
    std::string reply;
    boost::system::error_code ec;
    // Reads until the server closes. The end of the stream is reported as an error, so it goes
    // into ec and is not thrown.
    boost::asio::read(socket, boost::asio::dynamic_buffer(reply), ec);
    EXPECT_EQ(reply.substr(0, 22), "HTTP/1.1 404 Not Found") << request;
  }
  EXPECT_THROW(Client(server.port(), "/"), boost::system::system_error);
}

}  // namespace
}  // namespace tess::server::test
