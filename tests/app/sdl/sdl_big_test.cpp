// A puzzle of 1,000 pieces of the player's own, offscreen on a wide desktop window and a tall phone
// screen, played with scripted fingers: chosen by its piece count, scattered with the whole table in view,
// zoomed in all the way with a double tap, a piece carried home and two neighbours joined, then the view
// fitted again. The screenshots of each step stay in the build folder's test output for a look.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "app/PicturePicker.h"
#include "gameplay/CameraController.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

namespace tess {
namespace {

using namespace testkit;

struct Size {
  int width, height;
};

class BigRun {
 public:
  BigRun(int width, int height) : o(width, height) {
    GameController::ResetSharedPointerPosition();
    o.engine().clock().setMillisecond(417);
    loaded = app::GameData::open(o.engine(), TESSARINE_DATA_DIR) &&
             o.engine().loadSceneNow(app::GameData::kMakeYourOwnScene);
  }
  void play(const std::string& text) {
    InputScript script = InputScript::parse(text);
    ASSERT_TRUE(script.ok()) << script.errorText();
    const int frames = script.lastFrame() + 1;
    o.host().setScript(std::move(script));
    o.step(frames);
  }
  std::string at(Vec2 p) const {
    std::ostringstream s;
    s << p.x << " " << p.y;
    return s.str();
  }
  Camera* camera() const { return o.scene().mainCamera(); }
  Vec2 screenOf(Vec3 world) const { return camera()->worldToScreenPoint(world).xy(); }
  Vec2 buttonCentre(const std::string& name) const {
    SceneNode* n = o.scene().find(name);
    return n ? n->getComponent<UIRect>()->screenRect().center() : Vec2{};
  }
  void tap(const std::string& name) { play("0 down 0 " + at(buttonCentre(name)) + "\n1 up 0\n3 move 0 0 0\n"); }
  PuzzleController* puzzle() const {
    auto* g = o.scene().findComponent<GameController>();
    return g ? g->puzzle.get() : nullptr;
  }
  /// Carries piece `id` with one finger so that its pivot lands on `world`; false when the finger picked
  /// up another piece, or none.
  bool carry(int id, Vec3 world) {
    PuzzleController& p = *puzzle();
    const PuzzlePiece& piece = p.pieces[static_cast<std::size_t>(id)];
    const Vec2 grab = screenOf(piece.renderer->bounds().center);
    play("0 down 0 " + at(grab) + "\n1 move 0 " + at(grab + Vec2{1, 1}) + "\n");
    if (p.GetCurrentPieceId() != id) {
      play("0 up 0\n40 move 0 0 0\n");
      return false;
    }
    const Vec2 from = grab + Vec2{1, 1};
    const Vec3 offset = piece.transform->position() - camera()->screenToWorldPoint(Vec3(from, 0));
    const Vec2 to = screenOf(Vec3{world.x - offset.x, world.y - offset.y, 0});
    std::ostringstream s;
    for (int k = 1; k <= 10; ++k)
      s << k - 1 << " move 0 " << at(from + (to - from) * (static_cast<float>(k) / 10)) << "\n";
    s << "12 up 0\n52 move 0 0 0\n";  // the glide, and more than a double tap's delay before the next touch
    play(s.str());
    return true;
  }
  /// The nearest point to `world` on the screen where no piece lies (a tap there falls on the table), or
  /// `world` itself when there is none within a few pieces.
  Vec2 tableNear(Vec3 world) const {
    const PuzzleController& p = *puzzle();
    const float step = 0.1f * p.pieces[0].size.x;
    for (int ring = 0; ring < 60; ++ring)
      for (int i = -ring; i <= ring; ++i)
        for (int j = -ring; j <= ring; ++j) {
          if (std::max(std::abs(i), std::abs(j)) != ring) continue;
          const Vec3 c{world.x + static_cast<float>(i) * step, world.y + static_cast<float>(j) * step, 0};
          const bool free = std::none_of(p.pieces.begin(), p.pieces.end(), [&](const PuzzlePiece& piece) {
            const Box3 b = piece.worldBounds();
            return c.x >= b.min().x - step && c.x <= b.max().x + step && c.y >= b.min().y - step &&
                   c.y <= b.max().y + step;
          });
          if (free) return screenOf(c);
        }
    return screenOf(world);
  }
  /// Two quick taps at `at`: zoomed in all the way there (or, zoomed in already, the whole table again).
  void doubleTap(Vec2 at) {
    play("0 down 0 " + this->at(at) + "\n1 up 0\n4 down 0 " + this->at(at) + "\n5 up 0\n8 move 0 0 0\n");
  }
  /// The visible table, world units.
  RectF view() const {
    const Vec3 lo = camera()->screenToWorldPoint({0, 0, 0});
    const Vec3 hi = camera()->screenToWorldPoint(
        {static_cast<float>(o.engine().screen().width), static_cast<float>(o.engine().screen().height), 0});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }

