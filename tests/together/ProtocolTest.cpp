/*
 * Pins down the text form of the messages between game and server, and the room codes players
 * type. Messages are encoded, decoded and encoded again, and the two texts compared, with a few
 * fields checked directly. Broken input is matched against the exact error text, so changing a
 * reason or the order of the checks in the decoder shows up here. The last tests cover the number
 * format and the room codes on their own.
 */
#include "together/Protocol.h"
#include "together/RoomCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tess::together {
namespace {

// 32 lower-case hex digits, the accepted form; the same digits in upper case are refused further
// down.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// Every message a game sends reads back as itself, field for field.
TEST(TogetherProtocol, EveryClientMessageReadsBackAsItself) {
  // The names hold spaces, a colon, a comma, a percent sign and non-ASCII letters, several of
  // which have a meaning in the message format and must survive it. 359.9999 uses all four
  // decimals that are written, and 1000000 is the largest coordinate that is.
  const std::vector<ClientMessage> messages = {
      Hello{1, "Ada: the 1st, 100%", kToken},
      Hello{1, "Zoë ✓", kToken},
      Create{"level=12 cols=8&rows=6", 48},
      Join{"0A1B2C3D"},
      Pick{47, 1, 2, 180},
      Move{3, -12.25, 1000000},
      Turn{3, 359.9999},
      Drop{3, 1.5, -2, 90, {{3, 1.5, -2, 90, false}, {4, 2.5, -2, 90, false}}},
      Hint{9, {{9, 0, 0, 0, true}}},
      Sync{},
      Ping{},
  };
  for (const ClientMessage& m : messages) {
    const std::string text = Protocol::encode(m);
    const auto back = Protocol::decodeClient(text);
    ASSERT_TRUE(back) << text << ": " << back.error;
    // Equal text stands in for comparing the fields of each type, and the index check shows that
    // the same alternative of the variant came back.
    EXPECT_EQ(Protocol::encode(*back.message), text);
    EXPECT_EQ(back.message->index(), m.index()) << text;
  }
  const auto hello = Protocol::decodeClient(Protocol::encode(Hello{1, "Zoë ✓", kToken}));
  ASSERT_TRUE(hello);
  EXPECT_EQ(std::get<Hello>(*hello.message).name, "Zoë ✓");
  // Read from literal text, so that an encoder and decoder wrong in the same way can't agree with
  // each other. Entries are piece:x:y:turn:home, so the second is piece 4 at 2.5, -2, turned 90
  // and home.
  const auto drop = Protocol::decodeClient("drop piece=3 x=1.5 y=-2 turn=90 result=3:1.5:-2:90:0,4:2.5:-2:90:1");
  ASSERT_TRUE(drop) << drop.error;
  const Drop& d = std::get<Drop>(*drop.message);
  ASSERT_EQ(d.result.size(), 2u);
  EXPECT_EQ(d.result[1].piece, 4);
  EXPECT_DOUBLE_EQ(d.result[1].x, 2.5);
  EXPECT_TRUE(d.result[1].home);
}

TEST(TogetherProtocol, EveryServerMessageReadsBackAsItself) {
  Table table;
  table.seq = 41;
  table.puzzle = "level=3";
  table.players = {{1, 0, "Ada, the 1st", true}, {2, 1, "Bo", false}};
  // The first piece has never been moved and carries no position; the other two do, and they
  // differ in group and home.
  table.pieces = {{}, {true, 1.25, -3, 180, 1, false}, {true, 0, 0, 0, 2, true}};
  table.holds = {{1, 2}};
  table.counts = {{1, 1}};
  // The second Table has no players, holds or counts, so empty lists must be readable too.
  const std::vector<ServerMessage> messages = {
      Created{"0A1B2C3D"},
      Welcome{2, 1, "0A1B2C3D"},
      table,
      Table{0, "x", {}, {{}}, {}, {}},
      Joined{5, 3, 2, "Cy"},
      Left{6, 3},
      Held{7, 12, 3},
      Refused{12},
      Moved{8, 12, 3, 4.5, -6},
      Turned{9, 12, 3, 270},
      Dropped{10, 12, 3, 4.5, -6, 270, {{12, 4.5, -6, 270, false}}},
      Hinted{11, 5, 1, {{5, 10, 20, 0, true}}},
      Released{12, 12, 3},
      Won{13, {{1, 30}, {3, 18}}},
      Pong{},
  };
  for (const ServerMessage& m : messages) {
    const std::string text = Protocol::encode(m);
    const auto back = Protocol::decodeServer(text);
    ASSERT_TRUE(back) << text << ": " << back.error;
    EXPECT_EQ(Protocol::encode(*back.message), text);
  }
  // The loop has already asserted that this table decodes, so the result is used directly. These
  // checks catch fields that land in the wrong place yet encode to the same text.
  const auto back = Protocol::decodeServer(Protocol::encode(table));
  const Table& t = std::get<Table>(*back.message);
  ASSERT_EQ(t.pieces.size(), 3u);
  EXPECT_FALSE(t.pieces[0].moved);
  EXPECT_TRUE(t.pieces[1].moved);
  EXPECT_EQ(t.pieces[1].group, 1);
  EXPECT_EQ(t.players[0].name, "Ada, the 1st");
  EXPECT_FALSE(t.players[1].online);
}

// What a room refuses, and the reason it closes the connection with.
TEST(TogetherProtocol, BrokenMessagesAreRefusedWithTheirReason) {
  const std::string longName(25, 'a');
  // Each text gives one reason even where several things are wrong: "pick" lacks four keys but
  // names only piece. A number that can't be read is "bad number", while a readable one outside
  // its limits is "out of range", so piece=40000 and the 23-digit piece differ. Exponents, a
  // leading plus and a bare or trailing point are all refused. In names, %0A is a control
  // character, %2 a cut-off escape, and %FF and %C0%80 are not valid UTF-8.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(Protocol::kMaxFrame + 1, 'p'), "message too long"},
      {"move piece=1 x=1 y=1" + std::string(Protocol::kMaxFrame, '0'), "message too long"},
      {"", "malformed message"},
      {"shout loud=1", "unknown message type"},
      {"Pick piece=1 x=0 y=0 turn=0", "malformed message"},
      {"pick  piece=1 x=0 y=0 turn=0", "malformed message"},
      {"pick piece=1 x=0 y=0 turn=0 ", "malformed message"},
      {"pick piece", "malformed message"},
      {"pick =1", "malformed message"},
      {"pick", "missing key: piece"},
      {"pick piece=1 piece=2 x=0 y=0 turn=0", "repeated key: piece"},
      {"pick piece=1 x=0 y=0 turn=0 colour=2", "unknown key: colour"},
      {"pick piece=-1 x=0 y=0 turn=0", "out of range: piece"},
      {"pick piece=40000 x=0 y=0 turn=0", "out of range: piece"},
      {"pick piece=99999999999999999999999 x=0 y=0 turn=0", "bad number: piece"},
      {"pick piece=+1 x=0 y=0 turn=0", "bad number: piece"},
      {"pick piece=1.0 x=0 y=0 turn=0", "bad number: piece"},
      {"move piece=1 x=nan y=0", "bad number: x"},
      {"move piece=1 x=0 y=inf", "bad number: y"},
      {"move piece=1 x=1e3 y=0", "bad number: x"},
      {"move piece=1 x=1000000.5 y=0", "bad number: x"},
      {"move piece=1 x=. y=0", "bad number: x"},
      {"move piece=1 x=1. y=0", "bad number: x"},
      {"turn piece=1 turn=-0x10", "bad number: turn"},
      {"hello v=2 name=Ada token=" + kToken, "out of range: v"},
      {"hello v=1 name= token=" + kToken, "bad text: name"},
      {"hello v=1 name=" + longName + " token=" + kToken, "out of range: name"},
      {"hello v=1 name=A%0Ab token=" + kToken, "bad text: name"},
      {"hello v=1 name=A%2 token=" + kToken, "bad text: name"},
      {"hello v=1 name=A%FF token=" + kToken, "bad text: name"},
      {"hello v=1 name=A%C0%80 token=" + kToken, "bad text: name"},
      {"hello v=1 name=A/B token=" + kToken, "bad text: name"},
      {"hello v=1 name=Ada token=0123", "bad text: token"},
      {"hello v=1 name=Ada token=0123456789ABCDEF0123456789ABCDEF", "bad text: token"},
      {"create puzzle=x pieces=0", "out of range: pieces"},
      {"create puzzle=" + std::string(Protocol::kMaxPuzzleBytes / 3 + 1, 'x') + "%00 pieces=4", "bad text: puzzle"},
      {"join room=0a1b2c3d", "bad text: room"},
      {"join room=0A1B2C3", "bad text: room"},
      {"drop piece=1 x=0 y=0 turn=0 result=", "out of range: result"},
      {"drop piece=1 x=0 y=0 turn=0 result=1:0:0:0", "bad list: result"},
      {"drop piece=1 x=0 y=0 turn=0 result=1:0:0:0:2", "bad list: result"},
      {"drop piece=1 x=0 y=0 turn=0 result=1:0:nan:0:0", "bad list: result"},
      {"drop piece=1 x=0 y=0 turn=0 result=1:0:0:0:0,,2:0:0:0:0", "bad list: result"},
      {"drop piece=1 x=0 y=0 turn=0 result=40000:0:0:0:0", "bad list: result"},
      {"ping now=1", "unknown key: now"},
  };
  for (const auto& [text, reason] : cases) {
    const auto d = Protocol::decodeClient(text);
    // Only the first 80 characters are shown, as the overlong cases would flood the output.
    EXPECT_FALSE(d) << text.substr(0, 80);
    EXPECT_EQ(d.error, reason) << text.substr(0, 80);
  }
}

