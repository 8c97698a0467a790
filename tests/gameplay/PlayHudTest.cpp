// The buttons and counters over a puzzle in play: hints, the pieces left, the preview, the fit and the
// edge filter.
#include "LevelFixture.h"

#include "gameplay/PlayHud.h"
#include "platform/UIButton.h"

#include <algorithm>

namespace tess::test {
namespace {

class PlayHudTest : public LevelTest {
 protected:
  PlayHudTest() {
    setup.cols = 4;
    setup.rows = 3;
    setup.background = true;
    setup.tweak = [this](Scene& s, GameController& g, PuzzleController&) {
      g.hintLimit = hints;
      SceneNode& hudNode = s.createNode("Hud");
      PlayHud& h = hudNode.addComponent<PlayHud>();
      h.hintButton = &s.createNode("HintButton", &hudNode).addComponent<UIButton>();
      h.hintLabel = &s.createNode("HintLabel", &hudNode).addComponent<UIText>();
      h.piecesLeftLabel = &s.createNode("PiecesLeft", &hudNode).addComponent<UIText>();
      h.previewPanel = &s.createNode("Preview", &hudNode);
      h.previewImage = &s.createNode("PreviewImage", h.previewPanel.get()).addComponent<UIImage>();
      h.edgeFilterLabel = &s.createNode("EdgeLabel", &hudNode).addComponent<UIText>();
    };
  }
  PlayHud& hud() { return *host.scene().findComponent<PlayHud>(); }
  bool shown(int id) { return puzzle().pieces[static_cast<std::size_t>(id)].transform->activeSelf(); }

  int hints = 2;
};

TEST_F(PlayHudTest, TheHintButtonShowsWhatIsLeftAndIsOffWithoutHints) {
  startLevel();
  host.step();
  EXPECT_EQ(hud().hintLabel->text, "Hint (2)");
  EXPECT_TRUE(hud().hintButton->interactable);
  EXPECT_EQ(hud().piecesLeftLabel->text, "12 pieces left");
  hud().UseHint();
  host.step();
  EXPECT_EQ(hud().hintLabel->text, "Hint (1)");
  EXPECT_EQ(hud().piecesLeftLabel->text, "11 pieces left");
  hud().UseHint();
  host.step();
  EXPECT_EQ(hud().hintLabel->text, "No hints");
  EXPECT_FALSE(hud().hintButton->interactable);
}

TEST(PiecesLeftText, OnePieceAndManyAndNone) {
  EXPECT_EQ(PlayHud::PiecesLeftText(1), "1 piece left");
  EXPECT_EQ(PlayHud::PiecesLeftText(12), "12 pieces left");
  EXPECT_EQ(PlayHud::PiecesLeftText(0), "");
}

TEST_F(PlayHudTest, TheBorderPiecesAreTheOnesWhoseHomeTouchesTheFrame) {
  startLevel();
  // A 4 × 3 grid: only the two middle pieces of the middle row are inside.
  std::vector<std::int32_t> want{0, 1, 2, 3, 4, 7, 8, 9, 10, 11};
  EXPECT_EQ(PlayHud::EdgePieces(puzzle()), want);
  // Where the pieces lie now does not matter, nor does a turned puzzle.
  puzzle().node().setLocalRotation(Quat::euler(0, 0, 30));
  EXPECT_EQ(PlayHud::EdgePieces(puzzle()), want);
}

TEST_F(PlayHudTest, TheEdgeFilterHidesOnlyLooseInnerPiecesAndKeepsTheSavedRecordsAsTheyAre) {
  startLevel();
  hud().ToggleEdgeFilter();
  EXPECT_TRUE(hud().IsEdgeFilterOn());
  EXPECT_EQ(hud().edgeFilterLabel->text, "All pieces");
  for (int id = 0; id < 12; ++id) EXPECT_EQ(shown(id), id != 5 && id != 6) << id;
  // A hidden piece cannot be picked up where it lies.
  EXPECT_NE(puzzle().GetPointedPieceId(pieceCentre(5), true), 5);

  // Saved with the filter on, the records read as without it.
  game().Save();
  const std::string placed = prefs().getString("TestPuzzle"), positions = prefs().getString("TestPuzzle_Positions");
  hud().ToggleEdgeFilter();
  EXPECT_EQ(hud().edgeFilterLabel->text, "Edges");
  for (int id = 0; id < 12; ++id) EXPECT_TRUE(shown(id)) << id;
  game().Save();
  EXPECT_EQ(prefs().getString("TestPuzzle"), placed);
  EXPECT_EQ(prefs().getString("TestPuzzle_Positions"), positions);

  // A hint may send a hidden piece home: placed, it shows.
  hud().SetEdgeFilter(true);
  puzzle().ReturnPiece(5, 0);
  host.step();
  EXPECT_TRUE(shown(5));
  EXPECT_FALSE(shown(6));

  // Left with the filter on, the level comes back with every piece in sight.
  ASSERT_TRUE(host.engine().loadSceneNow("Menu"));
  loadLevel();
  for (int id = 0; id < 12; ++id) EXPECT_TRUE(shown(id)) << id;
}

TEST_F(PlayHudTest, TheFinishWithTheFilterOnLeavesTheFinishedPictureAlone) {
  startLevel();
  hud().SetEdgeFilter(true);
  host.step();
  puzzle().ReturnAll(0);
  host.step(3);
  ASSERT_TRUE(game().IsGameFinished());
  for (int id = 0; id < 12; ++id) EXPECT_FALSE(shown(id)) << id << ": the background shows the picture";
  hud().SetEdgeFilter(false);
  for (int id = 0; id < 12; ++id) EXPECT_FALSE(shown(id)) << id;
}

TEST_F(PlayHudTest, ThePreviewHoldsUpTheFinishedPicture) {
  startLevel();
  EXPECT_FALSE(hud().previewPanel->activeSelf());
  hud().TogglePreview();
  EXPECT_TRUE(hud().previewPanel->activeSelf());
  auto* picture = dynamic_cast<SpriteRenderer*>(game().background.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(hud().previewImage->sprite, picture->sprite);
  EXPECT_TRUE(hud().previewImage->preserveAspect);
  hud().TogglePreview();
  EXPECT_FALSE(hud().previewPanel->activeSelf());
}

TEST_F(PlayHudTest, FitToScreenBringsBackTheWholeTableAfterAZoom) {
  setup.cameraController = true;
  startLevel();
  // At start the view takes the pieces where their scatter glides end; a press of the button later takes
  // them where they lie, which here is the same.
  const float fitted = camera().orthographicSize;
  const Vec3 where = camera().node().position();
  camera().orthographicSize = fitted * 0.5f;
  camera().node().setPosition(where + Vec3{3, 1, 0});
  hud().FitToScreen();
  EXPECT_NEAR(camera().orthographicSize, fitted, 1e-4f);
  EXPECT_NEAR(distance(camera().node().position(), where), 0, 1e-4f);
}

}  // namespace
}  // namespace tess::test
