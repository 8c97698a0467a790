#include "generation/PuzzleGenerator_Runtime.h"

#include "GenerationKit.h"
#include "platform/PrefsStore.h"
#include "platform/SpriteRenderer.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"
#include "texture/TextureUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tess {
namespace {

// The members must stay in this order: holder is a node of the host's scene and gen a component on
// that node, so both references need the host built first. Both die with that scene, so a test
// that loads another scene may not touch them afterwards. GoogleTest builds a new fixture for each
// test, so settings don't carry over from one test to the next.
class Generator : public ::testing::Test {
 protected:
  HeadlessHost host;
  SceneNode& holder = host.scene().createNode("Generator");
  PuzzleGenerator_Runtime& gen = holder.addComponent<PuzzleGenerator_Runtime>();

  void SetUp() override { gen.subElement = test::ellipseKnob(60, 40); }

  // Asks for "Puzzle_" at position 0, so the generator's own root node "Generator" isn't counted.
  // The scene is looked up through the host on each call, which keeps this usable after a scene
  // change.
  std::vector<SceneNode*> puzzleRoots() {
    std::vector<SceneNode*> out;
    for (std::size_t i = 0; i < host.scene().rootCount(); ++i)
      if (host.scene().root(i)->name().rfind("Puzzle_", 0) == 0) out.push_back(host.scene().root(i));
    return out;
  }
  // The grid is stored row by row with y = 0 as the top row: with 4 columns, piece (1, 2) is
  // element 9. It reads gen.cols as the generator stored it back, so call it after the cut and
  // before changing cols for the next one.
  const PuzzleElement& at(int x, int y) { return gen.grid()[static_cast<std::size_t>(y * gen.cols + x)]; }
  /// Starts a cut over frames with no time for cutting, one piece a frame, and steps `frames` frames.
  void startCutOverFrames(int cols, int rows, const TexturePtr& picture, int frames) {
    // The first piece is cut within the call and each frame adds one more, so `frames` must stay
    // below cols * rows - 1 or the last check finds the cut finished. A failed ASSERT here leaves
    // just this helper; the calling test carries on. The fields stay set, so a test that wants a
    // one-call cut next must switch cutAcrossFrames off itself.
    gen.cols = cols;
    gen.rows = rows;
    gen.cutAcrossFrames = true;
    gen.cutFrameBudget = 0;
    ASSERT_EQ(gen.CreatePuzzleFromImage(picture), nullptr);
    host.step(frames);
    ASSERT_TRUE(gen.cutting());
  }
};

/// The knob directions the generator draws after seeding with `seed`.
std::vector<int> draws(int seed, int n) {
  // A draw of -1 becomes -1, a hole, and 0 becomes 1, a knob. Since 2r + 1 is odd for any whole r,
  // a drawn side can't come out flat. This must use the same range and mapping as the generator,
  // or the expected directions drift from the real ones.
  Random r;
  r.seed(seed);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(2 * r.range(-1, 1) + 1);
  return out;
}

/// The names of a node and all below it, depth first.
std::vector<std::string> treeNames(const SceneNode& node) {
  // The node's own name goes in before those of its children, and the children keep their order,
  // so two equal lists mean the same names in the same sequence. Depth isn't recorded.
  std::vector<std::string> out{node.name()};
  for (std::size_t i = 0; i < node.childCount(); ++i)
    for (std::string& n : treeNames(*node.child(i))) out.push_back(std::move(n));
  return out;
}

// Tries the 1000 values a millisecond can take, since that is what seeds the generator, and
// returns the first whose n draws satisfy `fits`, or -1 if none does. Callers check for -1 before
// using it. `fits` may read indexes below n and no others.
int firstSeedWhere(int n, const std::function<bool(const std::vector<int>&)>& fits) {
  for (int ms = 0; ms < 1000; ++ms)
    if (fits(draws(ms, n))) return ms;
  return -1;
}

TEST_F(Generator, ClampsSettingsAndStoresThemBack) {
  struct Case {
    const char* field;
    std::int32_t PuzzleGenerator_Runtime::*member;
    std::int32_t given, stored;
  };
  const Case cases[] = {
      {"cols", &PuzzleGenerator_Runtime::cols, 1, 2},
      {"cols", &PuzzleGenerator_Runtime::cols, 50, 35},
      {"rows", &PuzzleGenerator_Runtime::rows, 1, 2},
      {"rows", &PuzzleGenerator_Runtime::rows, 50, 35},
      {"largestSide", &PuzzleGenerator_Runtime::largestSide, 1, 2},
      {"largestSide", &PuzzleGenerator_Runtime::largestSide, 500, 200},
      {"elementBaseSize", &PuzzleGenerator_Runtime::elementBaseSize, 100, 120},  // 60-wide knob
      {"elementBaseSize", &PuzzleGenerator_Runtime::elementBaseSize, 300, 240},
      {"pixelsPerUnit", &PuzzleGenerator_Runtime::pixelsPerUnit, 5, 10},
      {"pixelsPerUnit", &PuzzleGenerator_Runtime::pixelsPerUnit, 4096, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.given));
    gen.cols = 3;
    gen.rows = 2;
    gen.elementBaseSize = 200;
    gen.pixelsPerUnit = 100;
    gen.largestSide = PuzzleGenerator_Runtime::kLevelSide;
    gen.*c.member = c.given;
    ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(700, 700, "p", 1, true)), nullptr);
    EXPECT_EQ(gen.*c.member, c.stored);
    EXPECT_EQ(gen.grid().size(), static_cast<std::size_t>(gen.cols * gen.rows));
    EXPECT_EQ(gen.puzzle->node().name(), "Puzzle_p_" + std::to_string(gen.cols) + "x" + std::to_string(gen.rows));
    EXPECT_EQ(gen.grid()[0].maskWidth, gen.elementBaseSize + static_cast<int>(gen.grid()[0].pixelOffset.width));
    const auto* renderer = gen.puzzle->node().child(0)->getComponent<SpriteRenderer>();
    EXPECT_EQ(renderer->sprite->pixelsPerUnit, static_cast<float>(gen.pixelsPerUnit));
  }
}

