// Level choice and unlocking: the play button, the level buttons and their scenes, the two unlockers,
// the win panel's "next" and the fixed next-level and back buttons.
#include "NavigationFixture.h"

#include "navigation/BackButton3Script.h"
#include "navigation/Buttons.h"
#include "navigation/LevelManager.h"
#include "navigation/NextButtonAnimals.h"
#include "navigation/SceneLevelSelect.h"
#include "navigation/SceneSelectScript.h"
#include "navigation/next.h"
#include "platform/services/PrefsFile.h"

#include <filesystem>
#include <limits>
#include <memory>

#include <unistd.h>

namespace tess::test {
namespace {

namespace fs = std::filesystem;

constexpr int kButtons = 20;

// Both the scene builder and the taps use this, so a tap lands on the button it means. Level 13
// has i = 12: column 12 % 5 = 2 and row 12 / 5 = 2, which gives (0.4, 0.5).
Vec2 levelAnchor(int level) {  // four rows of five
  const int i = level - 1;
  return {0.1f + 0.15f * static_cast<float>(i % 5), 0.8f - 0.15f * static_cast<float>(i / 5)};
}

/// The level-select scene: buttons "Button1" … under "Levels", each bound like a shipped level button.
template <class Unlocker>
void buildLevelSelect(Scene& s, bool wipe = false) {
  SceneNode& levels = s.createNode("Levels");
  for (int level = 1; level <= kButtons; ++level) {
    UIButton& b = NavigationTest::button(s, "Button" + std::to_string(level), levelAnchor(level), &levels);
    auto& select = b.node().addComponent<SceneLevelSelect>();
    // The first of two bindings on each button. This one opens the scene named by the button's
    // node; the one bound at the end of the function hands the unlocker the level number.
    b.onClick.bind(select, "selectScene");
  }
  auto& unlocker = levels.addComponent<Unlocker>();
  // Set after the component has been added, so the wipe test relies on the unlocker reading it
  // only once the scene is built.
  unlocker.delete_ = wipe;
  // The level number comes from the child's position, so the buttons have to be created in level
  // order and nothing else may sit under "Levels" here.
  for (std::size_t i = 0; i < levels.childCount(); ++i)
    levels.child(i)->getComponent<UIButton>()->onClick.bind(unlocker, "LoadScene",
                                                            Argument{static_cast<std::int32_t>(i + 1)});
}

// Reads the buttons in child order. Without a "Levels" node the list is empty and the comparison
// fails without a crash. It fits only scenes where each child has a UIButton; the test with a
// "Title" child asks levelButtons() instead.
std::vector<bool> interactable(Scene& s) {
  std::vector<bool> out;
  SceneNode* levels = s.find("Levels");
  for (std::size_t i = 0; levels && i < levels->childCount(); ++i)
    out.push_back(levels->child(i)->getComponent<UIButton>()->interactable);
  return out;
}

// The expected picture for a given number of open levels. Both bounds matter: 25 open levels still
// give 20 entries, all true.
std::vector<bool> firstOpen(int open) {
  std::vector<bool> out(kButtons, false);
  for (int i = 0; i < open && i < kButtons; ++i) out[static_cast<std::size_t>(i)] = true;
  return out;
}

// Registers one level-select scene for each unlocker, and a scene for each level, so that a
// pressed button has somewhere to land and where() can show it.
class LevelCatalogue : public NavigationTest {
 protected:
  LevelCatalogue() {
    addScene("Scenes/Main/SelectLevel", [](Scene& s) { buildLevelSelect<LevelManager>(s); });
    addScene("SelectWithButtons", [](Scene& s) { buildLevelSelect<Buttons>(s); });
    for (int level = 1; level <= SceneLevelSelect::kLevelCount; ++level)
      addScene(SceneLevelSelect::scenePathOfLevel(level));
  }
  void openLevelSelect() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(engine().loadSceneNow("Scenes/Main/SelectLevel"));
    host.step();
  }
};

TEST_F(LevelCatalogue, LevelButtonNamesOpenTheirThemesLevelScenes) {
  struct Case {
    const char* name;
    const char* scene;  // empty: nothing loads
  };
  // The number picks the theme: 1 to 60 Animal, 61 to 90 World, 91 to 120 Nature. The rest of the
  // name must match exactly, so a leading zero, a lower-case b, a sign, a space or a trailing
  // letter opens nothing. 99999999999 does not fit in 32 bits and must be turned away, not wrapped
  // round to some level.
  for (const Case c :
       {Case{"Button1", "_Tessarine/Animal/level1"}, Case{"Button60", "_Tessarine/Animal/level60"},
        Case{"Button61", "_Tessarine/World/level61"}, Case{"Button90", "_Tessarine/World/level90"},
        Case{"Button91", "_Tessarine/Nature/level91"}, Case{"Button120", "_Tessarine/Nature/level120"},
        Case{"Button0", ""}, Case{"Button121", ""}, Case{"Button061", ""}, Case{"button1", ""}, Case{"Button", ""},
        Case{"Button1a", ""}, Case{"Button-1", ""}, Case{" Button1", ""}, Case{"Button99999999999", ""}}) {
    // Each case starts again from a known scene, so a name that loads nothing can be told from one
    // that does.
    ASSERT_TRUE(engine().loadSceneNow("_Tessarine/Animal/level1"));
    auto& select = host.scene().createNode(c.name).addComponent<SceneLevelSelect>();
    select.selectScene();
    // selectScene only asks for the scene. The request shows as pending here, and the load happens
    // in the step that follows.
    EXPECT_EQ(engine().pendingScene(), c.scene) << c.name;
    host.step();
    EXPECT_EQ(where(), *c.scene ? c.scene : "_Tessarine/Animal/level1") << c.name;
  }
  // Names that match no level are passed over without an error in the log.
  EXPECT_FALSE(loggedError());
}

TEST_F(LevelCatalogue, ThePlayButtonOpensTheLevelChoiceOnlyFromButtonPlay) {
  setBuild({"Menu"});
  ASSERT_TRUE(engine().loadSceneNow("Menu"));
  // The script goes by the name of its own node, so the same component on "PlayButton" does
  // nothing.
  host.scene().createNode("PlayButton").addComponent<SceneSelectScript>().selectScene();
  host.step();
  EXPECT_EQ(where(), "Menu");
  host.scene().createNode("ButtonPlay").addComponent<SceneSelectScript>().selectScene();
  host.step();
  EXPECT_EQ(where(), "Scenes/Main/SelectLevel");
}

TEST_F(LevelCatalogue, OnlyLevelsUpToTheReachedOneCanBeChosen) {
  struct Case {
    int reachedLevel;  // 0: no key
    int pressedLevel;  // "Level"; 0: no key
    int open;
  };
  // The number of open levels is the larger of the two keys, at least 1 and at most the number of
  // buttons. Reached 12 with 15 pressed opens 15, reached 12 with 5 pressed keeps 12, and 25
  // reached opens the 20 there are.
  for (const Case c : {Case{0, 0, 1}, Case{4, 0, 4}, Case{4, 1, 4}, Case{0, 3, 3}, Case{12, 5, 12}, Case{12, 15, 15},
                       Case{kButtons + 5, 0, kButtons}}) {
    // Clears what the previous case stored, since a 0 in the table means that the key is absent.
    prefs().deleteAll();
    if (c.reachedLevel) prefs().setInt("ReachedLevel", c.reachedLevel);
    if (c.pressedLevel) prefs().setInt("Level", c.pressedLevel);
    openLevelSelect();
    EXPECT_EQ(interactable(host.scene()), firstOpen(c.open))
        << "reached " << c.reachedLevel << ", pressed " << c.pressedLevel;
  }
}

TEST_F(LevelCatalogue, ButtonsAboveTheReachedLevelAreLockedAndOthersKeepTheSceneState) {
  // Replaces the builder that the fixture registered for this path.
  content["Scenes/Main/SelectLevel"] = [](Scene& s) {
    buildLevelSelect<LevelManager>(s);
    s.find("Button2")->getComponent<UIButton>()->interactable = false;  // a designer's choice
  };
  prefs().setInt("ReachedLevel", 3);
  openLevelSelect();
  // Button2 is within the reached 3 but stays off: the unlocker only switches buttons off above
  // the limit and does not switch on those below it.
  EXPECT_EQ(interactable(host.scene()),
            (std::vector<bool>{true,  false, true,  false, false, false, false, false, false, false,
                               false, false, false, false, false, false, false, false, false, false}));
  // Locked as soon as the scene is created, before anything runs.
  ASSERT_TRUE(engine().loadSceneNow("Scenes/Main/SelectLevel"));
  // There is deliberately no step before this check. If locking waited for the first frame, a
  // locked button could be pressed until then.
  EXPECT_FALSE(host.scene().find("Button4")->getComponent<UIButton>()->interactable);
}

TEST_F(LevelCatalogue, PressingAnOpenLevelRemembersItAndOpensItsScene) {
  prefs().setInt("ReachedLevel", 12);
  openLevelSelect();

  // Level 13 is one past the reached 12. The tap must leave no trace, as a stored "Level" of 13
  // would open that level on the next visit.
  tap(levelAnchor(13));  // locked
  EXPECT_EQ(where(), "Scenes/Main/SelectLevel");
  EXPECT_FALSE(prefs().hasKey("Level"));

  tap(levelAnchor(5));
  EXPECT_EQ(where(), "_Tessarine/Animal/level5");
  EXPECT_EQ(prefs().getInt("Level"), 5);
}

TEST_F(LevelCatalogue, ReplayingALowerLevelNeverClosesLevelsAlreadyReached) {
  // Level 12 reached; the player replays level 5, wins it and comes back to the level choice.
  std::vector<std::string> build;
  // Starting from Level0 makes a scene's place in the build list equal to its level number, which
  // the win script goes by.
  for (int i = 0; i <= 13; ++i) build.push_back("Level" + std::to_string(i));
  for (const auto& path : build) addScene(path, [](Scene& s) { s.createNode("Win").addComponent<next>(); });
  engine().setBuildList(build);
  prefs().setInt("ReachedLevel", 12);
  openLevelSelect();
  tap(levelAnchor(5));
  // Only the stored press matters at this point; the level to be won is loaded by hand below.
  ASSERT_EQ(prefs().getInt("Level"), 5);

  ASSERT_TRUE(engine().loadSceneNow("Level5"));
  host.step();
  host.scene().find("Win")->getComponent<next>()->LevelClear();
  host.step();
  EXPECT_EQ(where(), "Level6");  // on to the next level, which was open already
  EXPECT_EQ(prefs().getInt("ReachedLevel"), 12);

  openLevelSelect();
  // "Level" holds 5 from the replay while "ReachedLevel" holds 12, and the larger one decides.
  EXPECT_EQ(interactable(host.scene()), firstOpen(12));
}

TEST_F(LevelCatalogue, WipingTheStoreMakesEveryVisitAFreshStart) {
  content["Scenes/Main/SelectLevel"] = [](Scene& s) { buildLevelSelect<LevelManager>(s, true); };
  // The store is filled again before the second visit, which shows that the wipe happens each time
  // and not just once.
  for (int visit = 0; visit < 2; ++visit) {
    prefs().setInt("ReachedLevel", 9);
    prefs().setInt("Level", 4);
    prefs().setInt("MusicPlayer", 0);
    prefs().setString("Puzzle_Sky", "1,2,3");
    openLevelSelect();
    EXPECT_EQ(interactable(host.scene()), firstOpen(1));
    // The wipe takes the whole store, music setting and saved puzzle included, not just the level
    // keys.
    EXPECT_TRUE(prefs().entries().empty());
  }
}

TEST_F(LevelCatalogue, TheOlderUnlockerReadsItsOwnKeyJustBeforeItsFirstFrame) {
  prefs().setInt("ReachedLevel", 9);  // not its key
  ASSERT_TRUE(engine().loadSceneNow("SelectWithButtons"));
  // No frame has run yet. Unlike LevelManager, this unlocker locks nothing while the scene is
  // being created.
  EXPECT_EQ(interactable(host.scene()), firstOpen(kButtons));  // nothing locked before its first frame
  host.step();
  EXPECT_EQ(interactable(host.scene()), firstOpen(1));

  // This is the key that Buttons reads. The lower "Level" of 3 does not pull the 6 open levels
  // down.
  prefs().setInt("LevelReached1", 6);
  prefs().setInt("Level", 3);
  ASSERT_TRUE(engine().loadSceneNow("SelectWithButtons"));
  host.step();
  EXPECT_EQ(interactable(host.scene()), firstOpen(6));
  tap(levelAnchor(2));
  EXPECT_EQ(prefs().getInt("Level"), 2);
  EXPECT_EQ(where(), "_Tessarine/Animal/level2");
}

TEST_F(LevelCatalogue, AChildWithoutAButtonIsSkippedWithAWarning) {
  content["Scenes/Main/SelectLevel"] = [](Scene& s) {
    SceneNode& levels = s.createNode("Levels");
    button(s, "Button1", {0.1f, 0.5f}, &levels);
    s.createNode("Title", &levels);
    button(s, "Button3", {0.3f, 0.5f}, &levels);
    levels.addComponent<LevelManager>();
  };
  prefs().setInt("ReachedLevel", 2);
  openLevelSelect();
  const auto& buttons = host.scene().find("Levels")->getComponent<LevelManager>()->levelButtons();
  // The child without a button keeps an empty slot, so positions still match level numbers.
  // Dropping it would move Button3 to second place, and with level 2 reached it would wrongly be
  // open.
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_TRUE(buttons[0]->interactable);
  EXPECT_FALSE(buttons[1]);
  EXPECT_FALSE(buttons[2]->interactable);
  EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, "'Title'"));
}

