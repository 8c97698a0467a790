// The splash screen, the main menu's music and sound switches, and the rotator.
#include "NavigationFixture.h"

#include "navigation/MainMenu.h"
#include "navigation/Rotation.h"
#include "navigation/Splash.h"
#include "platform/AudioSource.h"
#include "platform/TableColour.h"
#include "platform/UIImage.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"

#include <cmath>
#include <memory>

namespace tess::test {
namespace {

// Runs the splash, the main menu and the rotator in a headless host that moves one frame with each
// host.step(). The fixtures' constructors only register scene builders; a builder runs when its
// scene loads, so a test sets fixture members or prefs first and loads afterwards. What happened
// is then read from the loaded components, the prefs, the log and the recorded audio events. Clips
// are told apart by their names alone.
AudioClipPtr clip(const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->length = 1;
  return c;
}

class SplashScreen : public NavigationTest {
 protected:
  // The scene builder copies these into the splash at load, so a test must change them before it
  // calls run().
  float animationTime = 1, stayTime = 2;
  bool withPicture = true;
  Rgba pictureColor{0.2f, 0.4f, 0.6f, 1};
  Rgba lastColor;  // the picture's colour in the splash's last frame

  SplashScreen() {
    addScene("Splash", [this](Scene& s) {
      SceneNode& n = s.createNode("SplashScreen");
      auto& splash = n.addComponent<Splash>();
      splash.animationTime = animationTime;
      splash.stayTime = stayTime;
      if (withPicture) {
        auto& image = s.createNode("Picture").addComponent<UIImage>();
        image.color = pictureColor;
        splash.splashTexture = &image;
      }
    });
    // Splash already has content, so setBuild keeps its builder; Menu has none and is registered
    // with just its name node.
    setBuild({"Splash", "Menu"});
    // A fixed frame turns indices into times: alphas[49] is taken after the 50th frame, about 0.5
    // s in.
    host.setFrameDuration(0.01f);
  }
  UIImage& picture() { return *host.scene().find("Picture")->getComponent<UIImage>(); }

  /// Runs the splash to its end; the picture's alpha after every frame, and the game time of the load.
  float run(std::vector<float>* alphas = nullptr) {
    // EXPECT rather than ASSERT, because a fatal assertion returns void and this function returns
    // a float.
    EXPECT_TRUE(engine().loadSceneNow("Splash"));
    // 2000 frames of 0.01 s are 20 s, far beyond the longest splash here (6 s), so -1 means that
    // it never moved on.
    for (int frame = 0; frame < 2000; ++frame) {
      host.step();
      // Has to come before picture(): the menu scene has no Picture node to look up.
      if (where() != "Splash") return engine().time().gameTime();
      // Copied every frame because the image goes with its scene, while the tests compare the
      // colour after the splash has left.
      if (withPicture) lastColor = picture().color;
      if (alphas && withPicture) alphas->push_back(lastColor.a);
    }
    return -1;
  }
};

TEST_F(SplashScreen, FadesInStaysFadesOutAndMovesOnAfterAboutFourSeconds) {
  std::vector<float> alphas;
  const float left = run(&alphas);
  // One second in, two of stay and one out make 4 s; the upper bound leaves room for a few extra
  // frames.
  EXPECT_GT(left, 4.0f);
  EXPECT_LT(left, 4.06f);
  // Fatal, since the checks below index up to 350.
  ASSERT_GT(alphas.size(), 350u);
  EXPECT_NEAR(alphas[49], 0.5f, 0.02f);  // half way in after half a second
  // Both samples lie in the stay, at about 1 s and 2 s, so the alpha must not move between them.
  EXPECT_NEAR(alphas[200], alphas[100], 1e-6f);
  EXPECT_NEAR(alphas[100], 1.0f, 0.02f);
  // About 3.5 s in: the fade-out starts at 3 s and takes one second.
  EXPECT_NEAR(alphas[350], 0.5f, 0.05f);  // half way out
  EXPECT_NEAR(alphas.back(), 0.0f, 0.02f);
  EXPECT_EQ(engine().time().timeScale(), 1);
}

TEST_F(SplashScreen, KeepsThePicturesColourAndLetsTheAlphaOvershootOnLongFades) {
  animationTime = 2;
  std::vector<float> alphas;
  const float left = run(&alphas);
  EXPECT_NEAR(left, 6.0f, 0.06f);
  // The alpha changes by one per second whatever animationTime is, so a two-second fade climbs to
  // about 2 instead of stopping at 1.
  EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.end()), 2.0f, 0.03f);
  EXPECT_GT(alphas[450], 1.0f);  // still fully opaque a second into the fade-out
  EXPECT_TRUE(lastColor.r == pictureColor.r && lastColor.g == pictureColor.g && lastColor.b == pictureColor.b);
}

