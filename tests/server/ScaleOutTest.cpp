#include "ServerTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tess::server::test {
namespace {

const std::string kCreate = "create puzzle=level%3D7 pieces=6";

// Ada makes a room: its code.
std::string madeBy(Client& ada) {
  ada.send("hello v=1 name=Ada token=" + token(1));
  ada.send(kCreate);
  return field(ada.waitFor("created"), "room");
}

std::vector<std::string> events(Client& c, std::size_t n) {
  std::vector<std::string> out;
  while (out.size() < n)
    if (const auto m = c.next()) {
      if (m->rfind("table", 0) != 0 && !field(*m, "seq").empty()) out.push_back(*m);
    } else {
      break;
    }
  return out;
}

// Two processes on one Redis serve one room: each player's events reach the other's in one order.
TEST(ScaleOut, TwoServersOnOneRedisServeOneRoomInOneOrder) {
  RedisProcess redis;
  ServerProcess one({"--redis", redis.address()}), two({"--redis", redis.address()});
  Client ada(one.port()), bo(two.port());
  const std::string code = madeBy(ada);
  ASSERT_EQ(code.size(), 8u);
  ASSERT_EQ(bo.enter("Bo", token(2), "join room=" + code), 2);
  EXPECT_EQ(ada.waitFor("joined"), "joined seq=2 player=2 colour=1 name=Bo");
  ada.send("pick piece=0 x=0 y=0 turn=0");
  EXPECT_EQ(bo.waitFor("held"), "held seq=3 piece=0 player=1");
  bo.send("pick piece=0 x=0 y=0 turn=0");  // Ada's, as the other server knows
  EXPECT_EQ(bo.waitFor("refused"), "refused piece=0");
  bo.send("pick piece=1 x=0 y=0 turn=0");
  for (int i = 1; i <= 20; ++i) {
    ada.send("move piece=0 x=" + std::to_string(i) + " y=0");
    bo.send("move piece=1 x=0 y=" + std::to_string(i));
  }
  ada.waitFor("held");
  const auto atAda = events(ada, 41), atBo = events(bo, 41);
  ASSERT_EQ(atAda.size(), 41u);
  EXPECT_EQ(atAda, atBo);
  for (std::size_t i = 0; i < atAda.size(); ++i) EXPECT_EQ(field(atAda[i], "seq"), std::to_string(4 + i));
}

// A server killed mid-game: its players come back through the other and find the same table.
TEST(ScaleOut, PlayersOfAKilledServerFindTheSameTableOnTheOther) {
  RedisProcess redis;
  ServerProcess one({"--redis", redis.address()}), two({"--redis", redis.address()});
  auto ada = std::make_unique<Client>(one.port());
  Client bo(two.port());
  const std::string code = madeBy(*ada);
  ASSERT_EQ(bo.enter("Bo", token(2), "join room=" + code), 2);
  bo.send("pick piece=2 x=1 y=1 turn=0");
  bo.send("drop piece=2 x=2 y=3 turn=90 result=2:2:3:90:0");
  EXPECT_EQ(field(ada->waitFor("dropped"), "seq"), "4");
  ada->send("pick piece=4 x=0 y=0 turn=0");
  ada->send("move piece=4 x=-5 y=6");
  EXPECT_EQ(bo.waitFor("moved"), "moved seq=6 piece=4 player=1 x=-5 y=6");
  one.kill();
  ada = std::make_unique<Client>(two.port());
  ada->send("hello v=1 name=Ada token=" + token(1));
  ada->send("join room=" + code);
  EXPECT_EQ(ada->waitFor("welcome"), "welcome player=1 colour=0 room=" + code);
  const std::string table = ada->waitFor("table");
  EXPECT_EQ(field(table, "pieces"), "-,-,2:3:90:2:0,-,-5:6:0:4:0,-");
  EXPECT_EQ(field(table, "holds"), "");  // the game that came back holds nothing
  EXPECT_EQ(field(table, "seq"), "7");
  EXPECT_EQ(bo.waitFor("released"), "released seq=7 piece=4 player=1");
  ada->send("pick piece=4 x=0 y=0 turn=0");
  EXPECT_EQ(bo.waitFor("held"), "held seq=8 piece=4 player=1");
}

// Rooms of players all moving at once on a server on Redis: every room's changes are made together and
// come back through the room's channel; the load tool checks that each player gets every move of the
// others, in order.
TEST(ScaleOut, ManyRoomsMovingPiecesOnRedisLoseNoEvent) {
  RedisProcess redis;
  const std::string command = TESSARINE_BINARY_DIR "/tools/together_load --server-binary " TESSARINE_BINARY_DIR
                                                   "/bin/tessarine-server --redis " +
                              redis.address() + " --rooms 20 --seconds 3 --threads 2";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A server killed while its player holds a piece, and the player never comes back: once that server's
// lease has run out, the other tells the room the player is gone and lets go of the piece.
TEST(ScaleOut, AKilledServersPlayersAreGoneOnceItsLeaseRunsOut) {
  RedisProcess redis;
  const std::vector<std::string> args = {"--redis", redis.address(), "--release-ms", "300", "--lease-ms", "1000"};
  ServerProcess one(args), two(args);
  Client ada(one.port()), bo(two.port());
  const std::string code = madeBy(ada);
  ASSERT_EQ(code.size(), 8u);
  ASSERT_EQ(bo.enter("Bo", token(2), "join room=" + code), 2);
  ada.send("pick piece=3 x=1 y=1 turn=0");
  EXPECT_EQ(bo.waitFor("held"), "held seq=3 piece=3 player=1");
  bo.send("pick piece=3 x=1 y=1 turn=0");
  EXPECT_EQ(bo.waitFor("refused"), "refused piece=3");
  one.kill();
  // Within the lease, a look at the leases and the release time (1.3 to 1.6 s), with room to spare.
  EXPECT_EQ(bo.waitFor("left", std::chrono::milliseconds(3000)), "left seq=4 player=1");
  EXPECT_EQ(bo.waitFor("released", std::chrono::milliseconds(1500)), "released seq=5 piece=3 player=1");
  bo.send("pick piece=3 x=1 y=1 turn=0");
  EXPECT_EQ(bo.waitFor("held"), "held seq=6 piece=3 player=2");
  // Bo's own server lives on: Bo stays.
  Client cy(two.port());
  ASSERT_EQ(cy.enter("Cy", token(3), "join room=" + code), 3);
  EXPECT_EQ(field(cy.waitFor("table"), "players"), "1:0:Ada:0,2:1:Bo:1,3:0:Cy:1");
}

// Redis restarted empty: the server says so, its rooms go on meanwhile, and once Redis is back they are
// there again for every server.
TEST(ScaleOut, ARestartedRedisIsToldAndTheRoomsComeBack) {
  RedisProcess redis;
  ServerProcess one({"--redis", redis.address()});
  Client ada(one.port());
  const std::string code = madeBy(ada);
  ASSERT_EQ(code.size(), 8u);
  ASSERT_FALSE(ada.waitFor("table").empty());
  redis.stop();
  ASSERT_TRUE(logSays(one, "Lost the room store"));
  ada.send("pick piece=1 x=0 y=0 turn=0");
  ada.send("move piece=1 x=8 y=9");
  ada.send("drop piece=1 x=8 y=9 turn=0 result=1:8:9:0:0");
  EXPECT_EQ(ada.waitFor("dropped"), "dropped seq=4 piece=1 player=1 x=8 y=9 turn=0 result=1:8:9:0:0");
  redis.start();
  ASSERT_TRUE(logSays(one, "The room store is back"));
  ada.send("pick piece=3 x=1 y=1 turn=0");
  EXPECT_EQ(ada.waitFor("held"), "held seq=5 piece=3 player=1");
  ServerProcess two({"--redis", redis.address()});
  Client bo(two.port());
  ASSERT_EQ(bo.enter("Bo", token(2), "join room=" + code), 2);
  const std::string table = bo.waitFor("table");
  EXPECT_EQ(field(table, "pieces"), "-,8:9:0:1:0,-,1:1:0:3:0,-,-");
  EXPECT_EQ(field(table, "holds"), "3:1");
  EXPECT_EQ(ada.waitFor("joined"), "joined seq=6 player=2 colour=1 name=Bo");
}

}  // namespace
}  // namespace tess::server::test