// A drop lists a whole group, so it may be longer than any other message, within its own cap.
TEST(TogetherProtocol, ADropOfABigGroupFitsItsOwnCap) {
  Drop drop{0, 10, 10, 0, {}};
  // The entry for piece 1999 reads "1999:100.1234:-200.5:270:0", 26 characters; all 2000 with
  // their commas come to 52,889.
  for (std::int32_t i = 0; i < 2000; ++i) drop.result.push_back({i, 100.1234, -200.5, 270, false});
  const std::string text = Protocol::encode(drop);
  // Without this the test could pass while the drop still fitted the ordinary cap, proving nothing
  // about the larger one.
  ASSERT_GT(text.size(), Protocol::kMaxFrame);
  EXPECT_TRUE(Protocol::decodeClient(text));
  // The padding alone is as long as the cap, so the sum exceeds it whatever the drop's length. The
  // added zeros also spoil the last entry, so this reason shows that length is checked before
  // content.
  EXPECT_EQ(Protocol::decodeClient(text + std::string(Protocol::kMaxResultFrame, '0')).error, "message too long");
}

TEST(TogetherProtocol, DecimalsAreWrittenTheSameEverywhereAndReadStrictly) {
  // At most four decimals, rounded, with trailing zeros dropped: 123.45678 becomes 123.4568 and
  // 0.00004 becomes 0, without a sign or point. Values beyond a million either way are clamped to
  // it.
  const std::pair<double, const char*> written[] = {
      {0, "0"},         {1.5, "1.5"},       {-0.25, "-0.25"}, {0.00004, "0"}, {123.45678, "123.4568"},
      {1e9, "1000000"}, {-1e9, "-1000000"}, {0.1, "0.1"},
  };
  for (const auto& [value, text] : written) EXPECT_EQ(Protocol::formatDecimal(value), text) << value;
  // The parser refuses "nan", so writing 0 keeps the message readable.
  EXPECT_EQ(Protocol::formatDecimal(std::nan("")), "0");
  EXPECT_DOUBLE_EQ(*Protocol::parseDecimal("-1000000"), -1e6);
  EXPECT_DOUBLE_EQ(*Protocol::parseDecimal("0.123456789"), 0.123456789);
  // Reading takes more decimals than are ever written, but has a limit: nine pass above, ten fail
  // here. Eight digits before the point are too many even when all are zero, while the seven of
  // -1000000 pass.
  for (const char* bad : {"", "-", "1.1234567890", "00000000", "1,5", " 1", "1 "})
    EXPECT_FALSE(Protocol::parseDecimal(bad)) << bad;
}