  mutable Offscreen o;
  bool loaded = false;
};

class SdlBigPuzzle : public ::testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Screens, SdlBigPuzzle, ::testing::Values(Size{1280, 720}, Size{720, 1280}), [](const auto& p) {
  return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
});

TEST_P(SdlBigPuzzle, AThousandPiecePuzzleIsZoomedIntoPlayedAndFittedAgain) {
  const Size size = GetParam();
  BigRun run(size.width, size.height);
  ASSERT_TRUE(run.loaded);
  const std::filesystem::path shots = std::filesystem::path(TESSARINE_TEST_OUTPUT_DIR) /
                                      ("big-puzzle-" + std::to_string(size.width) + "x" + std::to_string(size.height));
  RecordProperty("screenshots", shots.string());
  auto shot = [&](const char* name) { run.play("0 screenshot " + (shots / name).string() + "\n"); };

  auto* picker = run.o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  picker->SetPieceCount(1000);
  run.play("2 move 0 0 0\n");
  shot("chooser.png");
  run.tap("Generate Button");
  run.play("60 move 0 0 0\n");  // the scatter's glides end
  PuzzleController* p = run.puzzle();
  ASSERT_NE(p, nullptr);
  const PuzzleGenerator_Runtime& g = *run.o.scene().findComponent<RuntimeGeneration>()->puzzleGenerator;
  EXPECT_EQ(p->pieces.size(), static_cast<std::size_t>(g.cols * g.rows));
  EXPECT_NEAR(static_cast<double>(p->pieces.size()), 1000.0, 30.0);
  shot("scattered.png");
  const RectF whole = run.view();
  for (const PuzzlePiece& piece : p->pieces) {
    const Box3 b = piece.worldBounds();
    ASSERT_TRUE(b.min().x >= whole.x && b.max().x <= whole.x + whole.width && b.min().y >= whole.y &&
                b.max().y <= whole.y + whole.height)
        << piece.transform->name() << " lies outside the view";
  }

  // A double tap on the table among the scattered pieces zooms in all the way there: about four pieces
  // across the short side.
  const Vec3 among = p->pieces[static_cast<std::size_t>(p->movedPieces.front())].worldBounds().center;
  run.doubleTap(run.tableNear(among));
  const float across = std::min(run.view().width, run.view().height) / p->pieces[0].size.y;
  EXPECT_GT(across, 3.0f);
  EXPECT_LT(across, 5.0f);
  shot("zoomed-in.png");
  run.play("40 move 0 0 0\n");

  // Back to the whole table, then played: a piece carried home, and a neighbour of another carried beside
  // it, which joins them.
  run.tap("Fit Button");
  run.play("40 move 0 0 0\n");
  EXPECT_NEAR(run.view().width, whole.width, 1e-3f * whole.width) << "the whole table in view again";
  const std::size_t before = p->movedPieces.size();
  int home = -1;
  for (int attempt = 0; attempt < 5 && p->movedPieces.size() == before; ++attempt) {
    home = p->movedPieces.back();
    run.carry(home, p->node().transformPoint(p->pieces[static_cast<std::size_t>(home)].startPosition));
  }
  ASSERT_LT(p->movedPieces.size(), before) << "a piece went home";
  const int cols = g.cols;
  int left = -1;
  for (const std::int32_t id : p->movedPieces)
    if (id % cols != cols - 1 &&
        std::find(p->movedPieces.begin(), p->movedPieces.end(), id + 1) != p->movedPieces.end()) {
      left = id;
      break;
    }
  ASSERT_GE(left, 0);
  const PuzzlePiece& a = p->pieces[static_cast<std::size_t>(left)];
  const PuzzlePiece& b = p->pieces[static_cast<std::size_t>(left + 1)];
  const Vec3 beside =
      a.transform->position() + (p->node().transformPoint(b.startPosition) - p->node().transformPoint(a.startPosition));
  ASSERT_TRUE(run.carry(left + 1, beside));
  EXPECT_NE(b.transform->parent(), &p->node()) << "the neighbours joined";
  EXPECT_EQ(a.transform->parent(), b.transform->parent());
  shot("played.png");
  run.play("40 move 0 0 0\n");
  run.doubleTap(run.tableNear(b.worldBounds().center));
  shot("joined-zoomed-in.png");
}

}  // namespace
}  // namespace tess