// Levels keep to 35 a side whatever they ask; a scene that raises the largest side gets big puzzles, and
// one restored from saved progress is cut again with the same knobs and holes.
TEST_F(Generator, ARaisedLargestSideCutsBigPuzzlesAgainTheSameOnRestore) {
  const TexturePtr picture = test::randomPicture(1000, 800, "big", 3, true);
  gen.cols = gen.rows = 100;
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  EXPECT_EQ(gen.puzzle->node().name(), "Puzzle_big_35x35") << "the levels' limit by default";
  gen.puzzle->node().destroy();
  host.step(1);

  gen.largestSide = 100;
  gen.cols = 100;
  gen.rows = 80;
  auto sides = [&] {
    std::vector<int> out;
    for (const PuzzleElement& e : gen.grid()) out.insert(out.end(), {e.top, e.left, e.bottom, e.right});
    return out;
  };
  host.setMillisecond(100);
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  ASSERT_EQ(gen.puzzle->node().name(), "Puzzle_big_100x80");
  ASSERT_EQ(gen.puzzle->pieces.size(), 8000u);
  const std::vector<int> first = sides();
  host.engine().prefs().setString("Puzzle_big_100x80_Positions", "1/0/0/0/0|");  // a game in progress
  gen.puzzle->node().destroy();
  host.step(1);

  host.setMillisecond(900);
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  EXPECT_EQ(gen.seed(), 100);
  EXPECT_TRUE(sides() == first) << "the restored puzzle has other knobs and holes";
}

TEST_F(Generator, AKnobTallerThanTheCellWidensTheCellInsteadOfCuttingOutsideTheMask) {
  // A 10 x 60 knob: the cell used to be clamped to 20..40 pixels by the knob's width alone, and a hole
  // 60 pixels deep was cut beyond the mask.
  gen.subElement = test::ellipseKnob(10, 60);
  gen.cols = 2;
  gen.rows = 2;
  gen.elementBaseSize = 20;
  ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(200, 200, "p", 1, true)), nullptr);
  // The 20 asked for is inside the 20..40 that the width of 10 allows, yet the result is 60: the
  // knob's height raises the cell until a hole of that depth fits.
  EXPECT_EQ(gen.elementBaseSize, 60);
  EXPECT_EQ(gen.grid().size(), 4u);

  // A cell that cannot hold the knob is refused as the generation's failure, never cut.
  const PixelArray top = gen.subElement->getPixels();
  // The constructor takes the knob upright and turned a quarter counter-clockwise, the same pair
  // the generator has to supply. It is called directly here because the generator would have
  // widened a cell of 40 before building the element.
  const PixelArray left = TextureUtility::Rotate90(top, 10, 60, false);
  EXPECT_THROW(PuzzleElement(-1, -1, -1, -1, 40, *gen.subElement, top, left), std::runtime_error);
}

// Cells are visited row by row, and a cell draws its bottom if a row lies below, then its right if
// a column lies beside it. That makes two draws for (0, 0), one for (1, 0), one for (0, 1) and
// none for (1, 1). Cols and rows aren't set, so the checks rest on a default grid of 2 × 2.
TEST_F(Generator, TwoByTwoDrawsBottomThenRightInCellOrder) {
  // A seed whose first four draws alternate, so that any other order would show.
  const int ms =
      firstSeedWhere(5, [](const std::vector<int>& d) { return d[0] != d[1] && d[1] != d[2] && d[2] != d[3]; });
  ASSERT_GE(ms, 0);
  // A fifth draw is kept although the pieces use four; it is compared with the engine's next
  // number at the end, which would show an extra or a missing draw.
  const std::vector<int> d = draws(ms, 5);
  host.setMillisecond(ms);
  ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(400, 400, "p", 2, true)), nullptr);

  EXPECT_EQ(at(0, 0).bottom, d[0]);
  EXPECT_EQ(at(0, 0).right, d[1]);
  EXPECT_EQ(at(1, 0).bottom, d[2]);
  EXPECT_EQ(at(0, 1).right, d[3]);
  // The top and left sides aren't drawn. They are the negated bottom and right of the neighbour,
  // so a knob meets a hole.
  EXPECT_EQ(at(1, 0).left, -d[1]);
  EXPECT_EQ(at(0, 1).top, -d[0]);
  EXPECT_EQ(at(1, 1).top, -d[2]);
  EXPECT_EQ(at(1, 1).left, -d[3]);
  // Exactly four draws: the next one the engine gives is the fifth of the sequence.
  EXPECT_EQ(2 * host.engine().random().range(-1, 1) + 1, d[4]);
}

