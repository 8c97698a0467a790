// The trays' bar in "Make your own", played with fingers: a piece dropped on a tray goes in and is
// dragged back out of the open tray, the bar fits every screen, the border pieces go into "Edges" at one
// press, Arrange lays the table out in view, and the trays are still there when the puzzle is opened
// again after a restart.

#include "GameKit.h"

#include "app/PicturePicker.h"
#include "gameplay/PlayHud.h"
#include "gameplay/TableSelection.h"
#include "gameplay/TrayBar.h"
#include "platform/UIButton.h"
#include "platform/UIText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tess::test {
namespace {

class Trays : public GameKit {
 protected:
  /// "Make your own" on this screen with a fresh `cols` × `rows` puzzle in play and the trays taken up.
  bool start(Size size, int cols, int rows, bool turned = false) {
    host.setScreenSize(size.width, size.height);
    engine().clock().setMillisecond(417);
    GameController::ResetSharedPointerPosition();
    if (!opened || !engine().loadSceneNow(app::GameData::kMakeYourOwnScene)) return false;
    auto* picker = scene().findComponent<app::PicturePicker>();
    if (!picker) return false;
    picker->SetGrid(cols, rows);
    picker->SetRotation(turned);
    tap("Generate Button");
    return host.stepUntil([&] { return bar() && bar()->Ready() && engine().taskCount() == 0; }, 600);
  }
  TrayBar* bar() { return scene().findComponent<TrayBar>(); }
  Vec2 onScreen(Vec3 world) { return scene().mainCamera()->worldToScreenPoint(world).xy(); }
  Vec2 pieceOnScreen(int id) { return onScreen(puzzle()->pieces[static_cast<std::size_t>(id)].worldBounds().center); }
  /// A finger down at `from`, along to `to` in a few frames, and up.
  void drag(Vec2 from, Vec2 to) {
    host.touchDown(0, from);
    host.step();
    for (int k = 1; k <= 8; ++k) {
      host.touchMove(0, from + (to - from) * (static_cast<float>(k) / 8));
      host.step();
    }
    host.touchUp(0);
    host.step(2);
  }
  /// A loose piece alone on the table, whose middle is on the screen away from the bar and the buttons.
  int reachableLoosePiece() {
    PuzzleController* p = puzzle();
    const RectF bounds{0, 0, static_cast<float>(engine().screen().width), static_cast<float>(engine().screen().height)};
    for (std::size_t k = p->movedPieces.size(); k-- > 0;) {
      const int id = p->movedPieces[k];
      const Vec2 at = pieceOnScreen(id);
      const RectF barRect = rectOf("Tray Bar");
      if (bounds.contains(at) && at.y > barRect.yMax() + 10 && at.y < bounds.yMax() - 140 &&
          p->pieces[static_cast<std::size_t>(id)].transform->parent() == &p->node() &&
          p->GetPointedPieceId(p->pieces[static_cast<std::size_t>(id)].worldBounds().center, true) == id)
        return id;
    }
    return -1;
  }
  std::string trayLabel(int tray) {
    SceneNode* n = scene().find("Tray Bar");
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < n->childCount(); ++k)
      if (n->child(k)->name().starts_with("Tray Button") && n->child(k)->activeSelf())
        if (auto* t = n->child(k)->getComponentInChildren<UIText>()) labels.push_back(t->text);
    return static_cast<std::size_t>(tray) < labels.size() ? labels[static_cast<std::size_t>(tray)] : "";
  }
};

class TraysOn : public Trays, public ::testing::WithParamInterface<Size> {};

