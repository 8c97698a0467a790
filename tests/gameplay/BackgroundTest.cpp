// The finished picture behind the pieces: fitted once to the puzzle's frame, faint while unsolved.
#include "LevelFixture.h"

namespace tess::test {
namespace {

// The background's top-left and bottom-right corners in the puzzle root's own space.
struct Corners {
  Vec3 topLeft, bottomRight;
};
// Takes the sprite's local corners to world space and from there into the root's space, so the
// puzzle's own turn cancels out and turned and straight cases share the same expected numbers.
// With y pointing up, the top-left corner is (lo.x, hi.y). The renderer must have a sprite.
Corners cornersInPuzzle(SpriteRenderer& bg, SceneNode& root) {
  const Vec3 lo = bg.sprite->localMin(), hi = bg.sprite->localMax();
  return {root.inverseTransformPoint(bg.node().transformPoint({lo.x, hi.y, 0})),
          root.inverseTransformPoint(bg.node().transformPoint({hi.x, lo.y, 0}))};
}

// The cast is unchecked: the level's background must be set and must really be a SpriteRenderer.
SpriteRenderer& backgroundOf(GameController& g) { return static_cast<SpriteRenderer&>(*g.background); }

// Pivot and turn are varied together because each shifts where the picture's corners fall; an
// offset worked out for one pivot, or in world axes, would fail one of the four cases.
TEST_F(LevelTest, TheBackgroundIsFittedToThePuzzlesFrameWhateverItsPivotAndTurn) {
  struct Case {
    const char* name;
    Vec2 pivot;
    float turn;
  };
  for (const Case c :
       {Case{"top-left pivot", {0, 1}, 0}, Case{"centred pivot", {0.5f, 0.5f}, 0},
        Case{"top-left pivot, turned puzzle", {0, 1}, 30}, Case{"centred pivot, turned puzzle", {0.5f, 0.5f}, 30}}) {
    freshStart();
    setup.background = true;
    setup.backgroundPivot = c.pivot;
    setup.puzzleTurn = c.turn;
    loadLevel();
    SpriteRenderer& bg = backgroundOf(game());
    SceneNode& root = puzzle().node();

    EXPECT_EQ(bg.node().parent(), &root) << c.name;
    EXPECT_TRUE(bg.node().activeInHierarchy()) << c.name;
    // A 2 × 1 picture stretched over the 3 × 3 frame that runs from (0, 0) to (3, −3) in the root's space.
    const Corners k = cornersInPuzzle(bg, root);
    EXPECT_NEAR(k.topLeft.x, 0, 1e-4f) << c.name;
    EXPECT_NEAR(k.topLeft.y, 0, 1e-4f) << c.name;
    EXPECT_NEAR(k.bottomRight.x, 3, 1e-4f) << c.name;
    EXPECT_NEAR(k.bottomRight.y, -3, 1e-4f) << c.name;
    EXPECT_NEAR(bg.node().localPosition().z, 0.2f, 1e-5f) << c.name << ": just behind the pieces";
    // The two axes are stretched separately: 3 / 2 = 1.5 across and 3 / 1 = 3 down, so the
    // picture's proportions are not kept.
    EXPECT_EQ(bg.node().localScale(), Vec3(1.5f, 3, 1)) << c.name;
    EXPECT_NEAR(root.rotation().eulerAngles().z, c.turn, 1e-3f) << c.name << ": the puzzle keeps its turn";
    EXPECT_FLOAT_EQ(bg.material().color.a, 0.1f) << c.name;
  }
}

TEST_F(LevelTest, ABackgroundAlreadyOnThePuzzleIsNotFittedAgain) {
  setup.background = true;
  loadLevel();
  SpriteRenderer& bg = backgroundOf(game());
  // A scale that fitting would not produce serves as a marker: if the picture were fitted again, 5
  // would be overwritten. Hiding the node as well shows that PrepareBackground still switches it
  // on.
  bg.node().setLocalScale({5, 5, 1});
  bg.node().setActive(false);
  game().PrepareBackground(&bg);
  EXPECT_EQ(bg.node().localScale(), Vec3(5, 5, 1));
  EXPECT_TRUE(bg.node().activeSelf());
}

TEST_F(LevelTest, BackgroundsThatAreNotFittedAreStillAttachedAndFaint) {
  struct Case {
    const char* name;
    bool adjust, sprite;
  };
  for (const Case c : {Case{"fitting off", false, true}, Case{"no sprite", true, false}}) {
    freshStart();
    setup.background = true;
    // The change is handed over before loadLevel, because the fitting has already happened by the
    // time that call returns.
    setup.tweak = [c](Scene&, GameController& g, PuzzleController&) {
      g.adjustBackground = c.adjust;
      if (!c.sprite) backgroundOf(g).sprite = nullptr;
    };
    loadLevel();
    SpriteRenderer& bg = backgroundOf(game());
    EXPECT_EQ(bg.node().parent(), &puzzle().node()) << c.name;
    // Attaching to the puzzle must preserve the world position and leave the scale alone when no
    // fitting follows.
    EXPECT_EQ(bg.node().position(), Vec3(-20, 20, 0)) << c.name << ": left where the scene put it";
    EXPECT_EQ(bg.node().localScale(), Vec3(1, 1, 1)) << c.name;
    EXPECT_FLOAT_EQ(bg.material().color.a, 0.1f) << c.name;
  }
}

TEST_F(LevelTest, ATransparencyOfOneKeepsThePicturesOwnAlpha) {
  setup.background = true;
  setup.tweak = [](Scene&, GameController& g, PuzzleController&) {
    g.backgroundTransparency = 1;
    // Four different channel values make any change to the colour visible. The alpha of 0.6 shows
    // that a transparency of 1 does not make the picture opaque.
    g.background->material().color = {1, 0.5f, 0.25f, 0.6f};
  };
  loadLevel();
  const Rgba c = game().background->material().color;
  EXPECT_EQ(c, (Rgba{1, 0.5f, 0.25f, 0.6f}));
}

TEST_F(LevelTest, SwitchPuzzleStartsAnotherPuzzleWithItsBackgroundButLoadsNothing) {
  setup.background = true;
  setup.tweak = [](Scene& s, GameController&, PuzzleController&) {
    PuzzleController& other = makeGridPuzzle(s, 2, 2, 1.0f, "OtherPuzzle");
    // Both the second puzzle and its picture start hidden, so their being active later is the work
    // of SwitchPuzzle.
    other.node().setActive(false);
    SceneNode& bg = s.createNode("OtherBackground");
    bg.setActive(false);
    // 100 pixels at 100 pixels per unit make a 1 × 1 picture, which has to be stretched to cover
    // the 2 × 2 puzzle.
    bg.addComponent<SpriteRenderer>().sprite = Sprite::create(TextureImage::create(100, 100), {0, 1}, 100);
  };
  startLevel();
  // Taken before the switch, since game().background refers to the new picture afterwards.
  SpriteRenderer& oldBg = backgroundOf(game());
  auto* other = node("OtherPuzzle").getComponent<PuzzleController>();
  auto* otherBg = node("OtherBackground").getComponent<SpriteRenderer>();
  // Starting the level may leave entries of its own; clearing them makes the empty checks at the
  // end speak for the switch alone.
  host.log().clear();
  host.audio().clear();

  game().SwitchPuzzle(other, otherBg);
  EXPECT_EQ(game().puzzle.get(), other);
  EXPECT_FALSE(node("TestPuzzle").activeSelf());
  EXPECT_TRUE(other->node().activeSelf());
  // All four pieces of the 2 × 2 grid are listed as moved, so the puzzle was started and not
  // merely shown.
  EXPECT_EQ(other->movedPieces.size(), 4u);
  EXPECT_EQ(game().background.get(), otherBg);
  EXPECT_FALSE(oldBg.node().activeSelf());
  EXPECT_EQ(otherBg->node().parent(), &other->node());
  const Corners k = cornersInPuzzle(*otherBg, other->node());
  EXPECT_NEAR(k.bottomRight.x, 2, 1e-4f);
  EXPECT_NEAR(k.bottomRight.y, -2, 1e-4f);
  EXPECT_TRUE(host.log().entries().empty()) << "no progress is loaded";
  EXPECT_TRUE(host.audio().events().empty()) << "no music is started";
}

}  // namespace
}  // namespace tess::test
