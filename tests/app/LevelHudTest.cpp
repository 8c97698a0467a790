// The buttons and counters over a level's puzzle, on a phone (portrait and landscape) and on a desktop:
// they and the level's panels fit the screen, the hints, the clock and the pieces left work, and the win
// panel leaves the finished picture in view.

#include "GameKit.h"
#include "gameplay/TableContrast.h"
#include "platform/TableColour.h"

#include <algorithm>
#include <string>

namespace tess::test {
namespace {

class LevelOn : public GameKit, public ::testing::WithParamInterface<Size> {
 protected:
  bool open(const std::string& level) {
    const Size size = GetParam();
    host.setScreenSize(size.width, size.height);
    engine().clock().setMillisecond(417);  // the scatter is seeded from the clock
    GameController::ResetSharedPointerPosition();
    if (!opened || !engine().loadSceneNow(level)) return false;
    host.step();
    return puzzle() != nullptr;
  }
  std::string textOf(const std::string& name) {
    SceneNode* n = scene().find(name);
    auto* t = n ? n->getComponent<UIText>() : nullptr;
    return t ? t->text : "(none)";
  }
};

INSTANTIATE_TEST_SUITE_P(Screens, LevelOn, ::testing::Values(Size{360, 640}, Size{640, 360}, Size{1280, 720}),
                         [](const auto& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_P(LevelOn, TheButtonsOverThePuzzleAndThePanelsFitTheScreenAndLargerLevelsGiveMoreHints) {
  ASSERT_TRUE(open("scenes/levels/Level001")) << errors();
  const std::int32_t fewest = game()->GetRemainingHints();
  EXPECT_GE(fewest, 1);
  expectPanelsFit({"HUD", "Pause Panel", "Win Panel", "Preview Panel", "Tutorial"}, GetParam());
  ASSERT_TRUE(open("scenes/levels/Level120")) << errors();
  EXPECT_GT(game()->GetRemainingHints(), fewest) << "a 12 x 9 level gives more hints than a 3 x 2 one";
  expectPanelsFit({"HUD", "Pause Panel", "Win Panel", "Preview Panel"}, GetParam());
}

TEST_P(LevelOn, HintsTheClockAndThePiecesLeftShowAndTheWinPanelLeavesThePictureInView) {
  ASSERT_TRUE(open("scenes/levels/Level002")) << errors();
  PuzzleController& p = *puzzle();
  host.step(70);
  EXPECT_EQ(textOf("Timer Label"), "0:01");
  EXPECT_EQ(textOf("Hint Button Label"), "Hint (1)");
  EXPECT_EQ(textOf("Pieces Left Label"), std::to_string(p.movedPieces.size()) + " pieces left");

  const std::size_t before = p.movedPieces.size();
  tap("Hint Button");
  host.step(60);  // the glide home
  EXPECT_EQ(p.movedPieces.size(), before - 1) << "a hint sends one piece home";
  EXPECT_EQ(textOf("Hint Button Label"), "No hints");
  EXPECT_FALSE(scene().find("Hint Button")->getComponent<UIButton>()->interactable);

  ASSERT_TRUE(solve());
  host.step(3);
  ASSERT_TRUE(game()->IsGameFinished());
  ASSERT_TRUE(shown("Win Panel Box"));
  EXPECT_NE(textOf("Win Time"), "");
  expectPictureInView(GetParam(), {"Win Panel Box", "Pause Button", "Hint Button", "Level Title"});
}

/// How much of the smaller of two boxes the other covers, 0..1, on the table (x and y).
float sharedFraction(const Box3& a, const Box3& b) {
  const float w = std::min(a.max().x, b.max().x) - std::max(a.min().x, b.min().x);
  const float h = std::min(a.max().y, b.max().y) - std::max(a.min().y, b.min().y);
  if (w <= 0 || h <= 0) return 0;
  const float smaller = std::min(a.size().x * a.size().y, b.size().x * b.size().y);
  return smaller > 0 ? w * h / smaller : 0;
}

// The pieces of a small level lie side by side in the scatter areas, each one free to pick up, and so
// they do again when the finished level is opened once more.
TEST_P(LevelOn, TheScatteredPiecesOfASmallLevelLieApartAlsoWhenTheFinishedLevelIsOpenedAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "fresh" : "opened again after the win");
    ASSERT_TRUE(open("scenes/levels/Level003")) << errors();
    host.step(60);  // the scatter glides end
    PuzzleController& p = *puzzle();
    ASSERT_EQ(p.movedPieces.size(), p.pieces.size());
    for (std::size_t i = 0; i < p.pieces.size(); ++i) {
      const PuzzlePiece& a = p.pieces[i];
      EXPECT_EQ(a.transform->parent(), &p.node()) << a.transform->name() << " is loose, in no group";
      EXPECT_GT(distance(a.transform->localPosition(), a.startPosition), 0.5f) << a.transform->name() << " left home";
      for (std::size_t j = i + 1; j < p.pieces.size(); ++j)
        EXPECT_LT(sharedFraction(a.worldBounds(), p.pieces[j].worldBounds()), 0.3f)  // knobs may reach over
            << a.transform->name() << " lies on " << p.pieces[j].transform->name();
    }
    if (round == 0) {
      ASSERT_TRUE(solve());
      host.step(3);
      ASSERT_TRUE(game()->IsGameFinished());
      tap("Win Levels Button");
      host.step(2);
    }
  }
}

// Level 3's picture is mostly near black: its pieces would vanish on the dark table, so they lie on a
// lighter one where they stand out; a level of a bright picture keeps its table, and so does a table the
// player chose.
class LevelTable : public GameKit {};

TEST_F(LevelTable, PiecesOfADarkPictureLieOnALighterTableUnlessThePlayerChoseOne) {
  engine().prefs().setInt("TutorialSeen", 1);
  const Rgba sceneTable{0.16f, 0.19f, 0.24f, 1};
  auto tableOf = [&](const char* level) {
    EXPECT_TRUE(engine().loadSceneNow(level)) << errors();
    host.step(2);
    return scene().mainCamera()->backgroundColor;
  };
  const Rgba dark = tableOf("scenes/levels/Level003");
  ASSERT_NE(puzzle(), nullptr);
  EXPECT_GE(TableContrast::ShareHardToSee(*puzzle(), sceneTable), TableContrast::kLightenShare)
      << "on the scene's table most pieces melt in";
  EXPECT_GT(TableContrast::Luminance(dark), TableContrast::Luminance(sceneTable) + 0.15f);
  EXPECT_LT(TableContrast::ShareHardToSee(*puzzle(), dark), 0.15f) << "on the lighter one they stand out";

  const Rgba bright = tableOf("scenes/levels/Level001");
  EXPECT_TRUE(bright == sceneTable) << "a bright picture keeps the scene's table";

  TableColour::next(engine().prefs());  // the player chose a table in the menu
  const Rgba chosen = tableOf("scenes/levels/Level003");
  EXPECT_TRUE(chosen == TableColour::colourOf(*TableColour::chosen(engine().prefs())));
}

}  // namespace
}  // namespace tess::test
