// The puzzle chooser: hands copies of template puzzles and backgrounds to the game controller.
#include "LevelFixture.h"

#include "gameplay/ChoosePuzzleFromList.h"

namespace tess::test {
namespace {

// Walks the whole scene instead of looking a name up, because a lookup could not tell one copy
// from two. Switched-off nodes are counted as well: the test that chooses twice expects 2 while
// its first copy is off.
int countNamed(Scene& scene, std::string_view name) {
  int n = 0;
  scene.forEachNode([&](SceneNode& node) { n += node.name() == name ? 1 : 0; });
  return n;
}

SpriteRenderer& makeBackground(Scene& s, std::string name) {
  SceneNode& bg = s.createNode(std::move(name));
  bg.setActive(false);
  auto& r = bg.addComponent<SpriteRenderer>();
  r.sprite = Sprite::create(TextureImage::create(100, 100), {0, 1}, 100);
  return r;
}

// The constructor registers a builder for the "Choice" scene, and each load runs it. It reads the
// two fields below at that moment, so a test sets them before loadChoice(); afterwards it has to
// change the chooser itself.
class ChooserTest : public LevelTest {
 protected:
  std::int32_t active = 0;
  bool sameObject = false;  ///< the chooser sits on the controller's object and is given no controller

  ChooserTest() {
    host.engine().registerScene("Choice", [this](Scene& s) {
      SceneNode& camNode = s.createNode("Main Camera");
      camNode.setPosition({0, 0, -10});
      camNode.addComponent<Camera>().isMainCamera = true;

      // Templates, kept switched off in the scene.
      PuzzleController& a = makeGridPuzzle(s, 2, 2, 1.0f, "PuzzleA");
      a.node().setActive(false);
      PuzzleController& b = makeGridPuzzle(s, 3, 3, 1.0f, "PuzzleB");
      // The turn gives the copy something to lose: its test expects the identity rotation although
      // this template stands at 20 degrees.
      b.node().setLocalRotation(Quat::euler(0, 0, 20));
      b.node().setActive(false);
      SpriteRenderer& bgA = makeBackground(s, "BgA");

      // Two pieces here against four and nine in the templates, so the piece count as well as the
      // name shows which puzzle is being played.
      PuzzleController& initial = makeGridPuzzle(s, 2, 1, 1.0f, "InitialPuzzle");
      SceneNode& gameNode = s.createNode("Game");
      auto& game = gameNode.addComponent<GameController>();
      game.puzzle = &initial;
      game.setEnabled(false);  // the chooser starts it

      auto& chooser = (sameObject ? gameNode : s.createNode("Chooser")).addComponent<ChoosePuzzleFromList>();
      if (!sameObject) chooser.gameController = &game;
      chooser.activePuzzle = active;
      chooser.puzzlePosition = {5, 5, 0};
      // Valid indexes are 0 and 1. The second entry has no background, which is the case where the
      // chooser must carry over the one already in use.
      chooser.puzzles = {{&a, &bgA}, {&b, nullptr}};
    });
  }

