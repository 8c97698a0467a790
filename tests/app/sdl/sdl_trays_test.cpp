// The trays and sorting of a 1,000-piece puzzle of the player's own, offscreen on a wide desktop window
// and a tall phone screen, played with scripted fingers: the border pieces put in "Edges" at one press, a
// piece carried onto "Sky", "Edges" opened and a piece dragged out of it onto the table, then the table
// arranged. The screenshots of each step stay in the build folder's test output for a look.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "app/PicturePicker.h"
#include "gameplay/GameController.h"
#include "gameplay/PlayHud.h"
#include "gameplay/TrayBar.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

namespace tess {
namespace {

using namespace testkit;

struct Size {
  int width, height;
};

class TraysRun {
 public:
  TraysRun(int width, int height) : o(width, height) {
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
  static std::string at(Vec2 p) {
    std::ostringstream s;
    s << p.x << " " << p.y;
    return s.str();
  }
  Camera* camera() const { return o.scene().mainCamera(); }
  Vec2 screenOf(Vec3 world) const { return camera()->worldToScreenPoint(world).xy(); }
  void tapAt(Vec2 p) { play("0 down 0 " + at(p) + "\n1 up 0\n3 move 0 0 0\n"); }
  void tap(const std::string& name) {
    SceneNode* n = o.scene().find(name);
    ASSERT_NE(n, nullptr) << name;
    tapAt(n->getComponent<UIRect>()->screenRect().center());
  }
  /// One finger from `from` to `to` in ten frames, and up.
  void drag(Vec2 from, Vec2 to) {
    std::ostringstream s;
    s << "0 down 0 " << at(from) << "\n";
    for (int k = 1; k <= 10; ++k) s << k << " move 0 " << at(from + (to - from) * (static_cast<float>(k) / 10)) << "\n";
    s << "12 up 0\n40 move 0 0 0\n";
    play(s.str());
  }
  PuzzleController* puzzle() const {
    auto* g = o.scene().findComponent<GameController>();
    return g ? g->puzzle.get() : nullptr;
  }
  TrayBar* trays() const { return o.scene().findComponent<TrayBar>(); }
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

class SdlTrays : public ::testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Screens, SdlTrays, ::testing::Values(Size{1280, 720}, Size{720, 1280}), [](const auto& p) {
  return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
});

TEST_P(SdlTrays, AThousandPiecePuzzleIsSortedIntoTraysOutOfThemAndArranged) {
  const Size size = GetParam();
  TraysRun run(size.width, size.height);
  ASSERT_TRUE(run.loaded);
  const std::filesystem::path shots = std::filesystem::path(TESSARINE_TEST_OUTPUT_DIR) /
                                      ("trays-" + std::to_string(size.width) + "x" + std::to_string(size.height));
  RecordProperty("screenshots", shots.string());
  auto shot = [&](const char* name) { run.play("0 screenshot " + (shots / name).string() + "\n"); };

  auto* picker = run.o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  picker->SetPieceCount(1000);
  run.play("2 move 0 0 0\n");
  run.tap("Generate Button");
  run.play("60 move 0 0 0\n");  // the scatter's glides end
  PuzzleController* p = run.puzzle();
  TrayBar* trays = run.trays();
  ASSERT_TRUE(p && trays && trays->Ready());
  ASSERT_GE(p->pieces.size(), 970u);

  // Every loose border piece into "Edges" at one press.
  run.tap("Edges To Tray Button");
  std::vector<std::int32_t> edge = PlayHud::EdgePieces(*p);
  EXPECT_EQ(trays->Trays().trays()[0].pieces.size(), edge.size());
  for (const std::int32_t id : edge) EXPECT_EQ(trays->Trays().TrayOf(id), 0) << id;

  // A piece carried by a finger onto "Sky".
  int carried = -1;
  for (std::size_t k = p->movedPieces.size(); k-- > 0 && carried < 0;) {
    const std::int32_t id = p->movedPieces[k];
    const Box3 b = p->pieces[static_cast<std::size_t>(id)].worldBounds();
    if (trays->Trays().TrayOf(id) < 0 && p->GetPointedPieceId(b.center, true) == id) carried = id;
  }
  ASSERT_GE(carried, 0);
  run.drag(run.screenOf(p->pieces[static_cast<std::size_t>(carried)].worldBounds().center),
           trays->TrayRect(1).center());
  EXPECT_EQ(trays->Trays().TrayOf(carried), 1) << "dropped on Sky";
  shot("trays.png");

  // "Edges" opened, and its first piece dragged out above the bar, onto the table.
  run.tapAt(trays->TrayRect(0).center());
  ASSERT_EQ(trays->OpenIndex(), 0);
  ASSERT_FALSE(trays->ShownUnits().empty());
  shot("open-tray.png");
  const std::int32_t out = trays->ShownUnits()[0][0];
  const RectF panel = trays->PanelRect();
  const Vec2 from = trays->CellRect(0).center();
  run.play("0 down 0 " + TraysRun::at(from) + "\n");
  const Vec2 to{0.5f * static_cast<float>(size.width), panel.center().y};
  std::ostringstream s;
  for (int k = 1; k <= 10; ++k)
    s << k << " move 0 " << TraysRun::at(from + (to - from) * (static_cast<float>(k) / 10)) << "\n";
  run.play(s.str());
  EXPECT_EQ(p->GetCurrentPieceId(), out) << "in the hand once dragged off its cell";
  EXPECT_EQ(trays->OpenIndex(), -1) << "the tray closed to show the table";
  shot("out-of-tray.png");
  run.play("0 up 0\n20 move 0 0 0\n");
  EXPECT_EQ(trays->Trays().TrayOf(out), -1);
  EXPECT_TRUE(p->pieces[static_cast<std::size_t>(out)].transform->activeInHierarchy());
  const Vec3 lies = run.camera()->worldToScreenPoint(p->pieces[static_cast<std::size_t>(out)].worldBounds().center);
  EXPECT_LT((lies.xy() - to).magnitude(), 0.25f * static_cast<float>(size.width)) << "let go where the finger was";

  // Arranged: every loose piece on the table in view, none on another.
  run.tap("Arrange Button");
  run.play("40 move 0 0 0\n");
  shot("arranged.png");
  const RectF v = run.view();
  std::vector<Box3> boxes;
  for (const std::int32_t id : p->movedPieces) {
    const SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get();
    if (!n->activeInHierarchy()) continue;
    const Box3 b = p->pieces[static_cast<std::size_t>(id)].worldBounds();
    ASSERT_TRUE(v.contains(b.min().xy()) && v.contains(b.max().xy())) << n->name() << " lies outside the view";
    boxes.push_back(b);
  }
  EXPECT_GT(boxes.size(), 800u);
  std::sort(boxes.begin(), boxes.end(), [](const Box3& a, const Box3& b) { return a.min().x < b.min().x; });
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size() && boxes[b].min().x < boxes[a].max().x; ++b)
      ASSERT_FALSE(boxes[b].min().y < boxes[a].max().y && boxes[b].max().y > boxes[a].min().y)
          << "two pieces on each other";
}

}  // namespace
}  // namespace tess