TEST_F(SplashScreen, ShortFadesNeverReachFullOpacity) {
  animationTime = 0.5f;
  std::vector<float> alphas;
  run(&alphas);
  // The same rate of one per second gives only 0.5 in half a second.
  EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.end()), 0.5f, 0.02f);
}

TEST_F(SplashScreen, WithoutAPictureItMovesOnAtOnceAndRunsTheGameAtFullSpeed) {
  withPicture = false;
  // A stopped clock makes the last check mean something: with the scale already at 1, it would
  // pass even if the splash never set it.
  engine().time().setTimeScale(0);
  ASSERT_TRUE(engine().loadSceneNow("Splash"));
  host.step();
  EXPECT_EQ(where(), "Menu");  // after its first frame
  EXPECT_EQ(engine().time().timeScale(), 1);
}

TEST_F(SplashScreen, AtTheEndOfTheBuildItReportsOnceAndStays) {
  setBuild({"Splash"});
  EXPECT_EQ(run(), -1);
  // The splash lives on for all 2000 frames of run(), so a count of one shows that the failed load
  // is not tried and reported again each frame.
  EXPECT_EQ(host.log().count(LogLevel::Error, host.log().entries().back().text), 1);
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "build index 1"));
}

class Menu : public NavigationTest {
 protected:
  // When false, the scene leaves both player fields unset and MainMenu has to make its own. Read
  // at load, so set it before openMenu().
  bool givePlayers = false;
  // Points into the loaded scene; openMenu() must renew it after every load.
  MainMenu* menu = nullptr;

  Menu() {
    addScene("Menu", [this](Scene& s) {
      SceneNode& n = s.createNode("MenuLogic");
      auto& m = n.addComponent<MainMenu>();
      m.musicMain = clip("menu");
      m.soundClick = clip("click");
      m.musicToggleUI = &button(s, "MusicToggle", {0.2f, 0.2f}).node().addComponent<UIToggle>();
      m.soundToggleUI = &button(s, "SoundToggle", {0.8f, 0.2f}).node().addComponent<UIToggle>();
      // Bound by operation name, so a renamed SetMusicActive would break this at run time, not at
      // compile time.
      m.musicToggleUI->onValueChanged.bindWidgetValue(m, "SetMusicActive");
      m.soundToggleUI->onValueChanged.bindWidgetValue(m, "SetSoundActive");
      if (givePlayers) {
        m.musicPlayer = &s.createNode("Music").addComponent<AudioSource>();
        m.soundPlayer = &s.createNode("Sounds").addComponent<AudioSource>();
      }
    });
    setBuild({"Splash", "Menu", "Level"});
  }
  // The step gives MainMenu its first frame before a test looks at it. A failed ASSERT here leaves
  // only this helper, and the calling test runs on.
  void openMenu() {
    ASSERT_TRUE(engine().loadSceneNow("Menu"));
    host.step();
    menu = host.scene().find("MenuLogic")->getComponent<MainMenu>();
  }
  // Dereferences musicPlayer, so a test must know that the player exists before it calls this.
  std::string playing() { return host.audio().currentClip(*menu->musicPlayer); }
};