// Ten scenes, Level0 to Level9, make up the build list, each with the win script on "Win".
// "Outside" has the script too but is not in the list, which covers a scene without a place in the
// order.
class NextLevel : public NavigationTest {
 protected:
  NextLevel() {
    std::vector<std::string> build;
    for (int i = 0; i < 10; ++i) build.push_back("Level" + std::to_string(i));
    for (const auto& path : build) addScene(path, [](Scene& s) { s.createNode("Win").addComponent<next>(); });
    addScene("Scenes/Main/SelectLevel");
    addScene("Outside", [](Scene& s) { s.createNode("Win").addComponent<next>(); });
    setBuild(build);
  }
  void clearLevelIn(const std::string& scene) {
    ASSERT_TRUE(engine().loadSceneNow(scene));
    // The first step lets the level start, which is when the script reads the reached level. The
    // second one, after LevelClear, carries out the scene change.
    host.step();
    host.scene().find("Win")->getComponent<next>()->LevelClear();
    host.step();
  }
};

TEST_F(NextLevel, ClearingTheFrontierLevelUnlocksAndOpensTheNextOneAndReplaysMoveOnWithoutUnlocking) {
  struct Case {
    const char* scene;
    int reachedBefore;  // 0: no key
    int reachedAfter;
    const char* lands;
  };
  // Level7 with 7 reached is the frontier and raises it to 8. With 9 or 5 reached the key stays as
  // it is, but the player still moves on to Level8. Level9 is last in the list, so it unlocks 10
  // and goes to the level choice; "Outside" goes there too and unlocks nothing.
  for (const Case c :
       {Case{"Level7", 7, 8, "Level8"}, Case{"Level1", 0, 2, "Level2"}, Case{"Level7", 9, 9, "Level8"},
        Case{"Level7", 5, 5, "Level8"}, Case{"Level9", 9, 10, "Scenes/Main/SelectLevel"},
        Case{"Level9", 12, 12, "Scenes/Main/SelectLevel"}, Case{"Outside", 3, 3, "Scenes/Main/SelectLevel"}}) {
    prefs().deleteAll();
    if (c.reachedBefore) prefs().setInt("ReachedLevel", c.reachedBefore);
    clearLevelIn(c.scene);
    // The default of 1 stands for a missing key, the same as what a new player has reached.
    EXPECT_EQ(prefs().getInt("ReachedLevel", 1), c.reachedAfter) << c.scene << " " << c.reachedBefore;
    EXPECT_EQ(where(), c.lands) << c.scene << " " << c.reachedBefore;
  }
  EXPECT_FALSE(loggedError());
}

