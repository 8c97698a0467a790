// The on-screen notice that some saved progress was lost to a damaged prefs file.
#include "NavigationFixture.h"

#include "navigation/ProgressNotice.h"
#include "platform/UIText.h"
#include "platform/services/PrefsFile.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace tess::test {
namespace {

namespace fs = std::filesystem;

// Puts a damaged prefs file under a running engine and checks that the notice appears on the next
// scene load, goes away by itself and does not return in another scene. Menu and Other hold
// identical notices, so only what outlasts a scene can keep the second one quiet.
class Notice : public NavigationTest {
 protected:
  Notice() {
    for (const char* path : {"Menu", "Other"})
      addScene(path, [](Scene& s) {
        // The component sits on the parent, so hiding the panel does not deactivate the node that
        // runs it.
        SceneNode& ui = s.createNode("Notice UI");
        SceneNode& panel = s.createNode("Notice Panel", &ui);
        auto& notice = ui.addComponent<ProgressNotice>();
        notice.panel = &panel;
        notice.label = &panel.addComponent<UIText>();
        notice.seconds = 2;
      });
  }
  bool showing() { return host.scene().find("Notice Panel")->activeInHierarchy(); }
  std::string text() { return host.scene().find("Notice Panel")->getComponent<UIText>()->text; }
};

TEST_F(Notice, ADamagedStoreIsToldOnScreenOnceAndOnlyThen) {
  ASSERT_TRUE(engine().loadSceneNow("Menu"));
  host.step();
  EXPECT_FALSE(showing()) << "nothing to tell";

  const fs::path file = fs::temp_directory_path() / ("tessarine-notice-" + std::to_string(::getpid()));
  // Level 12 is a whole entry; the next breaks off after its key length and no end line follows,
  // so the file is damaged yet Level survives.
  std::ofstream(file, std::ios::binary) << "tessarine-prefs 1\ni 5:Level 12\ni 3:";
  engine().setPrefs(std::make_unique<PrefsStore>(std::make_unique<PrefsFile>(file)));
  EXPECT_EQ(prefs().getInt("Level"), 12);
  ASSERT_TRUE(engine().loadSceneNow("Menu"));
  host.step();
  EXPECT_TRUE(showing());
  EXPECT_EQ(text(), "Some saved progress could not be read");
  // Three seconds' worth of frames, to outlast the two seconds set above.
  host.step(static_cast<int>(3 / host.frameDuration()));
  EXPECT_FALSE(showing()) << "gone after a while";
  ASSERT_TRUE(engine().loadSceneNow("Other"));
  host.step();
  EXPECT_FALSE(showing()) << "told once";

  engine().setPrefs(nullptr);
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(fs::path(file) += ".damaged", ec);
}

}  // namespace
}  // namespace tess::test
