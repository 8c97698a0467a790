// The shipped game played as a new player meets it, in the headless host: the splash, the menu, the
// level select, the first level with its dialog, the win panel's way on, and what a restart keeps.
#include "GameKit.h"

#include "navigation/LevelManager.h"
#include "navigation/MainMenu.h"
#include "navigation/SimpleDialog.h"
#include "platform/AudioSource.h"
#include "platform/UIButton.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/services/SimulatedAdSdk.h"

namespace tess::test {
namespace {

// Each test starts from a GameKit host and checks that its data opened before touching the engine.
// These helpers add only what is special to walking the game's own path: reading a level button's
// state and getting from the start scene to the level select.
class PlayThrough : public GameKit {
 protected:
  // A level counts as open only when its button node exists, carries a UIButton and is
  // interactable. A missing button therefore reads the same as a locked one, which matters when
  // expecting false.
  bool unlocked(int level) {
    SceneNode* n = scene().find("Button" + std::to_string(level));
    auto* b = n ? n->getComponent<UIButton>() : nullptr;
    return b && b->interactable;
  }
  /// From the start scene to the level select, through the splash and the menu's Play button.
  void startToLevelSelect() {
    // A failed ASSERT returns from this helper only, so the calling test carries on and fails
    // again at its own next check.
    ASSERT_TRUE(engine().loadSceneNow(app::GameData::startScene(engine()))) << errors();
    ASSERT_EQ(scenePath(), "scenes/Splash");
    ASSERT_TRUE(waitForScene("scenes/Menu", 6 * 60)) << "the splash moves on to the menu";
    tap("Play Button");
    ASSERT_TRUE(waitForScene("scenes/SelectLevel", 3));
  }
};

TEST_F(PlayThrough, AFreshInstallPlaysLevelOneOnToLevelTwoAndARestartKeepsWhatWasReached) {
  ASSERT_TRUE(opened) << errors();
  startToLevelSelect();
  EXPECT_TRUE(unlocked(1));
  EXPECT_FALSE(unlocked(2)) << "a fresh install opens the first level only";

  tap("Button1");
  ASSERT_TRUE(waitForScene("scenes/levels/Level001", 3));
  // The puzzle is looked up only after a frame has run, because a scene's components start in its
  // first frames.
  host.step();
  ASSERT_NE(puzzle(), nullptr) << "the level cut its picture as it opened\n" << errors();
  EXPECT_EQ(puzzle()->pieces.size(), 6u);
  EXPECT_FALSE(puzzle()->movedPieces.empty()) << "scattered";

  // A new player is shown how to play, with the game held still, until the last message.
  ASSERT_TRUE(shown("Dialog Window"));
  EXPECT_EQ(engine().time().timeScale(), 0);
  // The limit of 20 taps keeps a dialog that never closes from hanging the test; the expectation
  // below fails instead.
  for (int i = 0; i < 20 && shown("Tutorial"); ++i) tap("Dialog Next Button");
  EXPECT_FALSE(shown("Tutorial")) << "the dialog went after its last message";
  EXPECT_EQ(engine().time().timeScale(), 1) << "and the game runs";

  // The music is switched off inside a level so that the menu, a different scene with its own
  // player, can be checked for the same setting further down.
  tap("Pause Button");
  tap("Music Toggle");
  tap("Resume Button");
  ASSERT_NE(game(), nullptr);
  ASSERT_TRUE(game()->musicPlayer);
  EXPECT_FALSE(game()->musicPlayer->enabled()) << "the level's music is off";

  ASSERT_TRUE(solve()) << puzzle()->movedPieces.size() << " pieces left";
  host.step(5);
  ASSERT_TRUE(shown("Win Panel"));
  tap("Next Button");
  ASSERT_TRUE(waitForScene("scenes/levels/Level002", 3));
  // The fallback is 1, so a preference that was never written reads as 1 and fails here instead of
  // passing by accident.
  EXPECT_EQ(engine().prefs().getInt("ReachedLevel", 1), 2);
  host.step();
  ASSERT_NE(puzzle(), nullptr);
  EXPECT_FALSE(shown("Tutorial")) << "the dialog belongs to the first level";

  // Half of level 2, then back to the menu by the pause panel.
  const std::size_t before = puzzle()->movedPieces.size();
  // One drag may not bring a piece home, so up to five are tried. The loop ends as soon as the
  // count of loose pieces changes, and that count is what the restarted game must show again.
  for (int attempt = 0; attempt < 5 && puzzle()->movedPieces.size() == before; ++attempt) dragOnePieceHome();
  const std::size_t left = puzzle()->movedPieces.size();
  ASSERT_LT(left, before) << "a piece went home";
  tap("Pause Button");
  tap("Pause Menu Button");
  ASSERT_TRUE(waitForScene("scenes/Menu", 3));
  host.step();
  auto* menu = scene().findComponent<MainMenu>();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->musicPlayer) << "the menu made its music player";
  EXPECT_FALSE(menu->musicPlayer->enabled()) << "music switched off in a level stays off in the menu";
  ASSERT_TRUE(menu->musicToggleUI);
  EXPECT_FALSE(menu->musicToggleUI->isOn());

