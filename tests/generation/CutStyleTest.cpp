#include "generation/CutRecord.h"
#include "generation/CutStyle.h"
#include "generation/PuzzleGenerator_Runtime.h"

#include "GenerationKit.h"
#include "platform/PrefsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tess {
namespace {

class CutStyles : public ::testing::Test {
 protected:
  HeadlessHost host;
  SceneNode& holder = host.scene().createNode("Generator");
  PuzzleGenerator_Runtime& gen = holder.addComponent<PuzzleGenerator_Runtime>();

  void SetUp() override {
    gen.subElement = test::shippedKnob();
    ASSERT_NE(gen.subElement, nullptr);
  }
  /// Cuts `picture` into `cols` × `rows` pieces of `style`, seeded with `seed`; the previous puzzle goes.
  PuzzleController* cut(CutStyle style, int cols, int rows, const TexturePtr& picture, int seed, int threads = 0) {
    if (gen.puzzle) gen.puzzle->node().destroy();
    host.step();
    gen.cutStyle = static_cast<std::int32_t>(style);
    gen.cols = cols;
    gen.rows = rows;
    gen.cuttingThreads = threads;
    host.setMillisecond(seed);
    return gen.CreatePuzzleFromImage(picture);
  }
  std::vector<std::vector<Rgba8>> piecePixels() const {
    std::vector<std::vector<Rgba8>> out;
    for (const PuzzleElement& e : gen.grid()) out.push_back(e.texture->pixels32());
    return out;
  }
};

TEST_F(CutStyles, EveryStyleTilesThePictureExactly) {
  // Every pixel belongs to exactly one piece, soft seams adding up to full alpha, at uneven picture sizes,
  // the smallest cell the knob allows (least room for a varied knob) and the largest grid.
  struct Case {
    int w, h, cols, rows, base, seed;
  };
  const std::vector<Case> cases{{800, 600, 4, 3, 200, 1},    {1023, 767, 7, 5, 200, 998}, {301, 250, 2, 2, 170, 5},
                                {960, 960, 6, 6, 160, 321},  {1117, 883, 9, 7, 160, 42},  {700, 500, 11, 8, 160, 777},
                                {4096, 4096, 35, 35, 200, 3}};
  for (const CutStyle style : {CutStyle::Varied, CutStyle::Squares}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((style == CutStyle::Varied ? "Varied " : "Squares ") + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + " at " + std::to_string(c.cols) + "x" + std::to_string(c.rows) + " base " +
                   std::to_string(c.base) + " seed " + std::to_string(c.seed));
      gen.elementBaseSize = c.base;
      const TexturePtr picture = test::randomPicture(c.w, c.h, "p", 8, true);
      PuzzleController* p = cut(style, c.cols, c.rows, picture, c.seed);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(gen.elementBaseSize, c.base);
      const test::CoverTally t = test::coverOf(p->node(), *picture, static_cast<float>(gen.pixelsPerUnit));
      EXPECT_EQ(t.offGrid, 0);
      EXPECT_EQ(t.outside, 0);
      EXPECT_EQ(t.wrongColour, 0);
      EXPECT_EQ(t.uncovered, 0) << t.firstFaults;
      EXPECT_EQ(t.twice, 0) << t.firstFaults;
      if (style == CutStyle::Squares)
        EXPECT_EQ(t.partial, 0);  // straight edges: every texel whole or empty
      else
        EXPECT_GT(t.partial, 0);
    }
  }
}