TEST_F(Menu, CreatesItsPlayersAndStartsTheLoopingMenuMusic) {
  openMenu();
  ASSERT_TRUE(menu->musicPlayer && menu->soundPlayer);
  EXPECT_NE(menu->musicPlayer.get(), menu->soundPlayer.get());
  EXPECT_EQ(&menu->musicPlayer->node(), &menu->node());
  EXPECT_TRUE(menu->musicPlayer->loop);
  EXPECT_EQ(playing(), "menu");
  EXPECT_TRUE(menu->musicToggleUI->isOn());

  menu->PlaySound(menu->soundClick);
  ASSERT_FALSE(host.audio().events().empty());
  EXPECT_EQ(host.audio().events().back().kind, RecordingAudioOutput::Kind::OneShot);
  EXPECT_EQ(host.audio().events().back().clip, "click");
}

TEST_F(Menu, MakesNoPlayersWithoutClipsAndDoesNotStartPlayersTheSceneGives) {
  // The registered builder looks up its content at load time, so replacing the map entry is enough
  // to change the scene.
  content["Menu"] = [](Scene& s) { s.createNode("MenuLogic").addComponent<MainMenu>(); };
  openMenu();
  EXPECT_FALSE(menu->musicPlayer);
  EXPECT_FALSE(menu->soundPlayer);
  menu->SetMusicActive(false);  // no player: nothing to switch, nothing stored
  EXPECT_FALSE(prefs().hasKey("MusicPlayer"));

  content.erase("Menu");
  addScene("Menu", [](Scene& s) {
    auto& m = s.createNode("MenuLogic").addComponent<MainMenu>();
    m.musicMain = clip("menu");
    m.musicPlayer = &s.createNode("Music").addComponent<AudioSource>();
  });
  openMenu();
  // The clip is set here as well, so the silence comes from the scene having supplied the player.
  EXPECT_EQ(playing(), "");
}

TEST_F(Menu, MusicSwitchedOffInALevelStaysOffInTheMenu) {
  // Stored before the load, as an earlier visit to a level would leave them.
  prefs().setInt("MusicPlayer", 0);
  prefs().setInt("SoundPlayer", 0);
  openMenu();
  ASSERT_TRUE(menu->musicPlayer);
  EXPECT_FALSE(menu->musicPlayer->enabled());
  EXPECT_FALSE(menu->musicPlayer->isPlaying());
  EXPECT_FALSE(menu->musicToggleUI->isOn());
  EXPECT_FALSE(menu->soundPlayer->enabled());
  EXPECT_FALSE(menu->soundToggleUI->isOn());
  // The default of -1 tells a missing key from a stored 0; opening the menu must leave the stored
  // choice as it was.
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 0);

  menu->PlaySound(menu->soundClick);
  menu->PlayMusic(menu->musicMain);
  EXPECT_FALSE(menu->musicPlayer->isPlaying());
  for (const auto& e : host.audio().events()) EXPECT_NE(e.kind, RecordingAudioOutput::Kind::OneShot);
}

TEST_F(Menu, TheTogglesSwitchAndRememberMusicAndSounds) {
  openMenu();
  tap({0.2f, 0.2f});
  EXPECT_FALSE(menu->musicToggleUI->isOn());
  EXPECT_FALSE(menu->musicPlayer->isPlaying());
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 0);

  // Drops the events so far, so that the last one checked below stems from the second tap.
  host.audio().clear();
  tap({0.2f, 0.2f});
  EXPECT_TRUE(menu->musicToggleUI->isOn());
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 1);
  EXPECT_EQ(playing(), "menu");
  ASSERT_FALSE(host.audio().events().empty());
  EXPECT_EQ(host.audio().events().back().kind, RecordingAudioOutput::Kind::Play);  // from the beginning

  tap({0.8f, 0.2f});
  EXPECT_FALSE(menu->soundPlayer->enabled());
  EXPECT_EQ(prefs().getInt("SoundPlayer", -1), 0);

  // The next visit applies the stored switches, also to players the scene gives.
  givePlayers = true;
  openMenu();
  EXPECT_TRUE(menu->musicPlayer->enabled());
  EXPECT_FALSE(menu->soundPlayer->enabled());
  EXPECT_FALSE(menu->soundToggleUI->isOn());
}