INSTANTIATE_TEST_SUITE_P(Screens, TraysOn, ::testing::Values(Size{360, 640}, Size{640, 360}, Size{1280, 720}),
                         [](const auto& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_P(TraysOn, APieceDroppedOnATrayGoesInAndComesBackOutOfTheOpenTrayAsItWent) {
  const Size size = GetParam();
  ASSERT_TRUE(start(size, 6, 4, true)) << errors();
  PuzzleController& p = *puzzle();
  TrayBar& trays = *bar();
  ASSERT_EQ(trays.Trays().count(), 2u);
  EXPECT_EQ(trayLabel(0), "Edges\n0");
  EXPECT_EQ(trayLabel(1), "Sky\n0");

  const int id = reachableLoosePiece();
  ASSERT_GE(id, 0);
  SceneNode& piece = *p.pieces[static_cast<std::size_t>(id)].transform;
  const float turn = piece.rotation().eulerAngles().z;
  drag(pieceOnScreen(id), trays.TrayRect(1).center());
  ASSERT_EQ(trays.Trays().TrayOf(id), 1) << "dropped on Sky";
  EXPECT_FALSE(piece.activeInHierarchy()) << "off the table";
  EXPECT_EQ(trayLabel(1), "Sky\n1");
  EXPECT_EQ(p.GetCurrentPieceId(), -1);

  host.touchDown(0, trays.TrayRect(1).center());
  host.step();
  host.touchUp(0);
  host.step();
  ASSERT_EQ(trays.OpenIndex(), 1);
  ASSERT_EQ(trays.ShownUnits().size(), 1u);
  EXPECT_EQ(trays.ShownUnits()[0], std::vector<std::int32_t>{id});
  const RectF panel = trays.PanelRect();
  EXPECT_TRUE(inside(panel, size));
  EXPECT_TRUE(inside(trays.CellRect(0), size));
  EXPECT_EQ(scene().find("Open Tray Title")->getComponent<UIText>()->text, "Sky (1)");
  EXPECT_FALSE(shown("Tray Page Next") || shown("Tray Page Back")) << "one page has none to turn";

  // Dragged off its cell: the tray closes, the piece is in the hand, and it is let go on the table.
  const Vec2 from = trays.CellRect(0).center();
  const Vec2 out = panel.center() + Vec2{0.2f * panel.width, 0};
  host.touchDown(0, from);
  host.step();
  for (int k = 1; k <= 8; ++k) {
    host.touchMove(0, from + (out - from) * (static_cast<float>(k) / 8));
    host.step();
  }
  EXPECT_EQ(p.GetCurrentPieceId(), id) << "taken into the hand when dragged off its cell";
  EXPECT_EQ(trays.Trays().TrayOf(id), -1);
  EXPECT_EQ(trays.OpenIndex(), -1) << "the tray closed to show the table";
  host.touchUp(0);
  host.step(2);
  EXPECT_TRUE(piece.activeInHierarchy());
  EXPECT_EQ(piece.parent(), &p.node());
  EXPECT_NEAR(piece.rotation().eulerAngles().z, turn, 1e-3f) << "turned as before";
  EXPECT_EQ(trayLabel(1), "Sky\n0");
  EXPECT_EQ(engine().prefs().getString(p.node().name() + "_Trays"), "Edges:|Sky:|");
}

TEST_P(TraysOn, TheBarAndTheOpenTrayFitTheScreenBesideTheButtons) {
  const Size size = GetParam();
  ASSERT_TRUE(start(size, 4, 3)) << errors();
  TrayBar& trays = *bar();
  for (int k = 0; k < 4; ++k) tap("New Tray Button");
  ASSERT_EQ(trays.Trays().count(), 6u) << "up to the bar's room";
  tap("New Tray Button");
  EXPECT_EQ(trays.Trays().count(), 6u);
  std::vector<std::pair<std::string, RectF>> widgets;
  for (int t = 0; t < 6; ++t) widgets.emplace_back("tray " + std::to_string(t), trays.TrayRect(t));
  for (const char* name : {"New Tray Button", "Arrange Button", "Edges To Tray Button", "Hint Button", "Pause Button",
                           "Fit Button", "New Button", "Reset Button", "Pieces Left Label"})
    widgets.emplace_back(name, rectOf(name));
  for (std::size_t a = 0; a < widgets.size(); ++a) {
    EXPECT_TRUE(inside(widgets[a].second, size)) << widgets[a].first;
    for (std::size_t b = a + 1; b < widgets.size(); ++b)
      EXPECT_FALSE(overlap(widgets[a].second, widgets[b].second)) << widgets[a].first << " and " << widgets[b].first;
  }
  trays.OpenTray(5);
  host.step();
  EXPECT_TRUE(inside(trays.PanelRect(), size));
  for (const char* name : {"Rename Tray Button", "Remove Tray Button", "Close Tray Button", "Tray Page Next"}) {
    EXPECT_TRUE(inside(rectOf(name), size)) << name;
    EXPECT_FALSE(overlap(rectOf(name), rectOf("Pieces Left Label"))) << name;
  }
  tap("Rename Tray Button");
  EXPECT_NE(trays.Trays().trays()[5].name, "Tray 6");
  const std::string renamed = trays.Trays().trays()[5].name;
  tap("Remove Tray Button");
  EXPECT_EQ(trays.Trays().count(), 5u);
  EXPECT_EQ(trays.Trays().Find(renamed), -1);
  EXPECT_EQ(trays.OpenIndex(), -1);
}

// The view is fitted, and the pieces scattered, as a puzzle starts, before the trays have had a frame:
// from the first frame the bar shows, and on the screen turned, every piece lies in view above the bar.
TEST_P(TraysOn, TheFirstViewAndTheScatterKeepClearOfTheBarUprightAndTurned) {
  const Size size = GetParam();
  host.setScreenSize(size.width, size.height);
  engine().clock().setMillisecond(417);
  ASSERT_TRUE(opened && engine().loadSceneNow(app::GameData::kMakeYourOwnScene));
  auto* picker = scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  picker->SetGrid(12, 9);
  tap("Generate Button");
  ASSERT_TRUE(host.stepUntil([&] { return shown("Tray Bar"); }, 600)) << errors();
  auto expectClear = [&](const Size& screen, bool atTargets) {
    const PuzzleController& p = *puzzle();
    const float barTop = rectOf("Tray Bar").yMax();
    ASSERT_GT(barTop, 40.0f);
    for (const std::int32_t id : p.movedPieces) {
      const PuzzlePiece& piece = p.pieces[static_cast<std::size_t>(id)];
      Box3 b = piece.worldBounds();
      if (atTargets) b.center += piece.targetPosition - piece.transform->position();
      const Vec2 lo = onScreen(b.min()), hi = onScreen(b.max());
      const RectF r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
      EXPECT_TRUE(inside(r, screen) && r.y >= barTop)
          << id << " at " << describe(r) << " on " << screen.width << " x " << screen.height << ", bar to " << barTop;
    }
  };
  expectClear(size, true);
  host.step(60);  // the scatter's glides end
  expectClear(size, false);
  // Turned, the pieces are laid out anew beside a bar of the other shape in the frame the screen turns.
  const Size turned{size.height, size.width};
  host.setScreenSize(turned.width, turned.height);
  host.step();
  expectClear(turned, false);
}

TEST_F(Trays, EdgesInPutsEveryLooseBorderPieceInTheEdgesTray) {
  ASSERT_TRUE(start({1280, 720}, 6, 5)) << errors();
  PuzzleController& p = *puzzle();
  TrayBar& trays = *bar();
  tap("Edges To Tray Button");
  std::vector<std::int32_t> edge = PlayHud::EdgePieces(p);
  std::sort(edge.begin(), edge.end());
  ASSERT_EQ(edge.size(), 18u);
  std::vector<std::int32_t> inEdges = trays.Trays().trays()[0].pieces;
  std::sort(inEdges.begin(), inEdges.end());
  EXPECT_EQ(inEdges, edge);
  for (const std::int32_t id : p.movedPieces)
    EXPECT_EQ(p.pieces[static_cast<std::size_t>(id)].transform->activeInHierarchy(),
              !std::binary_search(edge.begin(), edge.end(), id))
        << id;
  EXPECT_EQ(trayLabel(0), "Edges\n18");
  // Removed, and pressed again: the tray comes back.
  trays.OpenTray(0);
  tap("Remove Tray Button");
  ASSERT_EQ(trays.Trays().Find("Edges"), -1);
  tap("Edges To Tray Button");
  EXPECT_EQ(trays.Trays().trays()[static_cast<std::size_t>(trays.Trays().Find("Edges"))].pieces.size(), 18u);
}

TEST_P(TraysOn, ArrangeLaysEveryLoosePieceInViewWithoutOverlap) {
  const Size size = GetParam();
  ASSERT_TRUE(start(size, 8, 6)) << errors();
  PuzzleController& p = *puzzle();
  tap("Arrange Button");
  host.step(2);
  const RectF view = bar()->FreeView();
  std::vector<Box3> boxes;
  for (const std::int32_t id : p.movedPieces) boxes.push_back(p.pieces[static_cast<std::size_t>(id)].worldBounds());
  ASSERT_EQ(boxes.size(), 48u);
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    EXPECT_TRUE(view.contains(boxes[a].min().xy()) && view.contains(boxes[a].max().xy())) << a;
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const Box3 &x = boxes[a], &y = boxes[b];
      EXPECT_FALSE(x.min().x < y.max().x && x.max().x > y.min().x && x.min().y < y.max().y && x.max().y > y.min().y)
          << a << " and " << b;
    }
  }
}

