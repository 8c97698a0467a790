// The navigation components as scene files bind them: by class, field and operation names, through a
// small build list of scene files.
#include "NavigationFixture.h"

#include "navigation/MainMenu.h"
#include "navigation/SimpleDialog.h"
#include "platform/UIAnimation.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/services/SceneFile.h"

#include <filesystem>

namespace tess::test {
namespace {

const std::filesystem::path kData = std::filesystem::path(TESSARINE_SOURCE_DIR) / "tests/navigation/data";

class NavigationScenes : public NavigationTest {
 protected:
  NavigationScenes() {
    SceneFileSettings settings;
    settings.sceneRoot = kData;
    settings.assetRoot = kData;
    engine().addSceneSource(std::make_unique<SceneFileSource>(settings));
  }
  std::string lastLog() { return host.log().entries().empty() ? "" : host.log().entries().back().text; }
};

TEST_F(NavigationScenes, FromTheMenuThroughTheLevelChoiceToTheNextLevel) {
  ASSERT_TRUE(loadBuildList(engine(), kData / "build.json"));
  ASSERT_TRUE(engine().loadSceneNow(0)) << lastLog();
  host.step();

  tap({0.95f, 0.05f});  // the rotator's button
  EXPECT_NEAR(host.scene().find("Wheel")->localRotation().eulerAngles().z, 45, 1e-3f);
  tap({0.05f, 0.05f});  // music off
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 0);
  EXPECT_FALSE(host.scene().find("MusicToggle")->getComponent<UIToggle>()->isOn());

  tap({0.5f, 0.5f});
  ASSERT_EQ(where(), "Scenes/Main/SelectLevel");
  tap({0.225f, 0.5f});  // level 2 is locked
  EXPECT_EQ(where(), "Scenes/Main/SelectLevel");
  tap({0.125f, 0.5f});
  ASSERT_EQ(where(), "_Tessarine/Animal/level1");
  EXPECT_EQ(prefs().getInt("Level"), 1);

  tap({0.5f, 0.5f});  // the win panel's button
  EXPECT_EQ(where(), "_Tessarine/Animal/level2");
  EXPECT_EQ(prefs().getInt("ReachedLevel"), 2);
  tap({0.5f, 0.5f});
  EXPECT_EQ(where(), "Scenes/Main/SelectLevel");
  EXPECT_EQ(prefs().getInt("ReachedLevel"), 3);
  tap({0.325f, 0.5f});
  EXPECT_EQ(where(), "Scenes/Main/SelectLevel");  // level 3 is not in the build: reported, the game stays
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "_Tessarine/Animal/level3"));
}

TEST_F(NavigationScenes, ADialogScriptWithRecordsAndActions) {
  ASSERT_TRUE(engine().loadSceneNow("Dialog")) << lastLog();
  host.step();
  auto* dialog = host.scene().find("Script")->getComponent<SimpleDialog>();
  auto* text = host.scene().find("Text")->getComponent<UIText>();
  ASSERT_TRUE(dialog && text);
  EXPECT_EQ(text->text, "Hell\no\nth\nere");
  EXPECT_EQ(engine().time().timeScale(), 0);
  tap({0.5f, 0.5f});
  EXPECT_EQ(text->text, "End");  // the second message's action jumped over the third
  // Mirrored for the jumping message, back to the window's own clip for the one it jumped to.
  EXPECT_EQ(host.scene().find("Window")->getComponent<UIAnimation>()->clip, "idle");
  tap({0.5f, 0.5f});
  EXPECT_EQ(engine().time().timeScale(), 1);
}

}  // namespace
}  // namespace tess::test