TEST(TogetherRoomCode, CodesAreEightCharactersOfFortyBitsAndTypingIsForgiven) {
  EXPECT_EQ(RoomCode::fromBits(0), "00000000");
  // Eight characters of five bits each make 40 bits. With all of them set, every character is the
  // last of the 32, Z.
  EXPECT_EQ(RoomCode::fromBits((std::uint64_t{1} << 40) - 1), "ZZZZZZZZ");
  EXPECT_EQ(RoomCode::fromBits(std::uint64_t{1} << 40), "00000000");  // only 40 bits count
  // 1 and 32 set the lowest bit of two neighbouring five-bit groups, so they must change different
  // characters.
  EXPECT_NE(RoomCode::fromBits(1), RoomCode::fromBits(32));
  EXPECT_EQ(RoomCode::normalise("abcd-efgh").value_or(""), "ABCDEFGH");
  // Spaces are dropped and look-alikes replaced: o becomes 0, and both i and l become 1, so "o1il"
  // reads as 0111.
  EXPECT_EQ(RoomCode::normalise(" o1il 2z9x").value_or(""),
            "0111"
            "2Z9X");
  // One character too few, one too many, a U, which the alphabet leaves out, a character that is
  // neither letter nor digit, and nothing at all.
  for (const char* bad : {"ABCDEFG", "ABCDEFGHJ", "ABCDEFGU", "ABCD*FGH", ""})
    EXPECT_FALSE(RoomCode::normalise(bad)) << bad;
  EXPECT_TRUE(RoomCode::isCanonical("0A1B2C3D"));
  // Unlike normalise, this forgives nothing. Typed codes must be normalised before they go into a
  // join, which refuses the same lower-case code above.
  EXPECT_FALSE(RoomCode::isCanonical("0a1b2c3d"));
}

}  // namespace
}  // namespace tess::together