TEST_F(CutStyles, VariedKnobsLeaveEachOtherRoom) {
  // A knob filling its whole image, in the smallest cell: centred as the classic cut puts it, a hole
  // meets the hole of the next side in the cell's corners. Varied knobs that would overlap there are
  // bent less or made smaller, so the pieces still tile the picture exactly.
  auto block = TextureImage::create(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) block->setPixel(x, y, Rgba{1, 1, 1, x == 0 || x == 59 || y == 39 ? 0.5f : 1.0f});
  gen.subElement = block;
  gen.elementBaseSize = 120;
  const TexturePtr picture = test::randomPicture(901, 655, "p", 5, true);
  for (const int seed : {0, 500, 999}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    PuzzleController* p = cut(CutStyle::Varied, 9, 7, picture, seed);
    ASSERT_NE(p, nullptr);
    const test::CoverTally t = test::coverOf(p->node(), *picture, static_cast<float>(gen.pixelsPerUnit));
    EXPECT_EQ(t.uncovered, 0) << t.firstFaults;
    EXPECT_EQ(t.twice, 0) << t.firstFaults;
    int knobs = 0;
    for (const PuzzleElement& e : gen.grid()) knobs += (e.bottom != 0) + (e.right != 0);
    EXPECT_EQ(knobs, 6 * 9 + 8 * 7);  // no edge had to be made flat
  }
}

TEST_F(CutStyles, SquaresHaveStraightEdges) {
  ASSERT_NE(cut(CutStyle::Squares, 5, 4, test::randomPicture(500, 400, "p", 1, true), 17), nullptr);
  for (const PuzzleElement& e : gen.grid()) {
    EXPECT_EQ(e.top | e.left | e.bottom | e.right, 0);
    EXPECT_EQ(e.maskWidth, gen.elementBaseSize);
    EXPECT_EQ(e.maskHeight, gen.elementBaseSize);
    EXPECT_EQ(e.texture->width(), 100);
    EXPECT_EQ(e.texture->height(), 100);
  }
}

TEST_F(CutStyles, VariedKeepsTheClassicDirectionsWithKnobsOfTheirOwn) {
  // Knobs and holes fall where the classic cut of the same seed puts them; every edge's knob has a shape
  // of its own, so no two pieces share a mask (the classic pieces share a few dozen), and no knob reaches
  // deeper than the knob image or outside its cell.
  const TexturePtr picture = test::randomPicture(1200, 1000, "p", 2, true);
  ASSERT_NE(cut(CutStyle::Classic, 12, 10, picture, 250), nullptr);
  std::vector<PuzzleElement::Sides> classic;
  std::set<std::vector<float>> classicMasks;
  for (const PuzzleElement& e : gen.grid()) {
    classic.push_back({e.top, e.left, e.bottom, e.right});
    classicMasks.insert(e.maskValues());
  }
  ASSERT_NE(cut(CutStyle::Varied, 12, 10, picture, 250), nullptr);
  const int kh = gen.subElement->height(), B = gen.elementBaseSize;
  std::set<std::vector<float>> masks;
  for (std::size_t i = 0; i < gen.grid().size(); ++i) {
    const PuzzleElement& e = gen.grid()[i];
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(e.top, classic[i].top);
    EXPECT_EQ(e.left, classic[i].left);
    EXPECT_EQ(e.bottom, classic[i].bottom);
    EXPECT_EQ(e.right, classic[i].right);
    for (const float margin : {e.pixelOffset.x, e.pixelOffset.y, e.pixelOffset.width, e.pixelOffset.height})
      EXPECT_LE(margin, static_cast<float>(kh));
    EXPECT_LE(e.maskWidth, B + 2 * kh);
    masks.insert(e.maskValues());
  }
  EXPECT_LT(classicMasks.size(), 82u);
  EXPECT_EQ(masks.size(), gen.grid().size());
}

