// A 100 × 100 puzzle of the player's own, as a player meets it: cut, scattered where the whole table shows,
// zoomed and panned over, played (pieces dragged home and joined by touches), kept and restored.

#include "GameKit.h"

#include "app/PicturePicker.h"
#include "gameplay/CameraController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tess::test {
namespace {

class BigPuzzle : public GameKit {
 protected:
  bool open(Size size) {
    host.setScreenSize(size.width, size.height);
    engine().clock().setMillisecond(417);
    GameController::ResetSharedPointerPosition();
    return opened && engine().loadSceneNow(app::GameData::kMakeYourOwnScene) &&
           scene().findComponent<app::PicturePicker>() != nullptr;
  }
  app::PicturePicker* picker() { return scene().findComponent<app::PicturePicker>(); }
  CameraController* cameraControl() {
    Camera* cam = scene().mainCamera();
    return cam ? cam->getComponent<CameraController>() : nullptr;
  }
  /// The table in view, world units: what the camera shows now.
  RectF view() {
    const Camera* cam = scene().mainCamera();
    const Vec3 lo = cam->screenToWorldPoint({0, 0, 0});
    const Vec3 hi = cam->screenToWorldPoint(
        {static_cast<float>(engine().screen().width), static_cast<float>(engine().screen().height), 0});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  /// Drags piece `id` with one finger so that its pivot ends at `world`; false when another piece (or
  /// none) was picked up.
  bool dragPieceTo(int id, Vec3 world) {
    PuzzleController* p = puzzle();
    Camera* cam = scene().mainCamera();
    const PuzzlePiece& piece = p->pieces[static_cast<std::size_t>(id)];
    const Vec2 grab = cam->worldToScreenPoint(piece.renderer->bounds().center).xy();
    host.touchDown(0, grab);
    host.step();
    host.touchMove(0, grab + Vec2{1, 1});
    host.step();
    if (p->GetCurrentPieceId() != id) {
      host.touchUp(0);
      host.step(20);
      return false;
    }
    const Vec2 from = grab + Vec2{1, 1};
    const Vec3 offset = piece.transform->position() - cam->screenToWorldPoint(Vec3(from, 0));
    const Vec2 to = cam->worldToScreenPoint(Vec3{world.x - offset.x, world.y - offset.y, 0}).xy();
    for (int k = 1; k <= 8; ++k) {
      host.touchMove(0, from + (to - from) * (static_cast<float>(k) / 8));
      host.step();
    }
    host.step(2);
    host.touchUp(0);
    host.step(40);
    return true;
  }
  /// Where piece `id` lies when its neighbour `other` is where it lies now: beside it, as in the picture.
  Vec3 besideInPicture(int id, int other) {
    const PuzzleController& p = *puzzle();
    const Vec3 home = p.node().transformPoint(p.pieces[static_cast<std::size_t>(id)].startPosition);
    const Vec3 otherHome = p.node().transformPoint(p.pieces[static_cast<std::size_t>(other)].startPosition);
    return p.pieces[static_cast<std::size_t>(other)].transform->position() + (home - otherHome);
  }
  /// Two loose pieces side by side in the picture, both alone on the table: (left, right).
  std::pair<int, int> looseNeighbours(int cols) {
    const PuzzleController& p = *puzzle();
    for (const std::int32_t id : p.movedPieces) {
      if (id % cols == cols - 1) continue;
      const int right = id + 1;
      const SceneNode* a = p.pieces[static_cast<std::size_t>(id)].transform.get();
      const SceneNode* b = p.pieces[static_cast<std::size_t>(right)].transform.get();
      if (a->parent() == &p.node() && b->parent() == &p.node() &&
          std::find(p.movedPieces.begin(), p.movedPieces.end(), right) != p.movedPieces.end())
        return {id, right};
    }
    return {-1, -1};
  }
};

TEST_F(BigPuzzle, AHundredByHundredPuzzleIsScatteredInViewPlayedKeptAndRestored) {
  const Size size{1280, 720};
  ASSERT_TRUE(open(size)) << errors();
  tap("Picture 0");
  picker()->SetGrid(100, 100);
  tap("Generate Button");
  host.step(60);  // the scatter's glides end
  PuzzleController* p = puzzle();
  ASSERT_NE(p, nullptr) << errors();
  ASSERT_EQ(p->pieces.size(), 10000u);
  const std::string name = p->node().name();
  EXPECT_EQ(name, "Puzzle_hills_100x100");
  ASSERT_EQ(p->movedPieces.size(), 10000u);
  EXPECT_LT(p->allowedDistance, 0.5f * p->pieces[0].size.x) << "a small piece snaps only from near its place";
  ASSERT_GT(p->pieces[0].transform->childCount(), 0u);
  EXPECT_LT(std::fabs(p->pieces[0].transform->child(0)->localPosition().x), 0.1f * p->pieces[0].size.x)
      << "a small piece's shadow lies close under it";

  // The whole table in view at the start: every piece, and the frame.
  const RectF start = view();
  for (const PuzzlePiece& piece : p->pieces) {
    const Box3 b = piece.worldBounds();
    ASSERT_TRUE(b.min().x >= start.x && b.min().y >= start.y && b.max().x <= start.x + start.width &&
                b.max().y <= start.y + start.height)
        << piece.transform->name() << " lies outside the view at the start";
  }
  // Zoomed in all the way, about four pieces fill the short side; panning reaches every piece.
  CameraController* cc = cameraControl();
  ASSERT_NE(cc, nullptr);
  const Vec2 range = cc->GetZoomRange();
  const float pieceSide = p->pieces[0].size.y;
  const float across =
      2 * range.x * static_cast<float>(std::min(size.width, size.height)) / static_cast<float>(size.height) / pieceSide;
  EXPECT_GT(across, 3.0f);
  EXPECT_LT(across, 5.0f);
  EXPECT_GE(range.y, scene().mainCamera()->orthographicSize) << "zoomed out, the whole table shows";
  const Vec2 pan = cc->GetPanLimits();
  const Vec3 centre = cc->GetInitialPosition();
  for (const PuzzlePiece& piece : p->pieces) {
    const Vec3 c = piece.worldBounds().center;
    ASSERT_TRUE(std::fabs(c.x - centre.x) <= pan.x && std::fabs(c.y - centre.y) <= pan.y)
        << piece.transform->name() << " is out of the camera's reach";
  }

  // Played by touch: two pieces home, then two neighbours joined.
  int home = 0;
  for (int attempt = 0; attempt < 6 && home < 2; ++attempt) {
    const std::size_t before = p->movedPieces.size();
    dragOnePieceHome();
    if (p->movedPieces.size() < before) ++home;
  }
  EXPECT_EQ(home, 2) << "pieces went home";
  const auto [left, right] = looseNeighbours(100);
  ASSERT_GE(left, 0);
  ASSERT_TRUE(dragPieceTo(right, besideInPicture(right, left)));
  const SceneNode* group = p->pieces[static_cast<std::size_t>(right)].transform->parent();
  ASSERT_NE(group, &p->node()) << "the two neighbours joined";
  EXPECT_EQ(p->pieces[static_cast<std::size_t>(left)].transform->parent(), group);
  const std::size_t loose = p->movedPieces.size();

  // Kept, and restored after a restart: the same pieces home, the pair still one group.
  host.quit();
  host.restartPrefs();
  ASSERT_TRUE(open(size)) << errors();
  host.step();
  EXPECT_EQ(scene().find("Generate Button Label")->getComponent<UIText>()->text, "Continue");
  tap("Generate Button");
  host.step(10);
  p = puzzle();
  ASSERT_NE(p, nullptr) << errors();
  EXPECT_EQ(p->node().name(), name);
  EXPECT_EQ(p->movedPieces.size(), loose);
  const SceneNode* again = p->pieces[static_cast<std::size_t>(right)].transform->parent();
  EXPECT_NE(again, &p->node()) << "the pair is a group again";
  EXPECT_EQ(p->pieces[static_cast<std::size_t>(left)].transform->parent(), again);
}

}  // namespace
}  // namespace tess::test