TEST_F(Menu, TheTableButtonGoesRoundTheColoursAndRemembersThem) {
  openMenu();
  // The fixture's scene has no table label, so one is added to the running scene and handed to the
  // menu.
  UIText& label = host.scene().createNode("TableLabel").addComponent<UIText>();
  menu->tableLabel = &label;
  EXPECT_FALSE(prefs().hasKey("TableColour"));  // nothing chosen yet: the puzzles keep their own table
  // Five presses for four colours: the last one proves the wrap back to Felt.
  for (const char* name : {"Felt", "Wood", "Light", "Dark", "Felt"}) {
    menu->NextTableColour();
    EXPECT_EQ(label.text, std::string("Table: ") + name);
  }
  // Stored numbers start at 1, so Felt, the first colour, is 1 and not 0.
  EXPECT_EQ(prefs().getInt("TableColour", -1), 1);

  // A stored number no colour has reads as never chosen, and the button starts from the first again.
  prefs().setInt("TableColour", 9);
  EXPECT_FALSE(TableColour::chosen(prefs()));
  menu->NextTableColour();
  EXPECT_EQ(label.text, "Table: Felt");
}

TEST_F(Menu, LoadLevelRunsTheGameAtFullSpeedAndOpensTheBuildIndex) {
  openMenu();
  engine().time().setTimeScale(0);
  // Index 2 is the third entry of the build list {Splash, Menu, Level}.
  menu->LoadLevel(2);
  host.step();
  EXPECT_EQ(where(), "Level");
  EXPECT_EQ(engine().time().timeScale(), 1);

  openMenu();
  // The list ends at index 2, so this load must fail, be logged and leave the menu open.
  menu->LoadLevel(7);
  host.step();
  EXPECT_EQ(where(), "Menu");
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "build index 7"));
}

TEST_F(NavigationTest, RotatorTurnsItsNodePerPressAboutItsOwnAxes) {
  struct Case {
    Vec3 axis;
    float speed;
    int lefts, rights;
    Vec3 euler;
  };
  // Each left press turns by speed times axis and each right press turns back: 2 lefts and 1 right
  // at 10 give 10, and a single right gives -10, read as 350. The axis is not normalised: {0, 0,
  // 2} at 15 turns 30 a press, so three presses make 90.
  for (const Case c : {Case{{0, 0, 1}, 10, 2, 1, {0, 0, 10}}, Case{{0, 0, 1}, 10, 0, 1, {0, 0, 350}},
                       Case{{1, 0, 0}, 30, 1, 0, {30, 0, 0}}, Case{{0, 0, 2}, 15, 3, 0, {0, 0, 90}}}) {
    // Captures the case by reference, so the scene must load within this iteration; the next one
    // replaces the builder.
    addScene("Wheel", [&](Scene& s) {
      SceneNode& n = s.createNode("Rotor");
      n.setLocalRotation(Quat::euler(0, 0, 0));
      auto& r = n.addComponent<Rotation>();
      r.rotationAxis = c.axis;
      r.rotationSpeed = c.speed;
    });
    ASSERT_TRUE(engine().loadSceneNow("Wheel"));
    host.step();
    auto* r = host.scene().find("Rotor")->getComponent<Rotation>();
    for (int i = 0; i < c.lefts; ++i) r->RotateLeft();
    for (int i = 0; i < c.rights; ++i) r->RotateRight();
    const Vec3 e = r->node().localRotation().eulerAngles();
    EXPECT_NEAR(e.x, c.euler.x, 1e-3f);
    EXPECT_NEAR(e.y, c.euler.y, 1e-3f);
    EXPECT_NEAR(e.z, c.euler.z, 1e-3f);
  }
}

}  // namespace
}  // namespace tess::test