TEST_F(Trays, TheTraysAreThereWhenThePuzzleIsOpenedAgainAfterARestart) {
  ASSERT_TRUE(start({1280, 720}, 6, 4)) << errors();
  TrayBar& trays = *bar();
  tap("New Tray Button");
  const int a = reachableLoosePiece();
  ASSERT_GE(a, 0);
  drag(pieceOnScreen(a), trays.TrayRect(2).center());
  const int b = reachableLoosePiece();
  ASSERT_GE(b, 0);
  drag(pieceOnScreen(b), trays.TrayRect(0).center());
  ASSERT_EQ(trays.Trays().TrayOf(a), 2);
  ASSERT_EQ(trays.Trays().TrayOf(b), 0);
  const std::string record = trays.Trays().Record();
  host.quit();
  host.restartPrefs();

  ASSERT_TRUE(start({1280, 720}, 6, 4)) << errors();
  ASSERT_EQ(bar()->Trays().Record(), record);
  PuzzleController& p = *puzzle();
  EXPECT_FALSE(p.pieces[static_cast<std::size_t>(a)].transform->activeInHierarchy());
  EXPECT_FALSE(p.pieces[static_cast<std::size_t>(b)].transform->activeInHierarchy());
  EXPECT_EQ(p.movedPieces.size(), 24u);
}