TEST_F(Generator, APuzzleWithSavedProgressIsCutWithTheSeedKeptBesideIt) {
  // A half-done puzzle restored after a restart used to be cut with a new seed: other knobs and holes,
  // for the placed pieces too.
  const std::string key = "Puzzle_p_2x2";
  struct Case {
    const char* what;
    const char* placed;     ///< the placed-pieces record, or null for none
    const char* positions;  ///< the loose-pieces record, or null for none
    const char* cut;        ///< the cut record, or null for none
    int seed;               ///< the seed the cut must use; the clock reads 500
  };
  const Case cases[] = {
      {"progress and its cut", "0|", nullptr, "seed=7;", 7},
      {"loose pieces only", "", "1/0/0/0/0|", "seed=7;", 7},
      {"other items beside the seed", "0|", nullptr, "style=round;seed=9;", 9},
      {"a cut record without progress", nullptr, nullptr, "seed=7;", 500},
      {"progress emptied by a restart", "", nullptr, "seed=7;", 500},
      {"progress saved before cuts were kept", "0|", nullptr, nullptr, 500},
      {"a damaged cut record", "0|", nullptr, "seed=x7;", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrefsStore& prefs = host.engine().prefs();
    prefs.deleteAll();
    if (c.placed) prefs.setString(key, c.placed);
    if (c.positions) prefs.setString(key + "_Positions", c.positions);
    if (c.cut) prefs.setString(key + "_Cut", c.cut);
    host.setMillisecond(500);
    gen.cols = gen.rows = 2;
    ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(400, 400, "p", 2, true)), nullptr);
    ASSERT_EQ(gen.puzzle->node().name(), key);
    EXPECT_EQ(gen.seed(), c.seed);
    const std::vector<int> d = draws(c.seed, 4);
    if (c.seed != 500) {
      ASSERT_NE(d, draws(500, 4)) << "the case's seed must cut other shapes than the clock's";
    }
    EXPECT_EQ((std::vector<int>{at(0, 0).bottom, at(0, 0).right, at(1, 0).bottom, at(0, 1).right}), d);
    // The record of the cut made, for the progress to come.
    EXPECT_EQ(prefs.getString(key + "_Cut"), "seed=" + std::to_string(c.seed) + ";");
    gen.puzzle->node().destroy();
    host.step(1);
  }
}

TEST_F(Generator, InteriorSidesAreOppositeAndBordersFlat) {
  gen.cols = 6;
  gen.rows = 5;
  for (int ms : {0, 123, 999}) {
    host.setMillisecond(ms);
    ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(720, 600, "p", 3, true)), nullptr);
    // Counted anew for each seed, over the 25 seams between columns. A generator that drew the
    // same direction every time would still pass the opposite-sides check, but not these counts.
    int knobs = 0, holes = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const PuzzleElement& e = at(x, y);
        if (y == 0) {
          EXPECT_EQ(e.top, 0);
        }
        if (y == 4) {
          EXPECT_EQ(e.bottom, 0);
        }
        if (x == 0) {
          EXPECT_EQ(e.left, 0);
        }
        if (x == 5) {
          EXPECT_EQ(e.right, 0);
        }
        // Each inner seam is checked once, from the piece on its left or above it; the bound also
        // keeps at(x + 1, y) inside the grid.
        if (x < 5) {
          EXPECT_EQ(e.right, -at(x + 1, y).left);
          EXPECT_NE(e.right, 0);
          (e.right == 1 ? knobs : holes)++;
        }
        if (y < 4) {
          EXPECT_EQ(e.bottom, -at(x, y + 1).top);
          EXPECT_NE(e.bottom, 0);
        }
      }
    EXPECT_GT(knobs, 0);
    EXPECT_GT(holes, 0);
  }
}

