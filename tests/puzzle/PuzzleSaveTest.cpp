/*
 * Checks the text form of numbers and the two preference records a puzzle is saved in. The record
 * under the key lists the placed ids, each closed by a bar; the one under the key plus
 * "_Positions" holds id, x, y, z and turn for pieces away from home. The tests set up a puzzle,
 * place pieces, save and compare the strings, or load them, in some cases into a second host that
 * shares nothing with the first but the copied text. Groups are not recorded; a delayed call after
 * loading joins neighbours again.
 */
#include "PuzzleFixture.h"

#include "core/MathUtil.h"

#include <cmath>
#include <cstdio>
#include <locale>

namespace tess::test {
namespace {

class PuzzleSaveTest : public PuzzleFixture {
 protected:
  PrefsStore& prefs() { return host.engine().prefs(); }
};

// Seven significant digits with trailing zeros dropped; the exponent form starts below 1E-04 and
// from 1E+07 on. So 1234567 stays plain, while 12345678 is rounded to 1.234568E+07.
TEST(PuzzleFloatText, WritesWhatPercentSevenGWritesInTheCLocale) {
  const std::pair<float, const char*> cases[] = {
      {0, "0"},
      {-3, "-3"},
      {0.25f, "0.25"},
      {-0.003f, "-0.003"},
      {0.1f, "0.1"},
      {359.9999f, "359.9999"},
      {1234567, "1234567"},
      {12345678, "1.234568E+07"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {-0.000012345f, "-1.2345E-05"},
      {3.4028235e38f, "3.402823E+38"},
      {1e-45f, "1.401298E-45"},
      {9999999.0f, "9999999"},
      {1e8f, "1E+08"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(PuzzleController::FormatFloat(value), text) << value;

  // And agrees with the C library over a sweep of magnitudes (this process runs in the C locale).
  Random r;
  r.seed(7);
  char expected[64];
  for (int i = 0; i < 3000; ++i) {
    // A factor between -1 and 1 times a power of ten reaches both the plain and the exponent form,
    // with both signs.
    const float v = r.range(-1.0f, 1.0f) * std::pow(10.0f, static_cast<float>(r.range(-12, 12)));
    std::snprintf(expected, sizeof expected, "%.7G", static_cast<double>(v));
    ASSERT_EQ(PuzzleController::FormatFloat(v), expected) << v;
  }
}

TEST(PuzzleFloatText, IgnoresTheProcessLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale takes ownership of the facet, so the new object needs no delete.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
  float v = 0;
  const bool parsed = PuzzleController::ParseFloat("-1.5", v);
  const std::string text = PuzzleController::FormatFloat(2.75f);
  // The results are taken first and the locale is put back before anything is checked, so that
  // failure messages and later tests do not run with a decimal comma.
  std::locale::global(before);
  EXPECT_TRUE(parsed);
  EXPECT_EQ(v, -1.5f);
  EXPECT_EQ(text, "2.75");
}

TEST(PuzzleFloatText, ReadsItsOwnTextAndRefusesEverythingElse) {
  Random r;
  r.seed(3);
  for (int i = 0; i < 2000; ++i) {
    const float v = r.range(-1.0f, 1.0f) * std::pow(10.0f, static_cast<float>(r.range(-30, 30)));
    float back = 0;
    ASSERT_TRUE(PuzzleController::ParseFloat(PuzzleController::FormatFloat(v), back));
    // Seven digits do not restore every float bit for bit. Rounding in the seventh digit costs up
    // to 5e-7 of the value, which the relative tolerance of 1e-6 covers.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-6f) << v;
  }
  // The whole text must be a finite number: leading blanks, trailing characters, an exponent
  // without digits and values beyond the float range are refused.
  for (const char* bad : {"", "-", ".", "1,5", "1.5x", " 1", "1e", "E5", "nan", "inf", "INF", "1E+39", "--1", "0x10"}) {
    // The 42 shows that a refused text leaves the caller's variable as it was.
    float v = 42;
    EXPECT_FALSE(PuzzleController::ParseFloat(bad, v)) << bad;
    EXPECT_EQ(v, 42.0f);
  }
  std::int32_t n = 0;
  EXPECT_TRUE(PuzzleController::ParseInt("17", n));
  EXPECT_EQ(n, 17);
  // The long number does not fit into 32 bits and must be refused, not wrapped.
  for (const char* bad : {"", "1.0", "x", "99999999999", " 3"}) EXPECT_FALSE(PuzzleController::ParseInt(bad, n)) << bad;
}

// The placed record goes by index, the positions record by the order in which pieces left home:
// piece 2 was moved before piece 0 and is written first. The last field of an item is the turn, 0
// here.
TEST_F(PuzzleSaveTest, RecordsOfTheWorkedExample) {
  prepared(2, 2);
  place(2, {-3, 0.25f, -0.003f});
  place(0, {2, -1.5f, 0});
  ASSERT_EQ(puzzle->movedPieces, (std::vector<std::int32_t>{2, 0}));
  puzzle->SaveProgress("K");
  EXPECT_EQ(prefs().getString("K"), "1|3|");
  EXPECT_EQ(prefs().getString("K_Positions"), "2/-3/0.25/-0.003/0|0/2/-1.5/0/0|");
}

TEST_F(PuzzleSaveTest, ScatteredAndFinishedPuzzles) {
  prepared(2, 2);
  // An assembled puzzle fills only the first record and a scattered one only the second, yet the
  // empty counterpart is still written as an empty string.
  puzzle->SaveProgress("K");
  EXPECT_EQ(prefs().getString("K"), "0|1|2|3|");
  EXPECT_EQ(prefs().getString("K_Positions"), "");
  puzzle->DecomposePuzzle(false, nullptr);
  puzzle->SaveProgress("K");
  EXPECT_EQ(prefs().getString("K"), "");
  const std::string positions = prefs().getString("K_Positions");
  // Each item is closed by a bar, so four bars mean four pieces.
  EXPECT_EQ(std::count(positions.begin(), positions.end(), '|'), 4);
}

TEST_F(PuzzleSaveTest, RestorePutsPlacedPiecesHomeAndLoosePiecesWhereTheyWere) {
  prepared(3, 2);
  puzzle->randomizeRotation = true;
  puzzle->DecomposePuzzle(false, nullptr);
  // The glides have to end before places are noted and saved, or the saved places would be points
  // on the way.
  settle();
  puzzle->ReturnPiece(4, 0);
  const std::vector<std::int32_t> moved = puzzle->movedPieces;
  std::vector<Vec3> where;
  std::vector<float> turn;
  for (int i = 0; i < 6; ++i) {
    where.push_back(piece(i).position());
    turn.push_back(piece(i).rotation().eulerAngles().z);
  }
  puzzle->SaveProgress("Level");

  // A second host has its own preferences and pieces, so whatever is restored can have come only
  // from the two copied strings.
  HeadlessHost second;
  second.engine().prefs().setString("Level", prefs().getString("Level"));
  second.engine().prefs().setString("Level_Positions", prefs().getString("Level_Positions"));
  PuzzleController& restored = makeGridPuzzle(second.scene(), 3, 2);
  restored.randomizeRotation = true;
  restored.Prepare();
  restored.LoadProgress("Level");
  EXPECT_EQ(restored.movedPieces, moved);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    SceneNode& n = *restored.pieces[i].transform;
    // The text keeps seven digits, so places are compared with a tolerance.
    expectNear(n.position(), where[i], 1e-5f);
    // Angles are compared as a difference around the circle, since 359.9999 and 0 are almost the
    // same turn.
    EXPECT_NEAR(deltaAngle(n.rotation().eulerAngles().z, turn[i]), 0, 1e-3f);
  }
  EXPECT_EQ(restored.pieces[4].renderer->sharedMaterial()->color.a, 0.7f);
  EXPECT_EQ(restored.GetCurrentPiece(), nullptr);
}

TEST_F(PuzzleSaveTest, MissingKeyIsReportedAndChangesNothing) {
  prepared(2, 1);
  place(1, {5, 5, 0});
  puzzle->LoadProgress("Nothing");
  EXPECT_TRUE(host.log().contains(LogLevel::Message, "No saved data found for: Nothing"));
  EXPECT_EQ(piece(1).position(), Vec3(5, 5, 0));
  // A load that finds data leaves one delayed call for joining groups; without the key none may be
  // scheduled.
  EXPECT_EQ(host.engine().pendingCallCount(), 0u);
}

TEST_F(PuzzleSaveTest, ResetClearsTheRecordsAndPutsEveryPieceHome) {
  prepared(2, 2);
  puzzle->DecomposePuzzle(false, nullptr);
  host.step(2);
  puzzle->SaveProgress("K");
  puzzle->ResetProgress("K");
  host.step(5);  // the scatter glides were stopped and do not carry the pieces off again
  EXPECT_EQ(host.engine().taskCount(), 0u);
  // After a reset the main key remains with an empty value while the positions key is removed.
  // Loading that state is no error: it logs nothing, moves nothing and schedules nothing.
  EXPECT_TRUE(prefs().hasKey("K"));
  EXPECT_EQ(prefs().getString("K"), "");
  EXPECT_FALSE(prefs().hasKey("K_Positions"));
  EXPECT_TRUE(puzzle->IsAssembled());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(piece(i).position(), home(i));

  host.log().clear();
  puzzle->LoadProgress("K");
  EXPECT_TRUE(host.log().entries().empty());
  EXPECT_TRUE(puzzle->IsAssembled());
  EXPECT_EQ(host.engine().pendingCallCount(), 0u);
}

TEST_F(PuzzleSaveTest, WithoutPositionSavingOnlyThePlacedRecordIsWrittenAndRead) {
  prepared(2, 1);
  prepared(2, 1);
  // A marker value: with position saving off, saving must neither overwrite nor delete this
  // record.
  prefs().setString("K_Positions", "old");
  puzzle->enablePositionSaving = false;
  place(1, {4, 4, 0});
  puzzle->SaveProgress("K");
  EXPECT_EQ(prefs().getString("K"), "0|");
  EXPECT_EQ(prefs().getString("K_Positions"), "old");

  prefs().setString("K", "0|1|");
  // This item would send piece 1 to (9, 9) if it were read; the piece must go home from (4, 4) on
  // the strength of the placed record alone.
  prefs().setString("K_Positions", "1/9/9/0/0|");
  puzzle->LoadProgress("K");
  EXPECT_TRUE(puzzle->IsAssembled());
  EXPECT_EQ(piece(1).position(), home(1));
}

TEST_F(PuzzleSaveTest, GroupsFormAgainShortlyAfterARestore) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(1, {4, 4, 0});
  press(center(1));
  // Piece 1 fits at (11, 0), one cell right of piece 0; a release 0.2 too high is close enough to
  // join. Piece 2 would fit at (12, 0), so at (20, 0) it stays alone.
  release({11, 0.2f, 0});
  ASSERT_NE(groupOf(0), nullptr);
  place(2, {20, 0, 0});
  puzzle->SaveProgress("G");

  HeadlessHost second;
  // Frames of 4 ms bracket the delay: after 8 ms the pieces must still be separate, after 12 ms
  // joined.
  second.setFrameDuration(0.004f);
  second.engine().prefs().setString("G", prefs().getString("G"));
  second.engine().prefs().setString("G_Positions", prefs().getString("G_Positions"));
  PuzzleController& restored = makeGridPuzzle(second.scene(), 3, 1);
  restored.Prepare();
  second.step();
  restored.LoadProgress("G");
  auto grouped = [&](int id) { return restored.pieces[id].transform->parent() != &restored.node(); };
  EXPECT_FALSE(grouped(0));
  second.step(2);  // 0.008 s
  EXPECT_FALSE(grouped(0));
  second.step();  // 0.012 s
  EXPECT_TRUE(grouped(0));
  EXPECT_TRUE(grouped(1));
  EXPECT_FALSE(grouped(2));
  EXPECT_EQ(restored.pieces[0].transform->parent(), restored.pieces[1].transform->parent());
  EXPECT_EQ(restored.GetUngroupedPieces(), std::vector<std::int32_t>{2});
}

TEST_F(PuzzleSaveTest, DamagedRecordsRestoreWhatTheyCan) {
  prepared(2, 2);
  prefs().setString("K", "0|x|-1||2|3.5|");
  // The items in turn: valid, not a record, unreadable turn, an id beyond the four pieces, one
  // field short, valid. Piece 3 is restored from the last one, so its two damaged items must not
  // block it.
  prefs().setString("K_Positions", "1/2/3/0/0|bad|3/1/2/zz/0|9/1/1/0/0|3/1/2/0|3/-4/0.5/-0.002/0|");
  puzzle->LoadProgress("K");

  // Pieces 0 and 2 home; the damaged items did not send any other piece home.
  EXPECT_EQ(puzzle->movedPieces, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(piece(1).position(), Vec3(2, 3, 0));
  EXPECT_EQ(piece(3).position(), Vec3(-4, 0.5f, -0.002f));
  for (const char* item : {"x", "-1", "", "3.5"})
    EXPECT_TRUE(host.log().contains(LogLevel::Warning,
                                    std::string("Skipped a damaged item of the saved progress K: \"") + item + "\""))
        << item;
  for (const char* item : {"bad", "3/1/2/zz/0", "3/1/2/0"})
    EXPECT_TRUE(host.log().contains(
        LogLevel::Warning, std::string("Skipped a damaged item of the saved progress K_Positions: \"") + item + "\""))
        << item;
  // Id 9 parses well and is therefore not reported as damaged; the move itself turns it down with
  // this message.
  EXPECT_TRUE(
      host.log().contains(LogLevel::Message, "WARNING: No suitable piece for returning (all in place or grouped)"));
  // Damaged items do not keep the delayed joining of groups from being scheduled, and it is
  // scheduled once.
  EXPECT_EQ(host.engine().pendingCallCount(), 1u);
}

TEST_F(PuzzleSaveTest, PlacesBeyondAnyTableAreSkippedAndNothingBecomesNotANumber) {
  // Two neighbours with groups on, one of them saved at a huge but finite height: the delayed group
  // clamp used to turn both into NaN, which then saved as "NAN" and loaded as placed pieces.
  prepared(2, 1);
  prefs().setString("Z", "");
  // Both pieces have a usable item first and an unusable one later: a huge height, a huge turn and
  // a turn that is no number. The later ones must be skipped without undoing the first.
  prefs().setString("Z_Positions", "0/0/0/0/0|1/1/0/3E38/0|0/5/5/0/1E+30|1/2/2/0/NAN|");
  puzzle->LoadProgress("Z");
  // Gives the delayed joining of groups time to run, since that is where the huge height would do
  // its damage.
  host.step(3);
  for (const char* item : {"1/1/0/3E38/0", "0/5/5/0/1E+30", "1/2/2/0/NAN"})
    EXPECT_TRUE(host.log().contains(
        LogLevel::Warning, std::string("Skipped a damaged item of the saved progress Z_Positions: \"") + item + "\""))
        << item;
  for (int id : {0, 1}) {
    const Vec3 p = piece(id).position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << id;
  }

  // However a piece came to stand at a place that is not a number, no such number is written.
  puzzle->MovePiece(1, {3, 3, 0}, false, 0);
  // Only listed pieces get a position item, so both must be away from home or the check below
  // would prove nothing.
  ASSERT_EQ(puzzle->movedPieces.size(), 2u);
  piece(0).setPosition({std::nanf(""), 0, 0});
  puzzle->SaveProgress("Z");
  const std::string saved = prefs().getString("Z_Positions");
  EXPECT_EQ(saved.find("NAN"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("INF"), std::string::npos) << saved;
  // rfind at position 0 tests the beginning of the text: the item of piece 1 comes first because
  // piece 0 is left out whole.
  EXPECT_EQ(saved.rfind("1/3/3/", 0), 0u) << "the sound piece is still saved: " << saved;
}

}  // namespace
}  // namespace tess::test
