// Loading scenes by path and by build index.
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// Checks that a scene load asked for during a frame takes effect only once that frame is over, and
// that refused requests change nothing. SceneProbe components write their node's name and each
// lifecycle moment into this shared journal, which is how the tests see the order of events across
// two scenes. The fixture registers two scenes, loads the menu at once and clears the journal, so
// each test starts from a running scene and an empty record.
std::vector<std::string> gJournal;

// Notes its scene's path at every moment; asks for a load when told to.
class SceneProbe : public Component {
 public:
  std::string loadPath;
  // -2 means that no load is wanted; 0 cannot serve for that, as it is a valid build index.
  std::int32_t loadIndex = -2;
  void onCreate() override { note("create"); }
  void onLive() override { note("live"); }
  void onFrame() override {
    note("frame");
    // The request is made after the note and does not cut the frame short: the probe still gets
    // its after moment before it is destroyed.
    if (!loadPath.empty()) engine().loadScene(loadPath);
    if (loadIndex != -2) engine().loadScene(loadIndex);
  }
  void onAfterUpdates() override { note("after"); }
  void onDestroy() override { note("destroy"); }
  void note(const std::string& m) { gJournal.push_back(node().name() + " " + m); }
};

TESS_COMPONENT(SceneProbe) {
  t.field("loadPath", &SceneProbe::loadPath);
  t.field("loadIndex", &SceneProbe::loadIndex);
}

class SceneLoadTest : public testing::Test {
 protected:
  HeadlessHost host;
  Engine& engine() { return host.engine(); }

  void SetUp() override {
    gJournal.clear();
    // The builder makes new nodes whenever the scene is loaded, so a probe's request does not
    // survive into a later visit.
    engine().registerScene("Scenes/Menu", [](Scene& s) { s.createNode("menu").addComponent<SceneProbe>(); });
    engine().registerScene("Scenes/Level1", [](Scene& s) {
      s.createNode("level").addComponent<SceneProbe>();
      s.createNode("late").addComponent<SceneProbe>();
    });
    engine().setBuildList({"Scenes/Menu", "Scenes/Level1"});
    ASSERT_TRUE(engine().loadSceneNow("Scenes/Menu"));
    // Drops the create and live notes of the first load, so the tests compare only what they cause
    // themselves.
    gJournal.clear();
  }
  // Usable only while the menu scene is loaded, since the node found by name is dereferenced
  // without a check.
  SceneProbe& menuProbe() { return *host.scene().find("menu")->getComponent<SceneProbe>(); }
  int errors() {
    int n = 0;
    for (const auto& e : host.log().entries()) n += e.level == LogLevel::Error;
    return n;
  }
};

TEST_F(SceneLoadTest, LoadByPathHappensAtTheEndOfTheFrame) {
  EXPECT_EQ(host.scene().path(), "Scenes/Menu");
  EXPECT_EQ(host.scene().buildIndex(), 0);
  engine().prefs().setInt("ReachedLevel", 3);
  menuProbe().loadPath = "Scenes/Level1";
  host.step();
  // The old scene finishes its frame, then ends; the new one comes up, in scene order.
  EXPECT_EQ(gJournal, (std::vector<std::string>{"menu frame", "menu after", "menu destroy", "level create",
                                                "late create", "level live", "late live"}));
  EXPECT_EQ(host.scene().path(), "Scenes/Level1");
  EXPECT_EQ(host.scene().buildIndex(), 1);
  EXPECT_EQ(host.scene().find("menu"), nullptr);
  EXPECT_EQ(engine().prefs().getInt("ReachedLevel"), 3);  // the store outlives scenes
  EXPECT_TRUE(engine().pendingScene().empty());
  gJournal.clear();
  host.step();
  EXPECT_EQ(gJournal, (std::vector<std::string>{"level frame", "late frame", "level after", "late after"}));
}

TEST_F(SceneLoadTest, LoadByBuildIndex) {
  menuProbe().loadIndex = 1;
  host.step();
  EXPECT_EQ(host.scene().path(), "Scenes/Level1");
  // The earlier probe went with its scene, so the way back has to be requested from a probe in the
  // new one.
  host.scene().find("level")->getComponent<SceneProbe>()->loadIndex = 0;
  host.step();
  EXPECT_EQ(host.scene().path(), "Scenes/Menu");
  EXPECT_EQ(errors(), 0);
}

TEST_F(SceneLoadTest, TasksAndDelayedCallsOfTheOldSceneEnd) {
  struct Busy : Component {
    int* steps = nullptr;
    FrameTask loop() {
      for (;;) {
        // Counts once when the task starts and once for each frame it is resumed in.
        ++*steps;
        co_await NextFrame{};
      }
    }
  };
  int steps = 0, calls = 0;
  auto& busy = host.scene().createNode("busy").addComponent<Busy>();
  busy.steps = &steps;
  busy.startTask(busy.loop());
  busy.invokeLater("Later", 0.5f, [&calls] { ++calls; });
  menuProbe().loadPath = "Scenes/Level1";
  // Had the task outlived its scene, these 60 frames would have pushed the count far beyond 2.
  host.step(60);
  EXPECT_EQ(steps, 2);  // the start, and the frame of the load
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(engine().taskCount(), 0u);
  EXPECT_EQ(engine().pendingCallCount(), 0u);
}

TEST_F(SceneLoadTest, UnknownTargetsAreLoggedAndNothingHappens) {
  struct Case {
    const char* what;
    std::function<void()> request;
  };
  // The build list holds two scenes, so 2 is the first index beyond its end.
  const Case cases[] = {
      {"unknown path", [this] { engine().loadScene("Scenes/Nowhere"); }},
      {"index past the list", [this] { engine().loadScene(2); }},
      {"negative index", [this] { engine().loadScene(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log keeps the errors of earlier cases, so each case is measured against the count just
    // before its request.
    const int before = errors();
    gJournal.clear();
    c.request();
    EXPECT_EQ(errors(), before + 1);
    // The request is refused on the spot, not left waiting until the end of the frame.
    EXPECT_TRUE(engine().pendingScene().empty());
    host.step();
    EXPECT_EQ(host.scene().path(), "Scenes/Menu");
    EXPECT_EQ(gJournal, (std::vector<std::string>{"menu frame", "menu after"}));
  }
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "Scenes/Nowhere"));
  // The immediate form reports an unknown path through its result and leaves the current scene in
  // place.
  EXPECT_FALSE(engine().loadSceneNow("Scenes/Nowhere"));
  EXPECT_EQ(host.scene().path(), "Scenes/Menu");
}

}  // namespace
}  // namespace tess