// The second draw is the right side of piece (0, 0). A seed that makes it -1, a hole, gives piece
// (1, 0) the left knob this test needs.
TEST_F(Generator, BlockOfAPieceWithALeftKnob) {
  // 800 × 600, 4 × 3, B = 200: one picture pixel per element unit. Piece (1, 0) with a left knob of
  // depth 40 starts 40 pixels left of its cell, at x = 160.
  const int ms = firstSeedWhere(2, [](const std::vector<int>& d) { return d[1] == -1; });
  ASSERT_GE(ms, 0);
  host.setMillisecond(ms);
  gen.cols = 4;
  gen.rows = 3;
  gen.elementBaseSize = 200;
  auto picture = test::randomPicture(800, 600, "p", 4, false);
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);

  const PuzzleElement& e = at(1, 0);
  ASSERT_EQ(e.left, 1);
  EXPECT_EQ(e.pixelOffset.x, 40.0f);
  const auto block = e.BlockOn(PictureUnits{800, 600, 4, 3, 200}, 1, 0);
  EXPECT_EQ(block.x, 160);
  // Picture rows count from the bottom. The top row's cells start at 600 - 200 = 400, and a bottom
  // knob 40 deep lowers the block's first row to 360.
  EXPECT_EQ(block.y, 600 - 200 - static_cast<int>(e.pixelOffset.height));
  EXPECT_EQ(block.width, e.maskWidth);
  EXPECT_EQ(block.height, e.maskHeight);
  // The piece holds the picture's pixels from x = 160 wherever the mask covers fully.
  ASSERT_EQ(e.texture->width(), e.maskWidth);
  const int row = 100;  // inside the square, clear of any holes (the knob depth from each edge)
  // The left knob takes columns 0..39, so the square covers 40..239 and a right hole can reach in
  // as far as column 200. Columns 80..199 are therefore fully covered whatever was drawn, and the
  // texels must equal the picture's, alpha included.
  for (int j = 80; j < 200; ++j)
    ASSERT_EQ(e.texture->data()[row * e.texture->width() + j], picture->data()[(block.y + row) * 800 + 160 + j]) << j;
  // The pivot is the square's top-left corner.
  EXPECT_FLOAT_EQ(e.pivot.x, 40.0f / static_cast<float>(e.maskWidth));
  // A piece of the top row has a flat top, so the square's upper edge is also the texture's upper
  // edge and the pivot sits at 1.
  EXPECT_FLOAT_EQ(e.pivot.y, 1.0f);
}

TEST_F(Generator, ObjectTreeNamesOrderAndShadows) {
  auto material = std::make_shared<Material>();
  material->name = "pieces";
  struct Case {
    bool shadows;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.shadows ? "with shadows" : "without shadows");
    gen.cols = 3;
    gen.rows = 2;
    gen.useShadows = c.shadows;
    gen.material = material;
    // Read afresh on each pass, because the first pass's puzzle isn't destroyed before the second
    // one is made.
    const std::size_t rootsBefore = host.scene().rootCount();
    PuzzleController* p = gen.CreatePuzzleFromImage(test::randomPicture(600, 400, "sea", 5, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(host.scene().rootCount(), rootsBefore + 1);
    SceneNode& root = p->node();
    EXPECT_EQ(root.name(), "Puzzle_sea_3x2");
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(root.position(), Vec3{});
    const char* names[] = {"piece_0x0", "piece_1x0", "piece_2x0", "piece_0x1", "piece_1x1", "piece_2x1"};
    ASSERT_EQ(root.childCount(), 6u);
    for (int i = 0; i < 6; ++i) {
      SceneNode& piece = *root.child(static_cast<std::size_t>(i));
      EXPECT_EQ(piece.name(), names[i]);
      const int x = i % 3, y = i / 3;
      // 600 pixels over 3 columns make 200 a cell, which is 2 world units at 100 pixels per unit.
      // World y points up, so lower rows have negative y. pixelsPerUnit isn't set here; changing
      // its default changes these positions.
      EXPECT_EQ(piece.position(), (Vec3{2.0f * static_cast<float>(x), -2.0f * static_cast<float>(y), 0}));
      const auto* renderer = piece.getComponent<SpriteRenderer>();
      ASSERT_NE(renderer, nullptr);
      const PuzzleElement& e = at(x, y);
      EXPECT_EQ(renderer->sprite->texture, e.texture);
      EXPECT_EQ(renderer->sprite->pivot, e.pivot);
      EXPECT_EQ(renderer->sprite->rect,
                (RectF{0, 0, static_cast<float>(e.texture->width()), static_cast<float>(e.texture->height())}));
      EXPECT_EQ(renderer->sharedMaterial(), material);
      EXPECT_EQ(renderer->sortingOrder, 0);
      if (!c.shadows) {
        EXPECT_EQ(piece.childCount(), 0u);
        continue;
      }
      ASSERT_EQ(piece.childCount(), 1u);
      SceneNode& shadow = *piece.child(0);
      EXPECT_EQ(shadow.name(), std::string(names[i]) + "_Shadow");
      EXPECT_EQ(shadow.localPosition(), gen.shadowOffset);
      EXPECT_EQ(shadow.childCount(), 0u);
      const auto* shade = shadow.getComponent<SpriteRenderer>();
      ASSERT_NE(shade, nullptr);
      EXPECT_EQ(shade->sprite->texture, e.texture);
      EXPECT_EQ(shade->color, gen.shadowColor);
      // One below the piece's order of 0, so a shadow is drawn behind all the pieces and not just
      // its own. It also has the default material rather than the one given to the pieces.
      EXPECT_EQ(shade->sortingOrder, -1);
      EXPECT_EQ(shade->sharedMaterial(), Material::defaultSprite());
    }
    // The controller is attached, prepared and carries the generator's tolerances.
    EXPECT_EQ(p->pieces.size(), 6u);
    // The test sets none of these three, so the numbers are the generator's defaults as passed on
    // to the controller.
    EXPECT_EQ(p->allowedDistance, 0.75f);
    EXPECT_EQ(p->allowedRotation, 10.0f);
    EXPECT_EQ(p->randomizeRotation, false);
    EXPECT_EQ(gen.puzzle.get(), p);
  }
}

TEST_F(Generator, ScaledPictureIsCutAtItsNewSizeAndHasNoName) {
  gen.cols = 4;
  gen.rows = 3;
  gen.imageScale = 0.5f;
  gen.randomizeRotation = true;
  gen.allowedDistance = 0.3f;
  PuzzleController* p = gen.CreatePuzzleFromImage(test::randomPicture(800, 600, "lion", 6, true));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gen.GetSourceImage()->width(), 400);
  EXPECT_EQ(gen.GetSourceImage()->height(), 300);
  // The scaled copy carries no name, which leaves nothing between the two underscores: "Puzzle_" +
  // "" + "_4x3".
  EXPECT_EQ(p->node().name(), "Puzzle__4x3");
  EXPECT_TRUE(p->randomizeRotation);
  EXPECT_EQ(p->allowedDistance, 0.3f);
}

