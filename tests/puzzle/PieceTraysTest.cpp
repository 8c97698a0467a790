// Piece trays: pieces and groups put away off the table come back as they went in, the trays are kept
// with the progress (and an old or damaged record never costs the puzzle's own), and arranging lays the
// loose pieces out side by side.

#include "PuzzleFixture.h"

#include "puzzle/PieceTrays.h"

#include <string>
#include <vector>

namespace tess::test {
namespace {

// Works on the puzzle of the base fixture. The trays know nothing of that puzzle until Attach, so
// each test here that uses this member calls scatteredWithAGroup first.
class PieceTraysTest : public PuzzleFixture {
 protected:
  PieceTrays trays;
  PrefsStore& prefs() { return host.engine().prefs(); }

  /// A 4 × 3 puzzle whose pieces lie apart, off the frame; pieces 0 and 1 joined into a group.
  void scatteredWithAGroup() {
    prepared(4, 3);
    // Steps of 2.5 across and 3 up keep unit pieces too far apart to join: piece 6 goes to x = 10
    // + 2.5 * 2 = 15, y = 3 * 1 = 3.
    for (int id = 0; id < 12; ++id)
      place(id, {10.0f + 2.5f * static_cast<float>(id % 4), 3.0f * static_cast<float>(id / 4), 0});
    // Piece 1 first goes to x = 20, clear of the last column at 17.5, so the press takes it alone.
    // The release one cell right of piece 0 then joins the two.
    place(1, {20, 0, 0});
    press(center(1));
    release({10.0f + 1.0f, 0, 0});  // beside piece 0, where it sits in the picture
    ASSERT_NE(groupOf(0), nullptr);
    ASSERT_EQ(groupOf(0), groupOf(1));
    trays.Attach(*puzzle, PieceTrays::DefaultNames());
  }
  // Asks the whole hierarchy, so a grouped piece also counts as off the table when only its group
  // is hidden.
  bool onTable(int id) { return piece(id).activeInHierarchy(); }
};

TEST_F(PieceTraysTest, ATrayRoundTripKeepsThePiecesTurnPlaceAndGroup) {
  scatteredWithAGroup();
  // Turned before it goes in, so the round trip has a turn to lose. Turn, places and group node
  // are noted now and compared after TakeOut.
  piece(5).rotateLocal({0, 0, 90});
  const Quat turned = piece(5).rotation();
  const Vec3 at5 = piece(5).position(), at0 = piece(0).position(), at1 = piece(1).position();
  SceneNode* group = groupOf(0);

  ASSERT_TRUE(trays.Put(1, 5));
  ASSERT_TRUE(trays.Put(0, 1));  // a grouped piece takes its group along
  EXPECT_EQ(trays.trays()[0].pieces.size(), 2u);
  EXPECT_EQ(trays.trays()[1].pieces, std::vector<std::int32_t>{5});
  for (const int id : {0, 1, 5}) {
    EXPECT_FALSE(onTable(id)) << id;
    // A piece in a tray stays in movedPieces, which is why the puzzle does not count as assembled
    // while trays hold pieces.
    EXPECT_TRUE(listed(id)) << "still away from home: " << id;
  }
  EXPECT_FALSE(puzzle->IsAssembled());
  const auto& loose = puzzle->GetUngroupedPieces();
  EXPECT_EQ(std::count(loose.begin(), loose.end(), 5), 0) << "a hint or a join never finds a piece in a tray";
  EXPECT_EQ(puzzle->GetPointedPieceId(center(5), true), -1);
  EXPECT_EQ(trays.Units(0).size(), 1u) << "the group is one unit";

  ASSERT_EQ(trays.TakeOut(5), &piece(5));
  // TakeOut hands back the node that came out: the piece itself when loose, the group's node when
  // grouped. Asking for piece 0 works although the group went in by piece 1.
  ASSERT_EQ(trays.TakeOut(0), group);
  for (const int id : {0, 1, 5}) EXPECT_TRUE(onTable(id)) << id;
  EXPECT_EQ(groupOf(0), group);
  EXPECT_EQ(groupOf(1), group);
  EXPECT_EQ(group->parent(), &puzzle->node());
  // A quaternion and its negative are the same turn, so the dot product is taken without its sign;
  // equal turns give 1 - 1 = 0.
  EXPECT_LT(1 - std::fabs(dot(piece(5).rotation(), turned)), 1e-6f) << "the turn is kept";
  expectNear(piece(5).position(), at5);
  expectNear(piece(0).position(), at0);
  expectNear(piece(1).position(), at1);
  EXPECT_TRUE(trays.trays()[0].pieces.empty());
  EXPECT_EQ(trays.TrayOf(0), -1);

  // Back on the table it is picked up and joined as any loose piece.
  EXPECT_EQ(puzzle->GetPointedPieceId(center(5), true), 5);
}

TEST_F(PieceTraysTest, OnlyLoosePiecesOnTheTableGoIn) {
  scatteredWithAGroup();
  // Sets up the states refused below: 7 is home, 3 lies in tray 0 and 4 is held by the pointer.
  // Ids run from 0 to 11 and trays from 0 to 1, so 12 and tray 2 are each one past the end.
  puzzle->ReturnPiece(7, 0);
  ASSERT_TRUE(trays.Put(0, 3));
  press(center(4));
  ASSERT_EQ(puzzle->GetCurrentPieceId(), 4);
  const struct {
    std::size_t tray;
    std::int32_t id;
    const char* why;
  } refused[] = {{0, 7, "home"},         {1, 3, "in a tray already"}, {0, 4, "held"},
                 {0, 12, "not a piece"}, {0, -1, "not a piece"},      {2, 6, "no such tray"}};
  for (const auto& c : refused) EXPECT_FALSE(trays.Put(c.tray, c.id)) << c.why;
  // The refused move to tray 1 must not have taken piece 3 out of tray 0.
  EXPECT_EQ(trays.TrayOf(3), 0);
  EXPECT_TRUE(onTable(7));
}

TEST_F(PieceTraysTest, ARemovedTraysPiecesComeBackAndAPieceSentHomeLeavesItsTray) {
  scatteredWithAGroup();
  ASSERT_TRUE(trays.Put(1, 6));
  // Piece 0 brings its group mate 1 along, so removing this tray has to put 0, 1 and 6 back.
  ASSERT_TRUE(trays.Put(1, 0));
  ASSERT_TRUE(trays.Put(0, 8));
  ASSERT_TRUE(trays.Remove(1));
  ASSERT_EQ(trays.count(), 1u);
  EXPECT_EQ(trays.trays()[0].name, "Edges");
  for (const int id : {0, 1, 6}) EXPECT_TRUE(onTable(id)) << id;
  EXPECT_EQ(trays.TrayOf(8), 0) << "the trays after the removed one keep their pieces";

  // This goes to the puzzle and not to the trays; the Reconcile after it drops piece 8 from its
  // tray and reports a change.
  puzzle->ReturnAll(0);
  EXPECT_TRUE(trays.Reconcile());
  EXPECT_EQ(trays.TrayOf(8), -1);
  EXPECT_TRUE(onTable(8)) << "home is on the table";
  EXPECT_EQ(piece(8).parent(), &puzzle->node());
}

TEST(PieceTraysRecord, ReadsWhatItWritesAndRefusesAnythingElse) {
  std::vector<PieceTrays::Tray> out;
  // Each tray is a name, a colon, its ids parted by commas and a closing bar. The ids keep their
  // order, and a tray may be empty.
  ASSERT_TRUE(PieceTrays::ParseRecord("Edges:3,10,7|Sky:|Blue sky:0|", out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].name, "Edges");
  EXPECT_EQ(out[0].pieces, (std::vector<std::int32_t>{3, 10, 7}));
  EXPECT_TRUE(out[1].pieces.empty());
  EXPECT_EQ(out[2].name, "Blue sky");
  // An empty record is valid and means no trays; the three read before must be gone from the
  // output.
  EXPECT_TRUE(PieceTrays::ParseRecord("", out));
  EXPECT_TRUE(out.empty());
  // In turn: no closing bar, no colon, no name, an empty id, a trailing comma, a minus sign, a
  // letter, an id too large for 32 bits, and a name that starts with a blank. The output stays
  // empty even where the start of a record could be read.
  for (const char* damaged : {"Edges:3,10", "Edges3|", ":3|", "Edges:3,,4|", "Edges:3,|", "Edges:-2|", "Edges:x|",
                              "Edges:99999999999|", " Sky:1|"}) {
    EXPECT_FALSE(PieceTrays::ParseRecord(damaged, out)) << damaged;
    EXPECT_TRUE(out.empty()) << damaged;
  }
  // The signs that divide a record are dropped from names, as are line breaks and outer blanks, so
  // a cleaned name cannot break the record apart.
  EXPECT_EQ(PieceTrays::CleanName("  Sky|blue:,\n "), "Skyblue");
  EXPECT_EQ(PieceTrays::CleanName("A very long name for one tray"), "A very long name for");
  // Names are cut at 20 bytes. This one has 9 plain bytes and six letters of two bytes, 21 in all;
  // a cut at 20 would split the sixth letter, so it goes whole and 19 bytes remain.
  EXPECT_EQ(PieceTrays::CleanName("Blaue Flu\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"),
            "Blaue Flu\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC")
      << "not cut inside a character";
}

TEST_F(PieceTraysTest, TraysAreSavedWithTheProgressAndComeBackWithTheirGroups) {
  scatteredWithAGroup();
  ASSERT_TRUE(trays.Put(1, 0));
  ASSERT_TRUE(trays.Put(0, 9));
  trays.Create("Blue");
  ASSERT_TRUE(trays.Put(2, 4));
  puzzle->SaveProgress("T");
  trays.Save(prefs(), "T");
  EXPECT_EQ(prefs().getString("T_Trays"), "Edges:9|Sky:1,0|Blue:4|");

  HeadlessHost second;
  second.setFrameDuration(0.02f);
  // Only these three strings pass to the second host, so whatever is found there was rebuilt from
  // the saved text.
  for (const char* k : {"T", "T_Positions", "T_Trays"}) second.engine().prefs().setString(k, prefs().getString(k));
  PuzzleController& restored = makeGridPuzzle(second.scene(), 4, 3);
  restored.Prepare();
  second.step();
  restored.LoadProgress("T");
  second.step(2);  // the groups form again
  PieceTrays again;
  again.Attach(restored, {});
  // Loaded after the groups have formed, so that pieces 0 and 1 go into their tray as one group.
  // Attach was given no names; all three come from the record.
  ASSERT_TRUE(again.Load(second.engine().prefs(), "T", second.log()));
  ASSERT_EQ(again.count(), 3u);
  const std::vector<std::string> names{"Edges", "Sky", "Blue"};
  for (std::size_t t = 0; t < names.size(); ++t) EXPECT_EQ(again.trays()[t].name, names[t]);
  // Piece 2 was never put away and stands for the pieces that must stay out, with -1 for no tray.
  for (const auto& [id, tray] : {std::pair{9, 0}, {0, 1}, {1, 1}, {4, 2}, {2, -1}})
    EXPECT_EQ(again.TrayOf(id), tray) << id;
  for (const int id : {0, 1, 4, 9}) EXPECT_FALSE(restored.pieces[id].transform->activeInHierarchy()) << id;
  // For a piece without a group this call gives the piece's own node, so that node, not null, is
  // what the result is compared with.
  SceneNode* g = PuzzlePieceGroup::GetGroupObjectIfPossible(restored.pieces[0].transform.get());
  ASSERT_NE(g, restored.pieces[0].transform.get()) << "the group came back";
  EXPECT_EQ(g, PuzzlePieceGroup::GetGroupObjectIfPossible(restored.pieces[1].transform.get()));
  ASSERT_NE(again.TakeOut(1), nullptr);
  // The first puzzle's piece 1 is still in its tray there, yet its position remains readable and
  // must match the restored one.
  expectNear(restored.pieces[1].transform->position(), piece(1).position());
  EXPECT_TRUE(restored.pieces[0].transform->activeInHierarchy());
}

TEST_F(PieceTraysTest, AnOldSaveLoadsWithTheFirstTraysAndADamagedTrayRecordCostsOnlyTheTrays) {
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile.
  for (const char* record : {static_cast<const char*>(nullptr), "Edges:1,2|Sky:4", "Edges:1,x|"}) {
    SCOPED_TRACE(record ? record : "no record");
    HeadlessHost h;
    h.setFrameDuration(0.02f);
    PuzzleController& p = makeGridPuzzle(h.scene(), 3, 2);
    p.Prepare();
    h.step();
    // What the puzzle itself saved: pieces 0 and 3 home, the others where they were left.
    h.engine().prefs().setString("Old", "0|3|");
    // Each entry starts with the piece's id, x and y: 5/15/-4 puts piece 5 at (15, -4), as checked
    // at the end.
    h.engine().prefs().setString("Old_Positions", "1/9/1/0/0|2/12/1/0/0|4/9/-4/0/0|5/15/-4/0/0|");
    if (record) h.engine().prefs().setString("Old_Trays", record);
    p.LoadProgress("Old");
    h.step(2);
    PieceTrays t;
    t.Attach(p, {});
    // A missing record counts as loaded, since older saves have none; a damaged one returns false
    // and logs a warning.
    EXPECT_EQ(t.Load(h.engine().prefs(), "Old", h.log()), record == nullptr);
    EXPECT_EQ(h.log().contains(LogLevel::Warning, "Skipped the damaged trays of the saved progress Old_Trays"),
              record != nullptr);
    // Both damaged records begin with a readable id 1, yet no piece goes in: a record is taken
    // whole or not at all.
    EXPECT_EQ(t.Record(), "Edges:|Sky:|");
    EXPECT_EQ(p.movedPieces, (std::vector<std::int32_t>{1, 2, 4, 5}));
    for (const int id : {1, 2, 4, 5}) EXPECT_TRUE(p.pieces[id].transform->activeInHierarchy()) << id;
    expectNear(p.pieces[5].transform->position(), {15, -4, 0});
  }
}

TEST_F(PieceTraysTest, ResettingThePuzzleForgetsItsTrays) {
  scatteredWithAGroup();
  ASSERT_TRUE(trays.Put(0, 2));
  trays.Save(prefs(), "R");
  // Resetting erases the stored trays too, but the live tray still holds piece 2 until Reconcile
  // lets it out.
  puzzle->ResetProgress("R");
  EXPECT_FALSE(prefs().hasKey("R_Trays"));
  EXPECT_TRUE(trays.Reconcile());
  EXPECT_TRUE(onTable(2));
}

// Arrange: every loose piece and group in rows inside the area, none on another or on the frame, each
// turned as before; groups stay whole.
TEST_F(PieceTraysTest, ArrangeLaysTheLoosePiecesSideBySideInTheAreaClearOfTheFrame) {
  scatteredWithAGroup();
  for (const int id : {3, 7, 10}) place(id, {11, 1, 0});  // a pile
  piece(6).rotateLocal({0, 0, 90});
  const Quat turned = piece(6).rotation();
  ASSERT_TRUE(trays.Put(0, 11));
  const Vec3 inTray = piece(11).position();
  puzzle->ReturnPiece(5, 0);
  // The area spans x from -6 to 10 and y from -10 to 2, so the frame lies inside it and the rows
  // must go round it.
  const RectF area{-6, -10, 16, 12};  // round the frame, which runs from (0, -3) to (4, 0)
  const RectF used = ArrangeLoose(*puzzle, area);

  struct Laid {
    int id;
    Box3 box;
  };
  std::vector<Laid> laid;
  // Left out are 1, which moves with its group, 5, which is home, and 11, which is in a tray.
  for (const int id : {0, 2, 3, 4, 6, 7, 8, 9, 10}) laid.push_back({id, puzzle->pieces[id].worldBounds()});
  const Box3 frame = puzzle->puzzleBounds;
  for (std::size_t a = 0; a < laid.size(); ++a) {
    const Box3& b = laid[a].box;
    EXPECT_TRUE(area.contains(b.min().xy()) && area.contains(b.max().xy())) << "piece " << laid[a].id << " in view";
    EXPECT_TRUE(used.contains(b.center.xy()));
    // The comparisons are strict, so boxes that only touch along an edge do not overlap.
    const bool onFrame = b.min().x < frame.max().x && b.max().x > frame.min().x && b.min().y < frame.max().y &&
                         b.max().y > frame.min().y;
    EXPECT_FALSE(onFrame) << "piece " << laid[a].id;
    for (std::size_t c = a + 1; c < laid.size(); ++c) {
      const Box3& o = laid[c].box;
      // Pieces 0 and 1 are a group: 1 is not in the list, its box is the group's own business.
      const bool overlap =
          b.min().x < o.max().x && b.max().x > o.min().x && b.min().y < o.max().y && b.max().y > o.min().y;
      EXPECT_FALSE(overlap) << laid[a].id << " and " << laid[c].id;
    }
  }
  const Box3 g0 = puzzle->pieces[0].worldBounds(), g1 = puzzle->pieces[1].worldBounds();
  EXPECT_NEAR(g1.center.x - g0.center.x, 1, 1e-4f) << "the group moved whole";
  EXPECT_NEAR(g1.center.y - g0.center.y, 0, 1e-4f);
  EXPECT_LT(1 - std::fabs(dot(piece(6).rotation(), turned)), 1e-6f);
  expectNear(piece(11).position(), inTray);
  expectNear(piece(5).position(), home(5));
}

TEST(PieceLayout, GrowsTheAreaWhenThePiecesDoNotFitAndKeepsThemApart) {
  // Fifty unit pieces need an area of 50, but the one given has 4 * 3 = 12 and loses 1 to the
  // frame, so it has to grow.
  const std::vector<Vec2> sizes(50, Vec2{1, 1});
  RectF used;
  const std::vector<Vec2> at = LayOutInRows(sizes, {0, 0, 4, 3}, {1, 1, 1, 1}, 0.1f, &used);
  ASSERT_EQ(at.size(), sizes.size());
  EXPECT_GE(used.width * used.height, 50.0f);
  for (std::size_t a = 0; a < at.size(); ++a) {
    // Positions are lower left corners: a piece covers x to x + 1, and the frame covers 1 to 2
    // both ways.
    EXPECT_FALSE(at[a].x < 2 && at[a].x + 1 > 1 && at[a].y < 2 && at[a].y + 1 > 1) << "on the frame: " << a;
    for (std::size_t b = a + 1; b < at.size(); ++b)
      EXPECT_FALSE(std::fabs(at[a].x - at[b].x) < 1 && std::fabs(at[a].y - at[b].y) < 1) << a << " and " << b;
  }
}

}  // namespace
}  // namespace tess::test