  // Quit and start again.
  host.quit();
  // The quit comes before the preferences restart, so whatever the game saves while quitting is
  // part of what is checked below.
  host.restartPrefs();
  startToLevelSelect();
  EXPECT_TRUE(unlocked(1));
  EXPECT_TRUE(unlocked(2));
  EXPECT_FALSE(unlocked(3)) << "level 3 stays locked until level 2 is cleared";
  tap("Button2");
  ASSERT_TRUE(waitForScene("scenes/levels/Level002", 3));
  host.step(2);
  ASSERT_NE(puzzle(), nullptr);
  EXPECT_EQ(puzzle()->movedPieces.size(), left) << "the half-done level is as it was left";
}

// All three cases run in one host, so preferences and the advertisement count carry over from one
// to the next. Level 2 shows none, level 3 shows one, and level 3 with failing loads shows none
// yet still opens level 4.
TEST_F(PlayThrough, EveryThirdLevelOffersAnAdvertisementOnTheWayOnAndWithoutANetworkTheGameGoesOn) {
  ASSERT_TRUE(opened) << errors();
  auto* ads = dynamic_cast<SimulatedAdSdk*>(engine().ads());
  ASSERT_NE(ads, nullptr);
  engine().prefs().setInt("TutorialSeen", 1);
  struct Case {
    int level;
    bool network;
    bool adShown;
  };
  for (const Case c : {Case{2, true, false}, Case{3, true, true}, Case{3, false, false}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.network ? "" : " without a network"));
    // This must be set before the scene loads, since the advertisement is fetched during the 40
    // frames that follow.
    ads->settings().failLoads = !c.network;
    engine().prefs().setInt("ReachedLevel", c.level);
    const int shownBefore = ads->shownCount();
    // The level number doubles as the index in the build list: level 3 is loaded as index 3, and
    // its Next button must lead to index 4.
    ASSERT_TRUE(engine().loadSceneNow(c.level)) << errors();
    host.step(40);  // the advertisement loads meanwhile
    ASSERT_TRUE(solve());
    host.step(5);
    tap("Next Button");
    host.step();
    EXPECT_EQ(scene().buildIndex(), c.level + 1) << "the next level opens";
    // Only the difference counts, because the total still includes advertisements from earlier
    // cases.
    EXPECT_EQ(ads->shownCount() - shownBefore, c.adShown ? 1 : 0);
    SceneNode* panel = scene().find(SimulatedAdSdk::kPanelName);
    EXPECT_EQ(panel != nullptr && panel->activeInHierarchy(), c.adShown);
    // An open advertisement holds the time scale at 0, so it has to be closed before the check
    // that the game runs again.
    if (panel) tap("Close");
    host.step(2);
    EXPECT_EQ(engine().time().timeScale(), 1) << "the game runs after the advertisement";
  }
}