TEST_F(Generator, PiecesHaveTheBytesOfThePlainFloatCut) {
  // Against the plain float cut where every pixel has one unit, at uneven ratios, with soft knob edges
  // and random alpha in the picture; and where one unit is a whole number of pixels (1 and 2), also
  // against the literal cut with truncated block edges and stretched masks, which is exact there.
  struct Case {
    // `wholeRatio` marks cases where a cell's pixels divide evenly by its units: 800 / 4 = 200
    // pixels over 200 units gives 1, and 1600 / 4 = 400 gives 2. By contrast 523 / 7 is about 74.7
    // pixels for 200 units.
    int w, h, cols, rows, base;
    bool shipped, wholeRatio;
  };
  for (const Case& c : {Case{523, 389, 7, 5, 200, false, false}, Case{1021, 777, 9, 6, 170, true, false},
                        Case{250, 230, 2, 2, 170, true, false}, Case{800, 600, 4, 3, 200, true, true},
                        Case{1600, 1200, 4, 3, 200, false, true}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    gen.subElement = c.shipped ? test::shippedKnob() : test::ellipseKnob(60, 40);
    ASSERT_NE(gen.subElement, nullptr);
    gen.cols = c.cols;
    gen.rows = c.rows;
    gen.elementBaseSize = c.base;
    host.setMillisecond(321);
    auto picture = test::randomPicture(c.w, c.h, "p", 7, false);
    ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
    // The reference cuts below are made with c.base, so the comparison has meaning just when the
    // generator kept that size instead of clamping it.
    ASSERT_EQ(gen.elementBaseSize, c.base);

    // Each reference cut uses up its own sequence. Both start from 321, the millisecond set above,
    // so all three cuts draw the same knobs.
    Random seamDraws, literalDraws;
    seamDraws.seed(321);
    literalDraws.seed(321);
    const test::ReferencePuzzle plain = test::seamCut(*picture, *gen.subElement, c.cols, c.rows, c.base, seamDraws);
    const test::ReferencePuzzle literal =
        c.wholeRatio ? test::literalCut(*picture, *gen.subElement, c.cols, c.rows, c.base, literalDraws)
                     : test::ReferencePuzzle{};
    ASSERT_EQ(gen.grid().size(), plain.grid.size());
    for (std::size_t i = 0; i < plain.grid.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      const PuzzleElement& mine = gen.grid()[i];
      const PuzzleElement& want = plain.grid[i];
      ASSERT_NE(want.texture, nullptr);
      ASSERT_EQ(mine.texture->width(), want.texture->width());
      ASSERT_EQ(mine.texture->height(), want.texture->height());
      ASSERT_EQ(mine.texture->pixels32(), want.texture->pixels32());
      EXPECT_EQ(mine.texture->wrapMode, WrapMode::Clamp);
      EXPECT_NEAR(mine.pivot.x, want.pivot.x, 1e-6f);
      EXPECT_NEAR(mine.pivot.y, want.pivot.y, 1e-6f);
      EXPECT_EQ(mine.maskValues(), want.maskValues());
      // Without a whole ratio `literal` is an empty puzzle, so its grid must not be indexed.
      if (!c.wholeRatio) continue;
      const PuzzleElement& old = literal.grid[i];
      ASSERT_EQ(mine.texture->pixels32(), old.texture->pixels32());
      EXPECT_EQ(mine.pivot.x, old.pivot.x);
      EXPECT_EQ(mine.pivot.y, old.pivot.y);
    }
  }
}

// The threads may share out the work in any way, but the knobs come from the seed and the bytes
// from the picture, so the result has to be identical. The millisecond is set again before every
// cut to repeat the draws.
TEST_F(Generator, CutOnSeveralThreadsGivesTheOneThreadPieces) {
  gen.cols = 12;
  gen.rows = 9;
  const TexturePtr picture = test::randomPicture(1021, 777, "p", 4, true);
  host.setMillisecond(77);
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  gen.cuttingThreads = 1;
  host.setMillisecond(77);
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  // Copying the grid keeps these textures alive while the generator replaces its own. That is also
  // why a different texture pointer further down proves a new cut: an address still in use can't
  // be handed out again.
  const std::vector<PuzzleElement> alone = gen.grid();
  for (const int threads : {3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    gen.cuttingThreads = threads;
    host.setMillisecond(77);
    ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
    ASSERT_EQ(gen.grid().size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      ASSERT_NE(gen.grid()[i].texture, alone[i].texture);  // a new cut, not the last one's pieces
      ASSERT_EQ(gen.grid()[i].texture->pixels32(), alone[i].texture->pixels32());
      EXPECT_EQ(gen.grid()[i].pivot.x, alone[i].pivot.x);
      EXPECT_EQ(gen.grid()[i].pivot.y, alone[i].pivot.y);
    }
  }

  // A picture too small for its grid fails at the same first piece, whichever thread meets it.
  gen.cols = 35;
  gen.rows = 35;
  // Each entry joins the last log line with the size of the grid left behind, so both the reported
  // piece and the state after the failure must agree between 1 and 4 threads. At 10 pixels over 35
  // cells a cell is less than a third of a pixel wide.
  std::vector<std::string> failures;
  for (const int threads : {1, 4}) {
    host.log().clear();
    gen.cuttingThreads = threads;
    EXPECT_EQ(gen.CreatePuzzleFromImage(test::randomPicture(10, 10, "p", 10, true)), nullptr);
    ASSERT_FALSE(host.log().entries().empty());
    failures.push_back(host.log().entries().back().text + " / " + std::to_string(gen.grid().size()));
  }
  EXPECT_EQ(failures[0], failures[1]);
  EXPECT_NE(failures[0].find("piece_"), std::string::npos);
}

TEST_F(Generator, ACutOverFramesGivesTheOneCallPuzzle) {
  gen.cols = 12;
  gen.rows = 9;
  gen.useShadows = true;
  gen.allowedDistance = 0.5f;
  const TexturePtr picture = test::randomPicture(1021, 777, "p", 4, true);
  host.setMillisecond(77);
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  const std::vector<PuzzleElement> whole = gen.grid();
  const std::vector<std::string> names = treeNames(gen.puzzle->node());
  // The one-call puzzle is removed and a frame is run, so that puzzleRoots() can show that no root
  // appears while the next cut is still going on.
  gen.puzzle->node().destroy();
  host.step();

  // No time at all for cutting: one piece a frame, the first one within the call.
  gen.cutAcrossFrames = true;
  gen.cutFrameBudget = 0;
  host.setMillisecond(77);
  EXPECT_EQ(gen.CreatePuzzleFromImage(picture), nullptr);
  EXPECT_TRUE(gen.cutting());
  EXPECT_TRUE(puzzleRoots().empty());
  std::vector<float> seen{gen.cutProgress()};
  // The limit of 500 ends the loop if the cut never finishes; 12 × 9 = 108 pieces need far fewer
  // frames.
  while (!gen.puzzle && seen.size() < 500) {
    host.step();
    seen.push_back(gen.cutProgress());
  }
  ASSERT_TRUE(gen.puzzle);
  EXPECT_FALSE(gen.cutting());
  // One reading follows the call and one each frame, so 108 readings mean exactly one piece a
  // frame and the puzzle complete in the same frame as its last piece. The first reading is 1 /
  // 108.
  ASSERT_EQ(seen.size(), whole.size());
  EXPECT_FLOAT_EQ(seen.front(), 1.0f / static_cast<float>(whole.size()));
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << "frame " << i;
  EXPECT_EQ(seen.back(), 1.0f);

  ASSERT_EQ(puzzleRoots().size(), 1u);
  EXPECT_EQ(treeNames(gen.puzzle->node()), names);
  EXPECT_EQ(gen.puzzle->pieces.size(), whole.size());
  EXPECT_EQ(gen.puzzle->allowedDistance, 0.5f);
  ASSERT_EQ(gen.grid().size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    ASSERT_EQ(gen.grid()[i].texture->pixels32(), whole[i].texture->pixels32());
    EXPECT_EQ(gen.grid()[i].pivot.x, whole[i].pivot.x);
    EXPECT_EQ(gen.grid()[i].pivot.y, whole[i].pivot.y);
  }

  // A puzzle that fits in one frame's share is complete when the call returns.
  gen.cutFrameBudget = 60;
  gen.cols = 3;
  gen.rows = 2;
  ASSERT_NE(gen.CreatePuzzleFromImage(picture), nullptr);
  EXPECT_FALSE(gen.cutting());
  EXPECT_EQ(gen.cutProgress(), 1.0f);
}

TEST_F(Generator, ACutOverFramesEndsCleanlyWhenSuperseded) {
  // The call and five frames cut 6 of the 100 pieces, so the progress stands near 0.06 when the
  // second picture arrives.
  startCutOverFrames(10, 10, test::randomPicture(900, 900, "first", 1, true), 5);
  const float halfway = gen.cutProgress();
  EXPECT_GT(halfway, 0.0f);
  EXPECT_LT(halfway, 1.0f);

  // Another picture in the middle of the cut: the first one's pieces are never finished into a puzzle.
  gen.cutAcrossFrames = false;
  PuzzleController* second = gen.CreatePuzzleFromImage(test::randomPicture(500, 500, "second", 2, true));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(gen.cutting());
  // The first cut had 94 pieces to go at one a frame. 200 frames would have been enough to finish
  // it, so a single root afterwards shows that it was really dropped.
  host.step(200);
  ASSERT_EQ(puzzleRoots().size(), 1u);
  EXPECT_EQ(puzzleRoots()[0]->name(), "Puzzle_second_10x10");
  EXPECT_EQ(gen.puzzle.get(), second);
  EXPECT_EQ(host.engine().taskCount(), 0u);

  // A failing piece ends the cut with the one-call cut's warning and no puzzle.
  gen.cutAcrossFrames = true;
  host.log().clear();
  gen.cols = 35;
  gen.rows = 35;
  // Null comes back here whether the failure falls within the call or in a later frame, so the
  // checks after the three steps are what tell a failed cut from a pending one.
  EXPECT_EQ(gen.CreatePuzzleFromImage(test::randomPicture(10, 10, "tiny", 3, true)), nullptr);
  host.step(3);
  EXPECT_FALSE(gen.cutting());
  // The handle still pointed to the second puzzle before this call; a failed cut must not leave
  // the old puzzle there as if it were the new one.
  EXPECT_FALSE(gen.puzzle);
  EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, "SOMETHING WENT WRONG! \n"));
  EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, "piece_"));
  EXPECT_EQ(host.engine().taskCount(), 0u);
}