// A big puzzle opened again comes back to the view the player left, on a screen of the same shape; a
// save from before the view was kept, or a turned screen, opens on the fitted table.
TEST_F(Trays, APuzzleOpenedAgainComesBackToTheViewThePlayerLeft) {
  ASSERT_TRUE(start({1280, 720}, 10, 8)) << errors();
  Camera& cam = *scene().mainCamera();
  const float fitted = cam.orthographicSize;
  const Vec3 fittedAt = cam.node().position();
  const std::string key = puzzle()->node().name() + "_View";
  // Zoomed in with two taps on the empty table beside the frame, then left.
  const Vec2 spot =
      onScreen(puzzle()->puzzleBounds.center) +
      Vec2{0, 0.45f * onScreen(puzzle()->puzzleBounds.max()).y - 0.45f * onScreen(puzzle()->puzzleBounds.min()).y};
  for (int k = 0; k < 2; ++k) {
    host.touchDown(0, spot);
    host.step();
    host.touchUp(0);
    host.step(2);
  }
  host.step(5);
  const float zoomed = cam.orthographicSize;
  const Vec3 zoomedAt = cam.node().position();
  ASSERT_LT(zoomed, 0.8f * fitted) << "two taps zoom in";
  host.quit();
  host.restartPrefs();
  ASSERT_TRUE(engine().prefs().hasKey(key));

  ASSERT_TRUE(start({1280, 720}, 10, 8)) << errors();
  EXPECT_NEAR(scene().mainCamera()->orthographicSize, zoomed, 1e-3f);
  EXPECT_NEAR(scene().mainCamera()->node().position().x, zoomedAt.x, 1e-3f);
  EXPECT_NEAR(scene().mainCamera()->node().position().y, zoomedAt.y, 1e-3f);
  host.quit();
  host.restartPrefs();

  for (const bool turned : {true, false}) {
    SCOPED_TRACE(turned ? "turned" : "an older save");
    if (!turned) engine().prefs().deleteKey(key);
    ASSERT_TRUE(start(turned ? Size{720, 1280} : Size{1280, 720}, 10, 8)) << errors();
    if (!turned) {
      EXPECT_NEAR(scene().mainCamera()->orthographicSize, fitted, 1e-3f);
      EXPECT_NEAR(scene().mainCamera()->node().position().x, fittedAt.x, 1e-3f);
    } else {
      EXPECT_GT(scene().mainCamera()->orthographicSize, zoomed * 1.2f) << "the fitted view of the tall screen";
    }
    host.quit();
    host.restartPrefs();
  }
}