TEST_F(NextLevel, TheReachedLevelIsReadWhenTheLevelStarts) {
  prefs().setInt("ReachedLevel", 4);
  ASSERT_TRUE(engine().loadSceneNow("Level4"));
  host.step();
  prefs().setInt("ReachedLevel", 6);  // changed behind its back: the level still counts as the frontier
  // The script still holds the 4 from its start and would write 5. It has to compare with the
  // store again before writing, or the 6 would be lost.
  host.scene().find("Win")->getComponent<next>()->LevelClear();
  EXPECT_EQ(prefs().getInt("ReachedLevel"), 6) << "raised to 5 at most, never lowered";
}

TEST_F(NextLevel, AWinRaisesTheReachedLevelWhateverIsPressedNext) {
  struct Case {
    const char* scene;
    int reachedBefore;  // 0: no key
    int reachedAfter;
  };
  // The new value is the level's number plus one: Level3 lifts a stored -4 to 4, while Level7
  // leaves 9 alone.
  for (const Case c : {Case{"Level7", 7, 8}, Case{"Level7", 9, 9}, Case{"Level1", 0, 2}, Case{"Level3", -4, 4},
                       Case{"Outside", 3, 3}}) {
    prefs().deleteAll();
    if (c.reachedBefore) prefs().setInt("ReachedLevel", c.reachedBefore);
    ASSERT_TRUE(engine().loadSceneNow(c.scene));
    host.step();
    // The reference belongs to the loaded scene, so it is not used after the step that moves on.
    next& win = *host.scene().find("Win")->getComponent<next>();
    win.RecordWin();
    EXPECT_EQ(prefs().getInt("ReachedLevel", 1), c.reachedAfter) << c.scene << " " << c.reachedBefore;
    // "Next level" on top of it unlocks nothing more and still moves on.
    win.LevelClear();
    EXPECT_EQ(prefs().getInt("ReachedLevel", 1), c.reachedAfter) << c.scene << " " << c.reachedBefore;
    host.step();  // the move on
  }
}