TEST_F(CutStyles, TheSameSeedGivesTheSameBytesAtAnyThreadCount) {
  const TexturePtr picture = test::randomPicture(1021, 777, "p", 4, true);
  ASSERT_NE(cut(CutStyle::Varied, 14, 11, picture, 77, 1), nullptr);
  const std::vector<std::vector<Rgba8>> alone = piecePixels();
  for (const int threads : {3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ASSERT_NE(cut(CutStyle::Varied, 14, 11, picture, 77, threads), nullptr);
    EXPECT_EQ(piecePixels(), alone);
  }
  // Cut over frames, a piece a frame: the same pieces again.
  gen.cutAcrossFrames = true;
  gen.cutFrameBudget = 0;
  cut(CutStyle::Varied, 14, 11, picture, 77);
  for (int frame = 0; frame < 400 && !gen.puzzle; ++frame) host.step();
  ASSERT_TRUE(gen.puzzle);
  EXPECT_EQ(piecePixels(), alone);
  gen.cutAcrossFrames = false;

  // Another seed, other shapes: the pieces differ even where the knobs' directions happen to agree.
  ASSERT_NE(cut(CutStyle::Varied, 14, 11, picture, 78), nullptr);
  EXPECT_NE(piecePixels(), alone);
  EXPECT_EQ(gen.seed(), 78);
}

TEST_F(CutStyles, APuzzleWithSavedProgressComesBackInItsStyleAndShapes) {
  // Cut varied with the clock at 321 and played a little (progress under the puzzle's name); later the
  // chooser is on another style and the clock elsewhere, yet the puzzle comes back with its own pieces.
  const TexturePtr picture = test::randomPicture(800, 600, "sea", 6, true);
  ASSERT_NE(cut(CutStyle::Varied, 8, 6, picture, 321), nullptr);
  const std::string key = gen.puzzle->node().name();
  const std::vector<std::vector<Rgba8>> saved = piecePixels();
  PrefsStore& prefs = host.engine().prefs();
  EXPECT_EQ(prefs.getString(key + "_Cut"), "seed=321;style=varied;");
  prefs.setString(key, "0|5|");
  for (const CutStyle now : {CutStyle::Classic, CutStyle::Squares}) {
    ASSERT_NE(cut(now, 8, 6, picture, 700), nullptr);
    EXPECT_EQ(gen.GetCutStyle(), CutStyle::Varied);
    EXPECT_EQ(piecePixels(), saved);
  }
  // Without progress the chooser's style holds, and a classic cut's record is as it always was.
  prefs.deleteKey(key);
  ASSERT_NE(cut(CutStyle::Classic, 8, 6, picture, 700), nullptr);
  EXPECT_EQ(gen.GetCutStyle(), CutStyle::Classic);
  EXPECT_EQ(prefs.getString(key + "_Cut"), "seed=700;");
}

TEST_F(CutStyles, TheCutRecordReadsItsStyleBesideItsSeed) {
  struct Case {
    const char* text;
    bool read;
    std::int32_t seed;
    CutStyle style;
  };
  for (const Case& c :
       {Case{"seed=7;", true, 7, CutStyle::Classic}, Case{"seed=7;style=squares;", true, 7, CutStyle::Squares},
        Case{"style=varied;seed=9;", true, 9, CutStyle::Varied},
        Case{"seed=7;style=spiral;", true, 7, CutStyle::Classic},  // a style this game does not know
        Case{"style=varied;", false, 0, CutStyle::Classic}}) {
    SCOPED_TRACE(c.text);
    const std::optional<CutRecord> r = CutRecord::parse(c.text);
    ASSERT_EQ(r.has_value(), c.read);
    if (!r) continue;
    EXPECT_EQ(r->seed, c.seed);
    EXPECT_EQ(r->style, c.style);
    EXPECT_EQ(CutRecord::parse(r->text())->style, r->style);
  }
}

TEST_F(CutStyles, AStyleNumberNoStyleHasCutsClassic) {
  const TexturePtr picture = test::randomPicture(600, 500, "p", 3, true);
  ASSERT_NE(cut(CutStyle::Classic, 6, 5, picture, 9), nullptr);
  const std::vector<std::vector<Rgba8>> classic = piecePixels();
  for (const std::int32_t unknown : {-1, 3, 99}) {
    gen.cutStyle = unknown;
    host.setMillisecond(9);
    ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
    EXPECT_EQ(piecePixels(), classic) << unknown;
  }
}

}  // namespace
}  // namespace tess
