// The desktop host's frames: a frame that looks like the last one is not drawn again (an idle game
// must not keep a phone's or a laptop's processor busy), F11 and Alt+Enter switch full screen, and the
// window comes back at the size it was left at.

#include "OffscreenKit.h"

#include "platform/PrefsStore.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/hosts/headless/InputScript.h"
#include "platform/services/PrefsFile.h"

namespace tess {
namespace {

using namespace testkit;

void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(SdlFrames, AStillSceneIsDrawnOnceAndEveryChangeIsDrawn) {
  Offscreen o(200, 200, false, true);
  o.addCamera();
  SpriteRenderer& square = o.addSprite("square", kRed, {0, 0, 0});
  SceneNode& label = o.scene().createNode("Label");
  label.addComponent<UIRect>().placeCentered({0.5f, 0.5f}, {100, 30});
  UIText& text = label.addComponent<UIText>();
  text.text = "0:00";

  o.step(30);
  EXPECT_EQ(o.host().framesDrawn(), 1) << "thirty frames of a still scene";
  EXPECT_TRUE(near(o.pixel(100, 100), kRed)) << "the undrawn frames still show the scene";

  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a glide step",
       [&] {
         square.node().setLocalPosition({0.5f, 0, 0});
       }},
      {"a fade step",
       [&] {
         square.color = {1, 1, 1, 0.5f};
       }},
      {"a clock's text", [&] { text.text = "0:01"; }},
      {"new pixels", [&] { square.sprite->texture->apply(); }},
      {"the camera's zoom", [&] { o.scene().mainCamera()->orthographicSize = 4; }},
  };
  for (const Change& c : changes) {
    const int before = o.host().framesDrawn();
    c.apply();
    o.step();
    EXPECT_EQ(o.host().framesDrawn(), before + 1) << c.name;
    o.step(3);
    EXPECT_EQ(o.host().framesDrawn(), before + 1) << c.name << ", then still";
  }
  // What is shown is the changed scene: the square moved right by half a unit and is half see-through.
  EXPECT_FALSE(near(o.pixel(60, 100), kRed, 40));

  // A colour change too small for the screen to show draws nothing.
  const int before = o.host().framesDrawn();
  square.color = {1, 1, 1, 0.5f + 0.0004f};
  o.step();
  EXPECT_EQ(o.host().framesDrawn(), before);
}

TEST(SdlFrames, AScriptedScreenshotIsAlwaysOfAFreshDrawing) {
  Offscreen o(200, 200, false, true);
  o.addCamera();
  o.addSprite("square", kGreen, {0, 0, 0});
  o.step(5);
  const int before = o.host().framesDrawn();
  InputScript script = InputScript::parse("0 screenshot " + (o.dir() / "still.png").string() + "\n");
  ASSERT_TRUE(script.ok());
  o.host().setScript(std::move(script));
  o.step();
  EXPECT_EQ(o.host().framesDrawn(), before + 1);
  TexturePtr shot = sdl::loadPictureFile((o.dir() / "still.png").string(), o.engine().log());
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(near(shot->data()[100 * static_cast<std::size_t>(shot->width()) + 100], kGreen));
}

TEST(SdlFrames, F11AndAltEnterSwitchFullScreenAndPlainEnterStaysTheGames) {
  Offscreen o;
  o.addCamera();
  key(SDL_KEYDOWN, SDLK_F11);
  key(SDL_KEYUP, SDLK_F11);
  o.step();
  EXPECT_TRUE(o.host().fullScreen());
  key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT);
  o.step();
  EXPECT_FALSE(o.host().fullScreen());
  EXPECT_FALSE(o.engine().input().keyReleased(Key::Enter)) << "Alt+Enter is the window's";
  key(SDL_KEYDOWN, SDLK_RETURN);
  key(SDL_KEYUP, SDLK_RETURN);
  o.step();
  EXPECT_FALSE(o.host().fullScreen());
  EXPECT_TRUE(o.engine().input().keyReleased(Key::Enter));
}

TEST(SdlFrames, TheWindowComesBackAtTheSizeItWasLeftAt) {
  const auto dir = std::filesystem::temp_directory_path() / ("tessarine-sdl-size-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  sdl::SdlHostOptions options;
  options.offscreen = true;
  options.sound = false;
  options.dataRoot = dir;
  options.width = 640;
  options.height = 480;
  options.rememberWindowSize = true;
  auto resized = [](int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = w;
    e.window.data2 = h;
    SDL_PushEvent(&e);
  };
  {
    sdl::SdlHost first(options);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.engine().screen().width, 640) << "nothing kept yet: the size asked for";
    resized(900, 700);
    ASSERT_TRUE(first.frame());
    // Full screen is not a size to come back at.
    first.setFullScreen(true);
    resized(1920, 1080);
    ASSERT_TRUE(first.frame());
  }
  {
    sdl::SdlHost second(options);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.engine().screen().width, 900);
    EXPECT_EQ(second.engine().screen().height, 700);
  }
  {
    // A kept size out of all reason (a damaged store) gives no window nobody could use.
    PrefsStore store = PrefsFile::store(dir / "prefs.store", nullptr);
    store.setInt(sdl::SdlHost::kWindowWidthKey, 3);
    ASSERT_TRUE(store.save());
  }
  {
    sdl::SdlHost third(options);
    EXPECT_EQ(third.engine().screen().width, 640);
  }
  options.rememberWindowSize = false;
  {
    sdl::SdlHost asked(options);
    EXPECT_EQ(asked.engine().screen().width, 640) << "a size asked for wins";
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace tess