TEST_F(Generator, ASceneChangeDuringACutOverFramesStopsIt) {
  host.engine().registerScene("Elsewhere", [](Scene& s) { s.createNode("Nothing"); });
  startCutOverFrames(20, 20, test::randomPicture(1000, 1000, "p", 5, true), 3);
  // A weak pointer watches the texture without keeping it alive. Piece 0 is the one to watch
  // because it is cut within the call, so it exists however few frames have run.
  std::weak_ptr<TextureImage> piece = gen.grid()[0].texture;
  host.engine().loadScene("Elsewhere");
  host.step(3);  // the switch happens at the end of the frame; the cut's task goes with the old scene
  // From here on the checks go through the host alone, since gen and holder belonged to the scene
  // that has just been replaced.
  ASSERT_NE(host.scene().find("Nothing"), nullptr);
  EXPECT_EQ(host.engine().taskCount(), 0u);
  EXPECT_TRUE(piece.expired()) << "the half-cut pieces went with the scene";
  EXPECT_TRUE(puzzleRoots().empty());
}

TEST_F(Generator, PiecesKeepTheirPixelsAfterTheirPuzzleGoes) {
  // The pieces share one block of memory, which the next cut may reuse once every piece has let go.
  gen.cols = 6;
  gen.rows = 5;
  ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(700, 600, "p", 6, true)), nullptr);
  std::vector<std::pair<const Rgba8*, const Rgba8*>> spans;
  for (const PuzzleElement& e : gen.grid())
    spans.emplace_back(e.texture->data(), e.texture->data() + e.texture->pixelCount());
  // Once sorted by start address, it is enough that each span ends before the next one begins;
  // comparing neighbours then rules out an overlap between any two pieces.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first) << "pieces overlap";

  const TexturePtr kept = gen.grid()[7].texture;
  // A copy of the values, not a view, so it still holds the old pixels if the block were written
  // over.
  const std::vector<Rgba8> pixels = kept->pixels32();
  gen.puzzle->node().destroy();
  host.step();
  // Cuts of the same size would fit the old block exactly and overwrite it if it were given back
  // while `kept` lives. The first one replaces the old grid, so by the second `kept` alone holds
  // on to the old pieces.
  for (int again = 0; again < 2; ++again)
    ASSERT_NE(gen.CreatePuzzleFromImage(test::randomPicture(700, 600, "q", 7 + again, true)), nullptr);
  EXPECT_EQ(kept->pixels32(), pixels);
}