TEST_F(PlayThrough, ButtonsOpenTheScenesAPlayerExpectsAndAMissingSceneLeavesTheGameGoingOn) {
  ASSERT_TRUE(opened) << errors();
  engine().prefs().setInt("TutorialSeen", 1);
  struct Case {
    const char* scene;
    const char* button;
    const char* opens;
  };
  // Every row loads its scene directly, so no row depends on where the one before it ended. Level
  // 120 is listed for its Next button, which leads to the finale and not to another level.
  const Case cases[] = {
      {"scenes/Menu", "Play Button", "scenes/SelectLevel"},
      {"scenes/Menu", "Make Your Own Button", "scenes/MakeYourOwn"},
      {"scenes/SelectLevel", "Back Button", "scenes/Menu"},
      {"scenes/SelectLevel", "Button1", "scenes/levels/Level001"},
      {"scenes/levels/Level007", "Pause Levels Button", "scenes/SelectLevel"},
      {"scenes/levels/Level007", "Pause Menu Button", "scenes/Menu"},
      {"scenes/levels/Level007", "Win Levels Button", "scenes/SelectLevel"},
      {"scenes/levels/Level007", "Again Button", "scenes/levels/Level007"},
      {"scenes/levels/Level120", "Next Button", "scenes/Finale"},
      {"scenes/Finale", "Finale Menu Button", "scenes/Menu"},
      {"scenes/Finale", "Finale Levels Button", "scenes/SelectLevel"},
      {"scenes/MakeYourOwn", "Menu Button", "scenes/Menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ": " + c.button);
    ASSERT_TRUE(engine().loadSceneNow(c.scene)) << errors();
    host.step();
    SceneNode* n = scene().find(c.button);
    auto* b = n ? n->getComponent<UIButton>() : nullptr;
    ASSERT_NE(b, nullptr);
    b->onClick.invoke();  // also buttons of panels that are not up yet
    host.step();
    EXPECT_EQ(scenePath(), c.opens);
  }

  // The scene paths the game's components know by name but the game does not ship.
  ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
  for (const char* missing : {"Scenes/Main/SelectLevel", "_Tessarine/Animal/level1", "SampleScene"}) {
    // Clearing the log first means a scene name found in the errors can only come from this
    // request.
    host.log().clear();
    engine().loadScene(missing);
    host.step();
    EXPECT_NE(errors().find(missing), std::string::npos) << "the engine names the missing scene";
    EXPECT_EQ(scenePath(), "scenes/Menu");
  }
  // Valid indices run from 0 to size - 1, so the size itself is the first one past the end. The
  // request must leave the menu open, just as an unknown name does.
  engine().loadScene(static_cast<int>(engine().buildList().size()));
  host.step();
  EXPECT_EQ(scenePath(), "scenes/Menu");
  tap("Play Button");
  EXPECT_TRUE(waitForScene("scenes/SelectLevel", 3)) << "the game goes on";
}

// Every tap gets an answer: one skips the splash, one on a locked level says why it is locked; the guide
// speaks of what the player holds and closes with "Play"; the win screen shows only what it can do.
TEST_F(PlayThrough, ATapSkipsTheSplashALockedLevelSaysWhyAndTheWinScreenOffersOnlyItsWaysOn) {
  ASSERT_TRUE(opened) << errors();
  ASSERT_TRUE(engine().loadSceneNow(app::GameData::startScene(engine()))) << errors();
  host.step(10);
  host.touchDown(0, {180, 320});
  host.step();
  host.touchUp(0);
  EXPECT_TRUE(waitForScene("scenes/Menu", 3)) << "a tap skips the splash";

  tap("Play Button");
  ASSERT_TRUE(waitForScene("scenes/SelectLevel", 3));
  EXPECT_FALSE(shown("Locked Notice"));
  tap("Button3");
  EXPECT_EQ(scenePath(), "scenes/SelectLevel");
  EXPECT_TRUE(shown("Locked Notice")) << "a locked level answers a tap";
  SceneNode* notice = scene().find("Locked Notice Text");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->getComponent<UIText>()->text, "Level 3 is locked: finish level 1 to open level 2");
  EXPECT_EQ(LevelManager::LockedText(2, 1), "Level 2 is locked: finish level 1 to open it");
  host.step(3 * 60);
  EXPECT_FALSE(shown("Locked Notice")) << "and goes away";

  tap("Button1");
  ASSERT_TRUE(waitForScene("scenes/levels/Level001", 3));
  host.step();
  auto* dialog = scene().findComponent<SimpleDialog>();
  ASSERT_NE(dialog, nullptr);
  auto* next = scene().find("Dialog Next Button Label")->getComponent<UIText>();
  EXPECT_NE(dialog->messages[1].text.find("Touch a piece"), std::string::npos) << "fingers, on a phone";
  EXPECT_EQ(next->text, "Next");
  for (int i = 0; i < 20 && dialog->currentMessageIndex() + 1 < static_cast<int>(dialog->messages.size()); ++i)
    tap("Dialog Next Button");
  EXPECT_EQ(next->text, "Play") << "the last page leads into the game";
  tap("Dialog Next Button");
  EXPECT_FALSE(shown("Tutorial"));

  const char* playing[] = {"Hint Button", "Edges Button", "Preview Button", "Pause Button"};
  for (const char* name : playing) EXPECT_TRUE(shown(name)) << name;
  ASSERT_TRUE(solve());
  host.step(5);
  ASSERT_TRUE(shown("Win Panel"));
  for (const char* name : playing) EXPECT_FALSE(shown(name)) << name << " has nothing to do on the win screen";
  EXPECT_TRUE(shown("Next Button"));

  // With a mouse the guide speaks of its buttons and wheel.
  engine().prefs().deleteKey("TutorialSeen");
  engine().input().setMouseAvailable(true);
  ASSERT_TRUE(engine().loadSceneNow("scenes/levels/Level001")) << errors();
  host.step();
  dialog = scene().findComponent<SimpleDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->messages[1].text.find("left button"), std::string::npos);
  EXPECT_NE(dialog->messages[3].text.find("mouse wheel"), std::string::npos);
  EXPECT_NE(dialog->messages[4].text.find("right"), std::string::npos);
}