TEST_F(LevelCatalogue, AReachedLevelBelowOneCountsAsOne) {
  // A hand edit or an old bug left level 0: every level was locked, level 1 included.
  const fs::path file = fs::path(TESSARINE_SOURCE_DIR) / "tests/platform/data/prefs/reached-level-0.store";
  // The test works on a copy, so the file in the source tree stays unchanged, and the process id
  // keeps test runs going on at the same time apart.
  const fs::path copy = fs::temp_directory_path() / ("tessarine-reached-level-0-" + std::to_string(::getpid()));
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  engine().setPrefs(std::make_unique<PrefsStore>(std::make_unique<PrefsFile>(copy)));
  // The default of 99 proves that a 0 really was read from the file and that the key is not just
  // missing.
  ASSERT_EQ(prefs().getInt("ReachedLevel", 99), 0);
  openLevelSelect();
  EXPECT_EQ(interactable(host.scene()), firstOpen(1));
  // Lets go of the file-backed store before its file is removed. The loop below goes on using
  // prefs(), so the engine must still have a store after this.
  engine().setPrefs(nullptr);
  fs::remove(copy);
  // The smallest 32-bit value catches arithmetic done before the lower limit is applied:
  // subtracting 1 from it would overflow.
  for (const int reached : {-7, std::numeric_limits<std::int32_t>::min()}) {
    prefs().deleteAll();
    prefs().setInt("ReachedLevel", reached);
    openLevelSelect();
    EXPECT_EQ(interactable(host.scene()), firstOpen(1)) << reached;
  }
}

