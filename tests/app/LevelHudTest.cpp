// The buttons and counters over a level's puzzle, on a phone (portrait and landscape) and on a desktop:
// they and the level's panels fit the screen, the hints, the clock and the pieces left work, and the win
// panel leaves the finished picture in view.

#include "GameKit.h"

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

}  // namespace
}  // namespace tess::test
