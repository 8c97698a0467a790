// The buttons over a puzzle on a landscape phone keep to one short row along the top; in either shape of
// the screen, and after it turns, no piece is scattered or fitted under a shown button; the preview and the
// pause panel fit a landscape screen without covering the buttons.

#include "GameKit.h"

#include "app/GameData.h"
#include "app/PicturePicker.h"

#include <ostream>
#include <string>
#include <vector>

namespace tess::test {
namespace {

struct Case {
  const char* scene;
  Size size;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.scene << " on " << c.size.width << " x " << c.size.height; }

class LandscapeHud : public GameKit, public ::testing::WithParamInterface<Case> {
 protected:
  /// The case's puzzle on its screen, scattered and still.
  bool open() {
    const Case c = GetParam();
    host.setScreenSize(c.size.width, c.size.height);
    engine().clock().setMillisecond(417);  // the scatter is seeded from the clock
    GameController::ResetSharedPointerPosition();
    if (!opened || !engine().loadSceneNow(c.scene)) return false;
    host.step();
    if (scene().findComponent<app::PicturePicker>()) tap("Generate Button");
    if (shown("Tutorial")) tap("Dialog Skip Button");
    host.step(90);  // the scatter glides end
    return puzzle() != nullptr && !puzzle()->movedPieces.empty();
  }
  /// The shown buttons over the puzzle, by name, with their rectangles on the screen.
  std::vector<std::pair<std::string, RectF>> hudButtons() {
    std::vector<std::pair<std::string, RectF>> out;
    forEachInTree(*scene().find("HUD"), [&](SceneNode& n) {
      if (n.activeInHierarchy() && n.getComponent<UIButton>())
        out.emplace_back(n.name(), n.getComponent<UIRect>()->screenRect());
    });
    return out;
  }
  RectF onScreen(const Box3& b) {
    Camera* cam = scene().mainCamera();
    const Vec3 lo = cam->worldToScreenPoint(b.min()), hi = cam->worldToScreenPoint(b.max());
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  /// Every loose piece lies on the screen and under none of the shown buttons.
  void expectNoPieceUnderAButton(const Size& s) {
    const PuzzleController& p = *puzzle();
    const auto buttons = hudButtons();
    ASSERT_FALSE(buttons.empty());
    for (const std::int32_t id : p.movedPieces) {
      const RectF piece = onScreen(p.pieces[static_cast<std::size_t>(id)].worldBounds());
      EXPECT_TRUE(inside(piece, s)) << "piece " << id << " at " << describe(piece);
      for (const auto& [name, r] : buttons)
        EXPECT_FALSE(overlap(piece, r)) << "piece " << id << " " << describe(piece) << " lies under " << name;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(
    Scenes, LandscapeHud,
    ::testing::Values(Case{"scenes/levels/Level001", {640, 360}}, Case{"scenes/levels/Level120", {640, 360}},
                      Case{"scenes/levels/Level120", {844, 390}}, Case{app::GameData::kMakeYourOwnScene, {640, 360}},
                      Case{app::GameData::kMakeYourOwnScene, {844, 390}}, Case{"scenes/Daily", {640, 360}}),
    [](const auto& p) {
      std::string name = p.param.scene;
      name = name.substr(name.rfind('/') + 1);
      return name + "_" + std::to_string(p.param.size.width) + "x" + std::to_string(p.param.size.height);
    });

TEST_P(LandscapeHud, TheButtonsKeepToAThinBandAndNoPieceLiesUnderOneInEitherShape) {
  ASSERT_TRUE(open()) << errors();
  const Size wide = GetParam().size, tall{wide.height, wide.width};
  forEachInTree(*scene().find("HUD"), [&](SceneNode& n) {
    auto* rect = n.getComponent<UIRect>();
    if (!rect || !n.activeInHierarchy() || &n == scene().find("HUD")) return;
    const RectF r = rect->screenRect();
    EXPECT_GE(r.y, 0.85f * static_cast<float>(wide.height)) << n.name() << " at " << describe(r) << " reaches below "
                                                            << "the top 15 % of the screen";
  });
  expectNoPieceUnderAButton(wide);
  // Turned upright and back, the loose pieces are laid out for each shape and still clear of the buttons.
  for (const Size s : {tall, wide}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    host.setScreenSize(s.width, s.height);
    host.step(90);
    expectNoPieceUnderAButton(s);
  }
}

TEST_P(LandscapeHud, ThePreviewAndThePausePanelLeaveTheButtonsInView) {
  ASSERT_TRUE(open()) << errors();
  const auto buttons = hudButtons();
  tap("Preview Button");
  ASSERT_TRUE(shown("Preview Picture"));
  for (const auto& [name, r] : buttons)
    EXPECT_FALSE(overlap(rectOf("Preview Picture"), r)) << "the preview covers " << name;
  tap("Fit Button");
  EXPECT_TRUE(shown("Preview Picture")) << "the preview stays up while the table is fitted";
  tap("Preview Button");
  EXPECT_FALSE(shown("Preview Picture")) << "the preview button puts the preview away";

  tap("Pause Button");
  ASSERT_TRUE(shown("Pause Panel Box"));
  for (const auto& [name, r] : buttons)
    EXPECT_FALSE(overlap(rectOf("Pause Panel Box"), r)) << "the pause panel covers " << name;
  expectPanelsFit({"Pause Panel"}, GetParam().size);
}

// Upright, the buttons keep the arrangement they had before there was a landscape one, and the view
// keeps the band of 128 points along the top that it kept for them.
// On a wide screen the room below the row of buttons is taller than a table with one row of pieces in
// each scatter area: the areas take more rows and fewer pieces across, so that the pieces show larger.
TEST_P(LandscapeHud, AWideScreenShowsThePiecesLargerWithMoreRowsBesideTheFrame) {
  if (std::string(GetParam().scene) != "scenes/levels/Level001") GTEST_SKIP() << "shown on level 1";
  ASSERT_TRUE(open()) << errors();
  const PuzzleController& p = *puzzle();
  float top = -1e9f, bottom = 1e9f;
  for (const std::int32_t id : p.movedPieces) {
    const RectF r = onScreen(p.pieces[static_cast<std::size_t>(id)].worldBounds());
    top = std::max(top, r.y + r.height);
    bottom = std::min(bottom, r.y);
  }
  EXPECT_GT(top - bottom, 0.35f * static_cast<float>(GetParam().size.height)) << "the scatter is one thin row";
}

class LandscapeHudUpright : public GameKit {};

TEST_F(LandscapeHudUpright, ThePortraitArrangementAndItsBandStayAsTheyWere) {
  ASSERT_TRUE(opened);
  for (const char* path : {"scenes/levels/Level005", app::GameData::kMakeYourOwnScene}) {
    SCOPED_TRACE(path);
    host.setScreenSize(390, 844);
    engine().clock().setMillisecond(417);
    ASSERT_TRUE(engine().loadSceneNow(path));
    host.step();
    if (scene().findComponent<app::PicturePicker>()) tap("Generate Button");
    host.step(90);
    GameController& g = *game();
    ASSERT_NE(g.hudUI.get(), nullptr);
    Camera& cam = *scene().mainCamera();
    // The HUD's band alone: the piece trays' bar along the bottom takes a band of its own.
    const Ref<UIRect> bar = g.barUI;
    g.barUI = nullptr;
    g.FitToScreen();
    const float size = cam.orthographicSize;
    const Vec3 at = cam.node().position();
    // The same fit with the fixed band the view kept before the HUD said where its buttons are.
    const Ref<UIRect> hud = g.hudUI;
    g.hudUI = nullptr;
    g.FitToScreen();
    EXPECT_FLOAT_EQ(cam.orthographicSize, size);
    EXPECT_NEAR(cam.node().position().x, at.x, 1e-4f);
    EXPECT_NEAR(cam.node().position().y, at.y, 1e-4f);
    g.hudUI = hud;
    g.barUI = bar;
    for (const char* name : {"Hint Button", "Fit Button", "Pause Button", "Pieces Left Label"}) {
      const UIRect& r = *scene().find(name)->getComponent<UIRect>();
      const UIRect::Placement p = r.placement();
      EXPECT_TRUE(p.anchorMin == r.anchorMin && p.offsetMin == r.offsetMin && p.offsetMax == r.offsetMax) << name;
    }
  }
}

}  // namespace
}  // namespace tess::test