  void loadChoice() { ASSERT_TRUE(host.engine().loadSceneNow("Choice")); }
  ChoosePuzzleFromList& chooser() { return *host.scene().findComponent<ChoosePuzzleFromList>(); }
};

TEST_F(ChooserTest, TheChosenTemplateIsCopiedAndStartedAndTheChooserSwitchesOff) {
  active = 0;
  loadChoice();
  GameController& g = game();
  ASSERT_TRUE(g.puzzle);
  SceneNode& copy = g.puzzle->node();
  EXPECT_EQ(copy.name(), "PuzzleA_copy");
  EXPECT_EQ(copy.position(), Vec3(5, 5, 0));
  EXPECT_TRUE(copy.activeSelf());
  EXPECT_TRUE(g.enabled());
  EXPECT_TRUE(g.puzzle->IsPrepared());
  EXPECT_EQ(g.puzzle->movedPieces.size(), 4u);
  // The save key comes from the name of the copy's node, not the template's, so progress is looked
  // up under "PuzzleA_copy".
  EXPECT_TRUE(host.log().contains(LogLevel::Message, "No saved data found for: PuzzleA_copy_hints"));

  // The templates stay as they were: switched off and never started.
  EXPECT_FALSE(node("PuzzleA").activeSelf());
  EXPECT_FALSE(node("PuzzleA").getComponent<PuzzleController>()->IsPrepared());
  EXPECT_FALSE(node("InitialPuzzle").activeSelf());

  ASSERT_TRUE(g.background);
  EXPECT_EQ(g.background->node().name(), "BgA_copy");
  EXPECT_EQ(g.background->node().parent(), &copy);
  EXPECT_FALSE(node("BgA").activeSelf());

  EXPECT_FALSE(chooser().enabled());
  EXPECT_EQ(chooser().activePuzzle, 0);
}

TEST_F(ChooserTest, TheCopyStandsUnturnedWhereverTheTemplateIsTurned) {
  active = 1;
  loadChoice();
  EXPECT_EQ(game().puzzle->node().name(), "PuzzleB_copy");
  EXPECT_EQ(game().puzzle->node().rotation(), Quat::identity());
  EXPECT_EQ(game().puzzle->movedPieces.size(), 9u);
}

TEST_F(ChooserTest, AnIndexOutsideTheListStartsTheControllerWithWhatItHas) {
  // The list has two entries, so 2 is the first index past its end and -1 lies before its start.
  for (const std::int32_t index : {2, -1}) {
    active = index;
    // Without clearing, the warning logged for index 2 would also satisfy the check for -1.
    host.log().clear();
    loadChoice();
    EXPECT_TRUE(
        host.log().contains(LogLevel::Warning, "Saved puzzle number is out of Puzzles list in ChoosePuzzle component"))
        << index;
    EXPECT_EQ(countNamed(host.scene(), "PuzzleA_copy") + countNamed(host.scene(), "PuzzleB_copy"), 0) << index;
    EXPECT_TRUE(game().enabled()) << index;
    EXPECT_EQ(game().puzzle->node().name(), "InitialPuzzle") << index;
    EXPECT_TRUE(game().puzzle->IsPrepared()) << index;
    EXPECT_FALSE(chooser().enabled()) << index;
  }
}

TEST_F(ChooserTest, AnEntryWithoutBackgroundTakesOverThePreviousOne) {
  active = 0;
  loadChoice();
  Renderer* bg = game().background.get();
  SceneNode* first = &game().puzzle->node();

  chooser().activePuzzle = 1;
  // Enabling is what makes the chooser run. No frame is stepped before the checks, so the new copy
  // must be made and started inside this call.
  chooser().setEnabled(true);
  EXPECT_EQ(game().puzzle->node().name(), "PuzzleB_copy");
  EXPECT_FALSE(first->activeSelf()) << "the previous copy stays in the scene, switched off";
  EXPECT_EQ(game().background.get(), bg);
  // The first copy is now off and would hide anything still under it, so being active here means
  // the background has moved to the new copy.
  EXPECT_TRUE(bg->node().activeInHierarchy());
  EXPECT_EQ(bg->node().parent(), &game().puzzle->node());
  EXPECT_FALSE(chooser().enabled());
}

TEST_F(ChooserTest, EnablingAgainWithTheSameEntryMakesASecondCopy) {
  active = 0;
  loadChoice();
  SceneNode* first = &game().puzzle->node();
  chooser().setEnabled(true);
  EXPECT_EQ(countNamed(host.scene(), "PuzzleA_copy"), 2);
  EXPECT_NE(&game().puzzle->node(), first);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_TRUE(game().puzzle->node().activeSelf());
}

TEST_F(ChooserTest, WithoutAControllerItWarnsAndUsesTheOneOnItsObject) {
  // Must be set before loading: the builder then puts the chooser on the "Game" node and leaves
  // its gameController unassigned.
  sameObject = true;
  loadChoice();
  EXPECT_TRUE(host.log().contains(LogLevel::Warning, "There's no GameController assigned to ChoosePuzzle component"));
  EXPECT_EQ(game().puzzle->node().name(), "PuzzleA_copy");
  EXPECT_TRUE(game().enabled());
}

}  // namespace
}  // namespace tess::test
