/*
 * Checks that a puzzle written as text or as a link reads back equal, and that unusable
 * descriptions are refused with a reason. A description is a run of name=value items parted by
 * semicolons, either standing alone or following the # of an address. The picture comes from
 * exactly one of three sources: a web address, an own picture's name or a level number. Reading
 * gives either a puzzle or a reason, so the tests look at the puzzle first and show the reason
 * when it is absent.
 */
#include "generation/PuzzleDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// A puzzle with values that are hard to carry: an address holding the text's own separators and an
// escape, turning switched on, a style other than the default, and the largest seed accepted,
// 2147483647. One more is refused further down.
PuzzleDescription sample() {
  PuzzleDescription d;
  d.picture = "https://pictures.example/a%20b;c#e.png?size=1&x=(2)";
  d.cols = 7;
  d.rows = 35;
  d.rotate = true;
  d.style = CutStyle::Varied;
  d.seed = 2147483647;
  return d;
}

TEST(PuzzleDescriptions, TextAndLinkReadBackAsTheSamePuzzle) {
  // Escaping covers the percent sign too, so %20 in the address is written as %2520. Reading
  // undoes one layer and gets %20 back, not a space, which would make the address unusable.
  const PuzzleDescription d = sample();
  // The picture's own ";", "%", "#" and brackets are escaped, so that the text stays one item per field.
  EXPECT_EQ(d.text(),
            "puzzle=1;picture=https://pictures.example/a%2520b%3Bc%23e.png?size=1&x=%282%29;cols=7;rows=35;"
            "rotate=1;style=varied;seed=2147483647;");
  // The same puzzle must come out of the bare text, an address without a fragment, an address that
  // already carries an older description, and a link with another scheme.
  for (const std::string& link :
       {d.text(), d.link("https://play.example/games/t/"), d.link("https://play.example/games/t/#puzzle=1;old"),
        "tessarine://share#" + d.text()}) {
    SCOPED_TRACE(link);
    EXPECT_TRUE(PuzzleDescription::isLink(link));
    const PuzzleDescription::Reading r = PuzzleDescription::fromLink(link);
    ASSERT_TRUE(r.puzzle) << r.why;
    EXPECT_EQ(*r.puzzle, d);
  }
  // The old fragment is replaced, not extended; otherwise a link made from a shared link would
  // carry two descriptions.
  EXPECT_EQ(d.link("https://play.example/#puzzle=1;old"), "https://play.example/#" + d.text());
  // Turning and style may be left out: straight pieces of the classic cut, as a new chooser has them.
  const PuzzleDescription::Reading bare =
      PuzzleDescription::parse("puzzle=1;picture=http://h/p.png;cols=2;rows=3;seed=0");
  // This text also ends without a semicolon, so the last item need not be closed, and it uses the
  // lowest values allowed: 2 columns and seed 0.
  ASSERT_TRUE(bare.puzzle) << bare.why;
  EXPECT_FALSE(bare.puzzle->rotate);
  EXPECT_EQ(bare.puzzle->style, CutStyle::Classic);
  EXPECT_EQ(bare.puzzle->cols, 2);
  EXPECT_EQ(bare.puzzle->rows, 3);
  // The largest puzzle the chooser makes: 10,000 pieces of a wide picture.
  const PuzzleDescription::Reading big =
      PuzzleDescription::parse("puzzle=1;picture=http://h/p.png;cols=150;rows=66;seed=0");
  ASSERT_TRUE(big.puzzle) << big.why;
  // 150 × 66 = 9900 stays within the limit of 10000 pieces, while 150 × 67 = 10050 is among the
  // refusals below.
  EXPECT_EQ(big.puzzle->cols * big.puzzle->rows, 9900);
}

TEST(PuzzleDescriptions, AnOwnPictureOrALevelReadsBackAsTheSamePuzzle) {
  PuzzleDescription own;
  own.own = "meadow";
  own.cols = 5;
  own.rows = 3;
  own.style = CutStyle::Squares;
  own.seed = 12;
  PuzzleDescription level;
  level.level = 42;
  level.style = CutStyle::Varied;
  level.seed = 999;
  // An own picture writes its grid and turning, even when turning is off. A level writes neither,
  // and a text that tries to set them for a level is refused.
  for (const auto& [d, text] : {std::pair{own, "puzzle=1;own=meadow;cols=5;rows=3;rotate=0;style=squares;seed=12;"},
                                std::pair{level, "puzzle=1;level=42;style=varied;seed=999;"}}) {
    EXPECT_EQ(d.text(), text);
    const PuzzleDescription::Reading r = PuzzleDescription::fromLink(d.link("https://play.example/"));
    ASSERT_TRUE(r.puzzle) << r.why;
    EXPECT_EQ(*r.puzzle, d);
  }
}