TEST_F(Generator, PiecesPutBackTogetherGiveThePicture) {
  // The pieces, laid over each other at the places their objects and pivots give them, cover every pixel
  // of the frame exactly once (knob plus hole = full alpha, soft edges included), with the picture's
  // colours, and nothing outside it. Whole ratios (1 and 2 picture pixels per element unit), uneven
  // ones, and pictures smaller than the grid's units.
  gen.subElement = test::shippedKnob();
  ASSERT_NE(gen.subElement, nullptr);
  struct Case {
    int w, h, cols, rows, base;
  };
  for (const Case& c :
       {Case{800, 600, 4, 3, 200}, Case{1600, 1200, 4, 3, 200}, Case{960, 960, 6, 6, 160}, Case{1000, 1000, 3, 3, 200},
        Case{1023, 767, 7, 5, 200}, Case{301, 250, 2, 2, 170}, Case{4096, 4096, 35, 35, 200}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.cols) + "x" +
                 std::to_string(c.rows) + " base " + std::to_string(c.base));
    gen.cols = c.cols;
    gen.rows = c.rows;
    gen.elementBaseSize = c.base;
    // Keeps the seed within a millisecond's 0..999 and gives the cases different knobs: 1023
    // becomes 23 and 4096 becomes 96.
    host.setMillisecond(c.w % 1000);
    auto picture = test::randomPicture(c.w, c.h, "p", 8, true);
    PuzzleController* p = gen.CreatePuzzleFromImage(picture);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(gen.elementBaseSize, c.base);

    // Sums are kept as int because two overlapping pieces can pass 255, which a byte would wrap or
    // hide.
    std::vector<int> alpha(static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h), 0);
    const float ppu = static_cast<float>(gen.pixelsPerUnit);
    // Errors are counted and checked once at the end; the largest picture has over 16 million
    // pixels, too many for an assertion each.
    int partial = 0, offGrid = 0, wrongColour = 0, outside = 0;
    for (std::size_t i = 0; i < p->node().childCount(); ++i) {
      const SceneNode& piece = *p->node().child(i);
      const Sprite& s = *piece.getComponent<SpriteRenderer>()->sprite;
      const TextureImage& t = *s.texture;
      // The sprite's lower-left corner in picture pixels (the frame's top-left at the world origin).
      const Vec3 pos = piece.position();
      // Position times pixels per unit is the cell's top-left corner, and the pivot times the
      // texture's size is how far that corner lies from the sprite's lower-left. A cell at 200
      // pixels with a left knob of 40 starts at 200 - 40 = 160. For y the picture's height is
      // added, because the frame's top is at world 0 and rows count from the bottom.
      const float leftF = pos.x * ppu - s.pivot.x * static_cast<float>(t.width());
      const float bottomF = static_cast<float>(c.h) + pos.y * ppu - s.pivot.y * static_cast<float>(t.height());
      const int left = static_cast<int>(std::lround(leftF)), bottom = static_cast<int>(std::lround(bottomF));
      if (std::fabs(leftF - static_cast<float>(left)) > 0.01f ||
          std::fabs(bottomF - static_cast<float>(bottom)) > 0.01f)
        ++offGrid;
      for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
          const Rgba8 px = t.data()[y * t.width() + x];
          const int X = left + x, Y = bottom + y;
          // Blocks may reach past the frame as long as nothing visible lies there, and such texels
          // have no picture pixel to compare with.
          if (X < 0 || Y < 0 || X >= c.w || Y >= c.h) {
            if (px.a != 0) ++outside;
            continue;
          }
          const Rgba8 src = picture->data()[static_cast<std::size_t>(Y) * static_cast<std::size_t>(c.w) + X];
          if (px.a > 0 && (px.r != src.r || px.g != src.g || px.b != src.b)) ++wrongColour;
          if (px.a > 0 && px.a < 255) ++partial;
          // On a soft seam the knob and the hole each add their share, for example 77 + 178 = 255.
          // Less than 255 leaves a gap and more means a double cover.
          alpha[static_cast<std::size_t>(Y) * static_cast<std::size_t>(c.w) + X] += px.a;
        }
    }
    EXPECT_EQ(offGrid, 0) << "pieces whose texels fall between picture pixels";
    EXPECT_EQ(outside, 0) << "covered texels outside the frame";
    EXPECT_EQ(wrongColour, 0) << "covered texels with another colour than the picture's";
    int uncovered = 0, twice = 0, shown = 0;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
      if (alpha[i] == 255) continue;
      (alpha[i] < 255 ? uncovered : twice)++;
      // Names the first five bad pixels at most, while the counters above still take in all of
      // them.
      if (++shown <= 5)
        ADD_FAILURE() << "pixel " << i % static_cast<std::size_t>(c.w) << "," << i / static_cast<std::size_t>(c.w)
                      << " covered " << alpha[i] << " of 255";
    }
    EXPECT_EQ(uncovered, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_GT(partial, 0);  // the seams did have soft edges to add up
  }
}

