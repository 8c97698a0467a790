// Fetching a picture from an address that fails: a loopback server answering 404, a missing file and
// an empty address.

#include "FrontEndKit.h"
#include "platform/services/NetRequestService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace tess {
namespace {

using test::FrontEnd;
using test::kReminder;
using test::kWrongSource;

// Runs three failing addresses through one scene, and expects each to leave the controller
// disabled and no puzzle behind.
TEST_F(FrontEnd, FailedFetchesLogThreeLinesOnceAndMakeNoPuzzle) {
  httplib::Server server;
  server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such picture", "text/plain");
  });
  // Binding comes before the thread starts, so the port number is known when the address is built.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  host.engine().setRequests(std::make_unique<NetRequestService>());

  const std::string missingFile = "file://" + (host.folder() / "nothing-here.png").string();
  for (const std::string& address :
       {"http://127.0.0.1:" + std::to_string(port) + "/sea.png", missingFile, std::string()}) {
    SCOPED_TRACE("address '" + address + "'");
    // Cleared for each address, so that the counts of 1 below cover this fetch alone.
    host.log().clear();
    front.pathToImage = address;
    front.GeneratePuzzle();
    EXPECT_FALSE(game.enabled());
    EXPECT_FALSE(gen.puzzle);
    ASSERT_TRUE(stepUntil([&] { return host.log().containsPart(LogLevel::Warning, kWrongSource); }));
    // A few more frames give a repeated report time to appear before the lines are counted.
    host.step(5);

    EXPECT_EQ(host.log().count(LogLevel::Warning, kWrongSource + address), 1);
    EXPECT_EQ(host.log().count(LogLevel::Message, kReminder), 1);
    const auto& entries = host.log().entries();
    std::size_t reminder = 0;
    while (reminder < entries.size() && entries[reminder].text != kReminder) ++reminder;
    // Covers both a missing reminder, where the index equals the size, and a reminder with no line
    // after it.
    ASSERT_LT(reminder + 1, entries.size());
    EXPECT_EQ(entries[reminder + 1].level, LogLevel::Message);  // the request's own error text
    EXPECT_FALSE(entries[reminder + 1].text.empty());

    EXPECT_TRUE(roots("Puzzle_").empty());
    EXPECT_FALSE(game.enabled());
    EXPECT_FALSE(gen.puzzle);
    ASSERT_NE(gen.GetSourceImage(), nullptr);
    EXPECT_EQ(gen.GetSourceImage()->width(), 1);
    EXPECT_EQ(gen.GetSourceImage()->height(), 1);
  }
  // Stopping makes listen_after_bind return, which lets the join finish; joining first would wait
  // forever.
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace tess