// The band, drawn with Shift on a desktop or after a long press on a phone, takes exactly the loose pieces
// that lie wholly inside it, and a drag inside it moves those and nothing else.
class Band : public Trays, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Ways, Band, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Shift" : "LongPress"; });

TEST_P(Band, ARubberBandMovesExactlyThePiecesInsideIt) {
  const bool shift = GetParam();
  ASSERT_TRUE(start({1280, 720}, 6, 4)) << errors();
  PuzzleController& p = *puzzle();
  auto* selection = scene().findComponent<TableSelection>();
  ASSERT_NE(selection, nullptr);
  const RectF view = bar()->FreeView();
  const RectF r{view.x + 0.05f * view.width, view.y + 0.1f * view.height, 0.3f * view.width, 0.6f * view.height};
  // The band's room cleared, then three pieces inside it and one across its right edge.
  int k = 0;
  for (const std::int32_t id : p.movedPieces)
    p.MovePiece(id, {view.xMax() + 3.0f * static_cast<float>(k++), 0, 0}, false, 0);
  const std::vector<std::int32_t> inside{p.movedPieces[0], p.movedPieces[1], p.movedPieces[2]};
  const std::int32_t across = p.movedPieces[3];
  const Vec2 c = r.center();
  for (std::size_t i = 0; i < inside.size(); ++i)
    p.MovePiece(inside[i], {c.x + (static_cast<float>(i) - 1) * 0.25f * r.width, c.y, 0}, false, 0);
  p.MovePiece(across, {r.xMax(), c.y, 0}, false, 0);
  std::vector<Vec3> before;
  for (const std::int32_t id : p.movedPieces)
    before.push_back(p.pieces[static_cast<std::size_t>(id)].transform->position());

  const Vec2 from = onScreen({r.x, r.y, 0}), to = onScreen({r.xMax(), r.yMax(), 0});
  engine().input().state().shiftHeld = shift;
  host.touchDown(0, from);
  host.step();
  if (!shift) {
    host.stepUntil([&] { return selection->Drawing(); }, 120);
    EXPECT_TRUE(selection->Drawing()) << "a long press on the empty table starts a band";
  }
  for (int s = 1; s <= 6; ++s) {
    host.touchMove(0, from + (to - from) * (static_cast<float>(s) / 6));
    host.step();
  }
  host.touchUp(0);
  host.step();
  engine().input().state().shiftHeld = false;
  std::vector<std::int32_t> chosen = selection->Selected();
  std::sort(chosen.begin(), chosen.end());
  std::vector<std::int32_t> expected = inside;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(chosen, expected);

  // A drag that starts on a selected piece carries the three; nothing is picked up.
  const Vec2 grab = pieceOnScreen(inside[1]);
  const Vec2 by{-60, 40};
  host.touchDown(0, grab);
  host.step();
  for (int s = 1; s <= 5; ++s) {
    host.touchMove(0, grab + by * (static_cast<float>(s) / 5));
    host.step();
    EXPECT_EQ(p.GetCurrentPieceId(), -1);
  }
  host.touchUp(0);
  host.step(2);
  const Vec3 moved = scene().mainCamera()->screenToWorldPoint({grab.x + by.x, grab.y + by.y, 0}) -
                     scene().mainCamera()->screenToWorldPoint({grab.x, grab.y, 0});
  for (std::size_t i = 0; i < p.movedPieces.size(); ++i) {
    const std::int32_t id = p.movedPieces[i];
    const Vec3 now = p.pieces[static_cast<std::size_t>(id)].transform->position();
    const bool carried = std::find(inside.begin(), inside.end(), id) != inside.end();
    const Vec3 want = carried ? before[i] + Vec3{moved.x, moved.y, 0} : before[i];
    EXPECT_NEAR(now.x, want.x, 1e-3f) << id << (carried ? " carried" : " left");
    EXPECT_NEAR(now.y, want.y, 1e-3f) << id;
  }

  // A press outside the band lets the pieces go.
  host.touchDown(0, onScreen({view.x + 0.9f * view.width, view.y + 0.9f * view.height, 0}));
  host.step();
  host.touchUp(0);
  host.step();
  EXPECT_TRUE(selection->Selected().empty());
}

}  // namespace
}  // namespace tess::test
