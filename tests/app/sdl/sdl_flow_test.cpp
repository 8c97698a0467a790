// The shipped game's screens in the desktop host's offscreen mode, on a phone upright and turned and on a
// desktop window: the splash, the menu, the level select, the first level with its dialog, its win panel,
// the next level, paused, started over, and the level select again with the level after it still locked,
// then the chooser. Each screen's picture is written to the test output folder (shots/<size>/ beside the
// test program) and checked where it matters.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "gameplay/GameController.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "puzzle/PuzzleController.h"

#include <sstream>

namespace tess {
namespace {

using namespace testkit;

class Flow {
 public:
  Flow(int width, int height)
      : o(width, height),
        shots(std::filesystem::path(TESSARINE_SHOTS_DIR) / (std::to_string(width) + "x" + std::to_string(height))) {
    GameController::ResetSharedPointerPosition();
    std::filesystem::create_directories(shots);
    opened = app::GameData::open(o.engine(), TESSARINE_DATA_DIR) &&
             o.engine().loadSceneNow(app::GameData::startScene(o.engine()));
  }

  void play(const std::string& text) {
    InputScript script = InputScript::parse(text);
    ASSERT_TRUE(script.ok()) << script.errorText();
    // Script frames count from 0, so a script whose last line is on frame 2 needs three frames.
    const int frames = script.lastFrame() + 1;
    o.host().setScript(std::move(script));
    o.step(frames);
  }
  static std::string at(Vec2 p) {
    std::ostringstream s;
    s << p.x << " " << p.y;
    return s.str();
  }
  Vec2 centre(const std::string& name) {
    SceneNode* n = o.scene().find(name);
    // A missing node or one without a UIRect gives a point off the screen, so a tap on it hits
    // nothing and the next check fails.
    return n && n->getComponent<UIRect>() ? n->getComponent<UIRect>()->screenRect().center() : Vec2{-1, -1};
  }
  // Press on frame 0, release on frame 1, then move the pointer to the corner on frame 2, which
  // also gives the game a frame after the release.
  void tap(const std::string& name) { play("0 down 0 " + at(centre(name)) + "\n1 up 0\n2 move 0 0 0\n"); }
  bool waitFor(const std::string& path, int frames) {
    // The path is checked before each step, so no frame is spent when the scene is already open.
    for (int i = 0; i < frames && o.scene().path() != path; ++i) o.step();
    return o.scene().path() == path;
  }
  /// Writes the screen's picture as shots/<name>.png and reads it back.
  TexturePtr shot(const std::string& name) {
    const std::string file = (shots / (name + ".png")).string();
    play("0 screenshot " + file + "\n");
    return sdl::loadPictureFile(file, o.engine().log());
  }
  Rgba8 pixelAt(const TexturePtr& t, Vec2 p) {
    // Needs a loaded picture and a point inside it. Rows are stored one after another: (180, 320)
    // in a picture 360 wide is element 320 * 360 + 180 = 115380.
    return t
        ->data()[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(t->width()) + static_cast<std::size_t>(p.x)];
  }
  PuzzleController* puzzle() {
    auto* g = o.scene().findComponent<GameController>();
    return g ? g->puzzle.get() : nullptr;
  }
  /// Drags loose pieces home with one finger until none is left; false when that takes too long.
  bool solve() {
    Camera* cam = o.scene().mainCamera();
    for (int attempt = 0; attempt < 60; ++attempt) {
      PuzzleController* p = puzzle();
      if (!p || !cam) return false;
      if (p->movedPieces.empty()) return true;
      const int id = p->movedPieces.back();
      const Vec2 grab = cam->worldToScreenPoint(p->pieces[static_cast<std::size_t>(id)].renderer->bounds().center).xy();
      // A press and a small two-pixel move start the drag before the game is asked what it holds.
      play("0 down 0 " + at(grab) + "\n1 move 0 " + at(grab + Vec2{2, 2}) + "\n");
      // Pieces can overlap, so the one picked up may not be the one aimed at; everything below
      // works with the piece actually held.
      const int held = p->GetCurrentPieceId();
      if (held < 0) {
        // Nothing was picked up: lift the finger, let 30 frames pass and try again. This uses up
        // one of the 60 attempts.
        play("0 up 0\n30 move 0 0 0\n");
        continue;
      }
      const PuzzlePiece& piece = p->pieces[static_cast<std::size_t>(held)];
      const Vec2 from = grab + Vec2{2, 2};
      // The piece keeps its distance from the finger, so the finger must stop short of home by
      // that distance. With the piece at x = 3, the finger at 2.5 and home at 1, the offset is 0.5
      // and the finger goes to 0.5.
      const Vec3 offset = piece.transform->position() - cam->screenToWorldPoint(Vec3(from, 0));
      const Vec3 home = p->node().transformPoint(piece.startPosition);
      const Vec2 target = cam->worldToScreenPoint(Vec3{home.x - offset.x, home.y - offset.y, 0}).xy();
      std::ostringstream s;
      // Ten equal moves on frames 0 to 9 end exactly on the target. The finger rests there until
      // its release on frame 12, and the script runs on to frame 52 so the piece can settle before
      // the next look.
      for (int k = 1; k <= 10; ++k)
        s << k - 1 << " move 0 " << at(from + (target - from) * (static_cast<float>(k) / 10)) << "\n";
      s << "12 up 0\n52 move 0 0 0\n";
      play(s.str());
    }
    // Checked once more because the last attempt may have brought the last piece home.
    return puzzle() && puzzle()->movedPieces.empty();
  }

