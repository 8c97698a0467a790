// Scripts played by the desktop host offscreen: a screenshot shows the game as it is in the frame it
// names, also while a picture is still being read, and a wait holds the script until the game is there.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "app/PicturePicker.h"
#include "gameplay/GameController.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "platform/services/ImageCodec.h"
#include "puzzle/PuzzleController.h"

#include <fstream>
#include <sstream>

namespace tess {
namespace {

using namespace testkit;

struct Game {
  explicit Game(const std::string& scene, bool drawOnlyChanges = false) : o(360, 640, false, drawOnlyChanges) {
    GameController::ResetSharedPointerPosition();
    loaded = app::GameData::open(o.engine(), TESSARINE_DATA_DIR) && o.engine().loadSceneNow(scene);
  }
  /// Plays `text` to its end; the number of frames that took.
  int play(const std::string& text) {
    InputScript script = InputScript::parse(text);
    EXPECT_TRUE(script.ok()) << script.errorText();
    const int before = o.host().framesRun();
    o.host().setScript(std::move(script));
    for (int i = 0; i < 5000 && o.host().frame(); ++i) {
    }
    return o.host().framesRun() - before;
  }
  PuzzleController* puzzle() {
    auto* g = o.scene().findComponent<GameController>();
    return g && g->isLive() ? g->puzzle.get() : nullptr;
  }
  std::string shotPath(const std::string& name) const { return (o.dir() / (name + ".png")).string(); }

  Offscreen o;
  bool loaded = false;
};

std::string at(Vec2 p) {
  std::ostringstream s;
  s << p.x << " " << p.y;
  return s.str();
}

TEST(SdlScript, AScreenshotOfAPhotoBeingReadShowsTheFrameItNames) {
  Game g(app::GameData::kMakeYourOwnScene);
  ASSERT_TRUE(g.loaded);
  // A photo that takes far longer to read than a few frames take to run.
  TextureImage photo(2400, 1800);
  for (std::size_t i = 0; i < photo.pixelCount(); ++i) photo.data()[i] = {230, 40, 200, 255};
  const auto file = g.o.dir() / "photo.png";
  const std::vector<std::uint8_t> png = ImageCodec::encodePng(photo);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  auto* picker = g.o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  picker->SetGrid(3, 3);
  picker->ChooseExternal(file.string());
  picker->Generate();

  // A player sees the puzzle a few frames after Generate: so does the screenshot of those frames.
  g.play("4 screenshot " + g.shotPath("cut") + "\n5 end\n");
  ASSERT_NE(g.puzzle(), nullptr) << "the photo was read and cut before frame 4";
  const TexturePtr shot = sdl::loadPictureFile(g.shotPath("cut"), g.o.engine().log());
  ASSERT_NE(shot, nullptr);
  int photoPixels = 0;
  for (std::size_t i = 0; i < shot->pixelCount(); ++i) photoPixels += near(shot->data()[i], {230, 40, 200, 255}, 30);
  EXPECT_GT(photoPixels, 500) << "the pieces show in the screenshot";
}

TEST(SdlScript, AWaitHoldsTheScriptUntilTheSceneItNamesIsShown) {
  Game g(app::GameData::kStartScene);
  ASSERT_TRUE(g.loaded);
  // The key before the wait is pressed once; the screenshot and the end come after the menu is up.
  const int frames = g.play("0 key f2\n0 wait scene scenes/Menu\n0 screenshot " + g.shotPath("menu") + "\n1 end\n");
  EXPECT_EQ(g.o.scene().path(), "scenes/Menu");
  EXPECT_GT(frames, 200) << "the splash runs its course first";
  const TexturePtr shot = sdl::loadPictureFile(g.shotPath("menu"), g.o.engine().log());
  ASSERT_NE(shot, nullptr);
  SceneNode* play = g.o.scene().find("Play Button");
  ASSERT_NE(play, nullptr);
  const Vec2 c = play->getComponent<UIRect>()->screenRect().center() + Vec2{-90, 0};
  EXPECT_TRUE(near(shot->data()[static_cast<std::size_t>(c.y) * static_cast<std::size_t>(shot->width()) +
                                static_cast<std::size_t>(c.x)],
                   {46, 139, 87, 255}, 12))
      << "the screenshot is of the menu, its Play button green";
}

TEST(SdlScript, AWaitForThePuzzleAndForStillnessEndsWhenThePiecesHaveLanded) {
  Game g(app::GameData::kMakeYourOwnScene);
  ASSERT_TRUE(g.loaded);
  SceneNode* generate = g.o.scene().find("Generate Button");
  ASSERT_NE(generate, nullptr);
  const Vec2 tap = generate->getComponent<UIRect>()->screenRect().center();
  g.play("0 down 0 " + at(tap) + "\n1 up 0\n2 wait puzzle\n2 wait still\n3 end\n");
  PuzzleController* p = g.puzzle();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g.o.engine().taskCount(), 0u) << "no piece glides any more";
  for (const std::int32_t id : p->movedPieces) {
    const PuzzlePiece& piece = p->pieces[static_cast<std::size_t>(id)];
    EXPECT_LT(distance(piece.transform->position(), piece.targetPosition), 1e-3f) << "piece " << id;
  }
}

TEST(SdlScript, AWaitForAStateNeverReachedGivesUpAndSaysSo) {
  Game menu("scenes/Menu", true);
  ASSERT_TRUE(menu.loaded);
  const int frames = menu.play("0 wait won\n1 end\n");
  EXPECT_EQ(frames, sdl::SdlHost::kMaxWaitFrames + 1) << "held that long, then frame 0 ran";
  EXPECT_TRUE(menu.o.engine().log().containsPart(LogLevel::Error, "wait for won (line 1) gave up"));
}

}  // namespace
}  // namespace tess