// The device's Back button (Escape) goes back one screen: the level select, the chooser opened from the
// menu and the closing screen lead back to the menu; in a level it pauses and resumes.
// A browser page shows the splash picture while the game downloads: told so, the game opens at the menu
// and goes on from there as usual; a game not told so still starts with the splash.
TEST_F(PlayThrough, ASplashTheHostAlreadyShowedIsNotShownAgain) {
  ASSERT_TRUE(opened) << errors();
  EXPECT_EQ(app::GameData::startScene(engine(), false), "scenes/Splash");
  ASSERT_TRUE(engine().loadSceneNow(app::GameData::startScene(engine(), true))) << errors();
  EXPECT_EQ(scenePath(), "scenes/Menu");
  host.step(2);
  tap("Play Button");
  EXPECT_TRUE(waitForScene("scenes/SelectLevel", 3)) << errors();
}

TEST_F(PlayThrough, TheBackKeyGoesBackOneScreen) {
  ASSERT_TRUE(opened) << errors();
  engine().prefs().setInt("TutorialSeen", 1);
  auto back = [&] {
    host.releaseKey(Key::Escape);
    host.step(2);
  };
  struct Case {
    const char* scene;
    const char* backTo;
  };
  for (const Case& c : {Case{"scenes/SelectLevel", "scenes/Menu"}, Case{"scenes/MakeYourOwn", "scenes/Menu"},
                        Case{"scenes/Finale", "scenes/Menu"}, Case{"scenes/Menu", "scenes/Menu"}}) {
    SCOPED_TRACE(c.scene);
    ASSERT_TRUE(engine().loadSceneNow(c.scene)) << errors();
    host.step();
    back();
    EXPECT_EQ(scenePath(), c.backTo);
  }

  ASSERT_TRUE(engine().loadSceneNow("scenes/levels/Level002")) << errors();
  host.step(2);
  back();
  EXPECT_EQ(scenePath(), "scenes/levels/Level002");
  EXPECT_TRUE(scene().find("Pause Panel")->activeInHierarchy());
  EXPECT_EQ(engine().time().timeScale(), 0);
  back();
  EXPECT_FALSE(scene().find("Pause Panel")->activeInHierarchy());
  EXPECT_EQ(engine().time().timeScale(), 1);
}

}  // namespace
}  // namespace tess::test