TEST_F(NavigationTest, FixedNextLevelAndBackButtonsLoadTheirScenesAndMissingOnesAreReported) {
  struct Case {
    void (NextButtonAnimals::*go)();
    const char* scene;
  };
  // The method names do not tell the folder: 2, 3 and 04 lead to the Animal levels, while the
  // later ones listed here lead to "Scenes/Levels".
  const Case cases[] = {{&NextButtonAnimals::GoToNextLevel2, "_Tessarine/Animal/level2"},
                        {&NextButtonAnimals::GoToNextLevel3, "_Tessarine/Animal/level3"},
                        {&NextButtonAnimals::GoToNextLevel04, "_Tessarine/Animal/level4"},
                        {&NextButtonAnimals::GoToNextLevel05, "Scenes/Levels/Level05"},
                        {&NextButtonAnimals::GoToNextLevel09, "Scenes/Levels/Level09"},
                        {&NextButtonAnimals::GoToNextLevel10, "Scenes/Levels/Level10"},
                        {&NextButtonAnimals::GoToNextLevel30, "Scenes/Levels/Level30"}};
  addScene("Win", [](Scene& s) {
    s.createNode("Next").addComponent<NextButtonAnimals>();
    s.createNode("Back").addComponent<BackButton3Script>();
  });
  for (const Case& c : cases) addScene(c.scene);
  addScene("SampleScene");

  for (const Case& c : cases) {
    // The previous round left "Win", so it has to be loaded again before its "Next" node can be
    // found.
    ASSERT_TRUE(engine().loadSceneNow("Win"));
    (host.scene().find("Next")->getComponent<NextButtonAnimals>()->*c.go)();
    host.step();
    EXPECT_EQ(where(), c.scene);
  }
  ASSERT_TRUE(engine().loadSceneNow("Win"));
  host.scene().find("Back")->getComponent<BackButton3Script>()->backToSampleScene();
  host.step();
  EXPECT_EQ(where(), "SampleScene");
  // Checked before the load that is meant to fail, as that one puts an error in the log.
  EXPECT_FALSE(loggedError());

  // A target that the build lacks: the engine says so and the game stays where it is.
  ASSERT_TRUE(engine().loadSceneNow("Win"));
  host.scene().find("Next")->getComponent<NextButtonAnimals>()->GoToNextLevel20();
  // Several frames, so that a late scene change would show up as well.
  host.step(3);
  EXPECT_EQ(where(), "Win");
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "Scenes/Levels/Level20"));
}

}  // namespace
}  // namespace tess::test