TEST_F(Generator, MissingKnobShapeMakesNothing) {
  gen.subElement = nullptr;
  const std::size_t roots = host.scene().rootCount();
  EXPECT_EQ(gen.CreatePuzzleFromImage(test::randomPicture(400, 400, "p", 9, true)), nullptr);
  EXPECT_EQ(host.scene().rootCount(), roots);
  EXPECT_FALSE(gen.puzzle);
  // Logged as an error that names the field, unlike the failures in the next test, which arrive as
  // warnings.
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "subElement"));
}

TEST_F(Generator, FailuresAreCaughtAndLogged) {
  struct Case {
    const char* what;
    int size;
    float scale;
    const char* extraWarning;
  };
  for (const Case& c :
       {Case{"picture too small for the grid", 10, 1.0f, nullptr},
        Case{"scaled below one pixel", 400, 0.0f, "Scale is impossible! Target size should be at least 1x1"}}) {
    SCOPED_TRACE(c.what);
    // Both cases expect the same warning text, so one left over from the first would let the
    // second pass without logging anything.
    host.log().clear();
    gen.cols = 35;
    gen.rows = 35;
    // A scale of 0 asks for a 0 × 0 picture, so that case fails while scaling; the other keeps its
    // 10 pixels and fails because 35 cells don't fit in them.
    gen.imageScale = c.scale;
    EXPECT_EQ(gen.CreatePuzzleFromImage(test::randomPicture(c.size, c.size, "p", 10, true)), nullptr);
    EXPECT_FALSE(gen.puzzle);
    EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, "SOMETHING WENT WRONG! \n"));
    if (c.extraWarning) {
      EXPECT_TRUE(host.log().contains(LogLevel::Warning, c.extraWarning));
    }
    // Nodes made before the failure must not stay behind as a half-built puzzle.
    EXPECT_TRUE(puzzleRoots().empty());
  }
}

}  // namespace
}  // namespace tess