  Offscreen o;
  std::filesystem::path shots;
  bool opened = false;
};

// Runs from 0 for black to 765 for white; alpha is left out.
int brightness(Rgba8 c) { return c.r + c.g + c.b; }

struct Screen {
  int width, height;
};

class SdlFlow : public ::testing::TestWithParam<Screen> {};

INSTANTIATE_TEST_SUITE_P(Screens, SdlFlow, ::testing::Values(Screen{360, 640}, Screen{640, 360}, Screen{1280, 720}),
                         [](const auto& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_P(SdlFlow, ANewPlayerGoesFromTheSplashThroughTheFirstLevelToTheSecondAndTheChooser) {
  Flow f(GetParam().width, GetParam().height);
  ASSERT_TRUE(f.opened);
  const Vec2 middle{static_cast<float>(GetParam().width) / 2, static_cast<float>(GetParam().height) / 2};
  f.o.step(100);  // the splash picture is up
  const TexturePtr splash = f.shot("1-splash");
  ASSERT_NE(splash, nullptr);
  EXPECT_GT(brightness(f.pixelAt(splash, middle)), 60) << "the splash picture shows";

  ASSERT_TRUE(f.waitFor("scenes/Menu", 400));
  f.o.step(2);
  const TexturePtr menu = f.shot("2-menu");
  EXPECT_TRUE(near(f.pixelAt(menu, f.centre("Play Button") + Vec2{-90, 0}), {46, 139, 87, 255}, 12))
      << "the Play button, green";
  for (const char* name : {"Menu Box", "Game Title", "Play Button", "Make Your Own Button", "Music Toggle",
                           "Sound Label", "Vibration Toggle", "Vibration Label", "Table Button"}) {
    const RectF r = f.o.scene().find(name)->getComponent<UIRect>()->screenRect();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= static_cast<float>(GetParam().width) &&
                r.y + r.height <= static_cast<float>(GetParam().height))
        << name << " lies off the screen";
  }

  f.tap("Play Button");
  ASSERT_TRUE(f.waitFor("scenes/SelectLevel", 5));
  f.o.step(2);
  const TexturePtr select = f.shot("3-level-select");
  const Vec2 corner{-22, -22};  // inside the button, clear of its number
  const Rgba8 open = f.pixelAt(select, f.centre("Button1") + corner);
  const Rgba8 locked = f.pixelAt(select, f.centre("Button2") + corner);
  EXPECT_TRUE(near(open, {184, 103, 46, 255}, 12)) << "level 1 in the Animal colour";
  EXPECT_LT(brightness(locked), brightness(open) - 60) << "level 2 greyed out: locked";

  f.tap("Button1");
  ASSERT_TRUE(f.waitFor("scenes/levels/Level001", 5));
  f.o.step(5);
  f.shot("4-level-1-dialog");
  for (int i = 0; i < 10 && f.o.scene().find("Tutorial")->activeInHierarchy(); ++i) f.tap("Dialog Next Button");
  ASSERT_FALSE(f.o.scene().find("Tutorial")->activeInHierarchy());
  f.o.step(5);
  f.shot("5-level-1");
  ASSERT_TRUE(f.solve());
  f.o.step(200);  // the finished picture fades in
  const TexturePtr won = f.shot("6-level-1-won");
  auto* game = f.o.scene().findComponent<GameController>();
  ASSERT_TRUE(game && game->IsGameFinished());
  EXPECT_TRUE(near(f.pixelAt(won, f.centre("Next Button") + Vec2{0, -18}), {46, 139, 87, 255}, 12))
      << "the win panel's Next button";

  f.tap("Next Button");
  ASSERT_TRUE(f.waitFor("scenes/levels/Level002", 5));
  f.o.step(5);
  f.shot("7-level-2");
  f.tap("Pause Button");
  f.o.step(2);
  f.shot("8-level-2-paused");
  // Start over leaves the game running, without the pause panel.
  f.tap("Start Over Button");
  f.play("0 wait still\n");
  f.shot("8b-level-2-started-over");
  EXPECT_FALSE(f.o.scene().find("Pause Panel")->activeInHierarchy());
  EXPECT_EQ(f.o.engine().time().timeScale(), 1);
  f.tap("Pause Button");
  f.tap("Pause Levels Button");
  ASSERT_TRUE(f.waitFor("scenes/SelectLevel", 5));
  f.o.step(2);
  const TexturePtr again = f.shot("9-level-select-again");
  const Rgba8 two = f.pixelAt(again, f.centre("Button2") + corner);
  const Rgba8 three = f.pixelAt(again, f.centre("Button3") + corner);
  EXPECT_TRUE(near(two, {184, 103, 46, 255}, 12)) << "level 2 is open now";
  EXPECT_LT(brightness(three), brightness(two) - 60) << "level 3 is still locked";
  f.tap("Button3");
  f.o.step(2);
  f.shot("10-level-3-locked");
  EXPECT_TRUE(f.o.scene().find("Locked Notice")->activeInHierarchy());

  // Back to the menu with the device's Back button, then the chooser and a puzzle of its own.
  f.play("0 key escape\n1 wait scene scenes/Menu\n2 move 0 0 0\n");
  f.tap("Make Your Own Button");
  ASSERT_TRUE(f.waitFor("scenes/MakeYourOwn", 5));
  f.o.step(2);
  f.shot("11-chooser");
  f.tap("Generate Button");
  f.play("0 wait puzzle\n0 wait still\n");
  f.shot("12-make-your-own");
  ASSERT_NE(f.puzzle(), nullptr);
  EXPECT_FALSE(f.puzzle()->movedPieces.empty()) << "scattered";
}

}  // namespace
}  // namespace tess