TEST(PuzzleDescriptions, EveryFieldOutsideWhatTheChooserAllowsIsRefused) {
  const std::string pic = "picture=https://h/p.png;";
  const std::string good = "puzzle=1;" + pic + "cols=4;rows=4;rotate=0;style=classic;seed=5;";
  // The refused texts are mostly this one with a single thing changed. It has to be accepted
  // first, or they could fail for a reason they share.
  ASSERT_TRUE(PuzzleDescription::parse(good).puzzle);
  // The expected reason is only a part of the full message, so a case names just the words that
  // tell its refusal from the others.
  struct Case {
    std::string text, why;
  };
  // Numbers must be written in their one plain form: a leading zero, a plus sign, trailing letters
  // or an empty value are refused even where the number itself would fit. The value 99999999999 is
  // beyond 32 bits and must be refused, not wrapped into range. In an own picture's name the
  // escapes are undone before the check, so ..%2Fsecret is judged with its slash.
  const std::vector<Case> cases{
      {"", "does not describe a puzzle"},
      {"hello", "does not describe a puzzle"},
      {"https://h/p.png", "does not describe a puzzle"},
      {"puzzle=2;" + pic + "cols=4;rows=4;seed=5;", "another version"},
      {"puzzle=01;" + pic + "cols=4;rows=4;seed=5;", "another version"},
      {"puzzle=1;" + pic + "cols=1;rows=4;seed=5;", "cols must be 2 to 150"},
      {"puzzle=1;" + pic + "cols=151;rows=4;seed=5;", "cols must be 2 to 150"},
      {"puzzle=1;" + pic + "cols=-4;rows=4;seed=5;", "cols must be"},
      {"puzzle=1;" + pic + "cols=04;rows=4;seed=5;", "cols must be"},
      {"puzzle=1;" + pic + "cols=4x;rows=4;seed=5;", "cols must be"},
      {"puzzle=1;" + pic + "cols=;rows=4;seed=5;", "cols must be"},
      {"puzzle=1;" + pic + "cols=4;rows=0;seed=5;", "rows must be 2 to 150"},
      {"puzzle=1;" + pic + "cols=4;rows=99999999999;seed=5;", "rows must be"},
      {"puzzle=1;" + pic + "cols=150;rows=67;seed=5;", "more than 10000 pieces"},
      {"puzzle=1;" + pic + "cols=4;rows=4;rotate=2;seed=5;", "turning must be 0 or 1"},
      {"puzzle=1;" + pic + "cols=4;rows=4;rotate=true;seed=5;", "turning must be 0 or 1"},
      {"puzzle=1;" + pic + "cols=4;rows=4;style=Varied;seed=5;", "style"},
      {"puzzle=1;" + pic + "cols=4;rows=4;style=;seed=5;", "style"},
      {"puzzle=1;" + pic + "cols=4;rows=4;seed=2147483648;", "seed"},
      {"puzzle=1;" + pic + "cols=4;rows=4;seed=-1;", "seed"},
      {"puzzle=1;" + pic + "cols=4;rows=4;seed=+5;", "seed"},
      {"puzzle=1;" + pic + "cols=4;rows=4;", "has no seed"},
      {"puzzle=1;cols=4;rows=4;seed=5;", "has no picture"},
      {"puzzle=1;" + pic + "rows=4;seed=5;", "has no cols"},
      {"puzzle=1;" + pic + "cols=4;seed=5;", "has no rows"},
      {"puzzle=1;" + pic + "cols=4;cols=5;rows=4;seed=5;", "cols twice"},
      {"puzzle=1;" + pic + pic + "cols=4;rows=4;seed=5;", "picture twice"},
      {"puzzle=1;" + pic + "cols=4;rows=4;seed=5;level=3;", "more than one picture"},
      {"puzzle=1;" + pic + "own=meadow;cols=4;rows=4;seed=5;", "more than one picture"},
      {"puzzle=1;own=;cols=4;rows=4;seed=5;", "not one a game could have"},
      {"puzzle=1;own=..%2Fsecret;cols=4;rows=4;seed=5;", "not one a game could have"},
      {"puzzle=1;own=a%20b;cols=4;rows=4;seed=5;", "not one a game could have"},
      {"puzzle=1;own=meadow;rows=4;seed=5;", "has no cols"},
      {"puzzle=1;level=0;seed=5;", "level must be 1 to 999"},
      {"puzzle=1;level=1000;seed=5;", "level must be 1 to 999"},
      {"puzzle=1;level=07;seed=5;", "level must be"},
      {"puzzle=1;level=7;", "has no seed"},
      {"puzzle=1;level=7;cols=4;seed=5;", "cannot set its cols"},
      {"puzzle=1;level=7;rotate=1;seed=5;", "cannot set its rotate"},
      {"puzzle=1;" + pic + "cols=4;;rows=4;seed=5;", "something no puzzle has"},
      {"puzzle=1;" + pic + "cols=4;rows=4;seed=5;junk", "something no puzzle has: junk"},
  };
  // The picture: a web address with a host, nothing a request could read as another scheme or command,
  // and nothing that decodes to a space, a line feed or a byte beyond ASCII.
  const std::vector<std::string> pictures{"file:///etc/passwd",
                                          "javascript:alert(1)",
                                          "ftp://h/p.png",
                                          "HTTPS://h/p.png",
                                          "https://",
                                          "https:///p.png",
                                          "http://@h/p.png",
                                          "//h/p.png",
                                          "data:image/png;base64,AA",
                                          "https://h/p%0A.png",
                                          "https://h/p%20.png",
                                          "https://h/p%7F.png",
                                          "https://h/p%C3%A9.png",
                                          "https://h/p%2",
                                          "https://h/p%zz.png",
                                          ""};
  std::vector<Case> all = cases;
  // Here the escapes stand in the text unprotected, so %20 is read as a real space and refused,
  // unlike the doubly escaped one in the sample.
  for (const std::string& p : pictures)
    all.push_back({"puzzle=1;picture=" + p + ";cols=4;rows=4;seed=5;", "picture is not a web address"});
  // The address start alone takes ten characters, so kMaxPicture further letters push the whole
  // past the limit.
  all.push_back(
      {"puzzle=1;picture=https://h/" + std::string(PuzzleDescription::kMaxPicture, 'a') + ";cols=4;rows=4;seed=5;",
       "picture is not a web address"});
  // The description in front is complete and valid; the length alone must decide, before the
  // trailing letters are reported as an unknown item.
  all.push_back(
      {"puzzle=1;" + pic + "cols=4;rows=4;seed=5;" + std::string(PuzzleDescription::kMaxLink, 'x'), "too long"});
  for (const Case& c : all) {
    // The two overlong texts would flood the output, so the trace shows only the first 120
    // characters.
    SCOPED_TRACE(c.text.substr(0, 120));
    const PuzzleDescription::Reading r = PuzzleDescription::parse(c.text);
    EXPECT_FALSE(r.puzzle);
    EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
    // Behind an address the same text must be refused for the very same reason, so that both ways
    // of reading follow one set of rules. This includes the empty text, where the link ends in a
    // bare #.
    const PuzzleDescription::Reading asLink = PuzzleDescription::fromLink("https://play.example/#" + c.text);
    EXPECT_FALSE(asLink.puzzle);
    EXPECT_EQ(asLink.why, r.why);
  }
  // A link too long as a whole is refused before it is read, whatever its fragment says.
  EXPECT_EQ(
      PuzzleDescription::fromLink("https://play.example/" + std::string(PuzzleDescription::kMaxLink, 'p') + "#" + good)
          .why,
      "The link is too long");
}

// Only the start of the description counts here, not whether it can be read: puzzle=1; alone
// passes, though parsing it would fail for want of a picture and a seed. The same words in the
// path of a picture's address do not count, nor does a fragment that holds something else.
TEST(PuzzleDescriptions, AnAddressIsALinkOnlyWhenItCarriesADescription) {
  EXPECT_TRUE(PuzzleDescription::isLink("https://play.example/#puzzle=1;picture=x"));
  EXPECT_TRUE(PuzzleDescription::isLink("puzzle=1;"));
  EXPECT_FALSE(PuzzleDescription::isLink("https://pictures.example/puzzle=1.png"));
  EXPECT_FALSE(PuzzleDescription::isLink("https://pictures.example/p.png#top"));
  EXPECT_FALSE(PuzzleDescription::isLink("/home/me/photo.png"));
}

}  // namespace
}  // namespace tess
