// The simulated advertising SDK: delayed or failing loads and the full-screen panel.
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/SimulatedAdSdk.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// Takes the simulated ad SDK on a headless host through initialize, create, load and show.
// install() gives the engine an SDK with chosen settings, loadOne() requests a load, and stepping
// the host lets it finish. The tests then check isLoaded(), the panel node in the scene and the
// SDK's own list of calls.
class ServicesAds : public ::testing::Test {
 protected:
  SimulatedAdSdk& install(SimulatedAdSettings settings) {
    auto sdk = std::make_unique<SimulatedAdSdk>(host.engine(), settings);
    // Taken before the move empties the pointer. Use the reference only until the next install(),
    // which replaces this SDK in the engine.
    SimulatedAdSdk& ref = *sdk;
    host.engine().setAds(std::move(sdk));
    return ref;
  }
  // The load is only requested on return: step the host before expecting isLoaded(), even with no
  // delay in seconds.
  std::unique_ptr<Interstitial> loadOne(SimulatedAdSdk& sdk, const std::string& app = "app-id",
                                        const std::string& unit = "unit-id") {
    sdk.initialize(app);
    auto ad = sdk.createInterstitial(unit);
    ad->loadAd(AdRequest::defaultRequest());
    return ad;
  }

  HeadlessHost host;
};

TEST_F(ServicesAds, TheHeadlessHostHasTheSimulatedNetwork) {
  auto* sdk = dynamic_cast<SimulatedAdSdk*>(host.engine().ads());
  ASSERT_NE(sdk, nullptr);
  auto ad = loadOne(*sdk);
  EXPECT_TRUE(host.stepUntil([&] { return ad->isLoaded(); }, 120));
}

TEST_F(ServicesAds, LoadsAfterTheConfiguredFramesAndSeconds) {
  SimulatedAdSettings byFrames;
  byFrames.loadDelayFrames = 3;
  // With no seconds to wait, the frame count decides: still loading after two steps, loaded after
  // the third.
  byFrames.loadDelaySeconds = 0;
  SimulatedAdSdk& sdk = install(byFrames);
  auto ad = loadOne(sdk);
  host.step(2);
  EXPECT_FALSE(ad->isLoaded());
  host.step();
  EXPECT_TRUE(ad->isLoaded());

  // Seconds count real time: a paused game still gets its advertisement.
  SimulatedAdSettings bySeconds;
  bySeconds.loadDelaySeconds = 0.5f;
  // This replaces the first SDK, so sdk must not be used below; ad is still held and is asked once
  // more at the end.
  SimulatedAdSdk& timed = install(bySeconds);
  host.engine().time().setTimeScale(0);
  host.setFrameDuration(0.1f);
  auto later = loadOne(timed);
  // Four frames make 0.4 s, short of 0.5; two more make 0.6, clear of rounding at the limit
  // itself.
  host.step(4);
  EXPECT_FALSE(later->isLoaded());
  host.step(2);
  EXPECT_TRUE(later->isLoaded());
  EXPECT_FALSE(ad->isLoaded()) << "an interstitial of a replaced SDK is dead";
}

TEST_F(ServicesAds, FailedLoadsNeverShow) {
  SimulatedAdSettings failing;
  failing.failLoads = true;
  failing.loadDelaySeconds = 0;
  SimulatedAdSdk& sdk = install(failing);
  auto ad = loadOne(sdk);
  host.step(5);
  EXPECT_FALSE(ad->isLoaded());
  ad->show();
  host.step();
  EXPECT_EQ(host.scene().find(SimulatedAdSdk::kPanelName), nullptr);

  // Without identifiers there is no advertisement either.
  SimulatedAdSettings fine;
  fine.loadDelaySeconds = 0;
  SimulatedAdSdk& other = install(fine);
  // The next loadOne() initializes the same SDK again before any step, and noApp must still not
  // load.
  auto noApp = loadOne(other, "", "unit-id");
  auto noUnit = loadOne(other, "app-id", "");
  host.step(5);
  EXPECT_FALSE(noApp->isLoaded());
  EXPECT_FALSE(noUnit->isLoaded());
  EXPECT_EQ(other.shownCount(), 0);
}

TEST_F(ServicesAds, ShowingOpensAFullScreenPanelThatItsCloseButtonRemoves) {
  host.setScreenSize(800, 600);
  SimulatedAdSettings settings;
  settings.loadDelaySeconds = 0;
  settings.panelText = "Try our other puzzles";
  SimulatedAdSdk& sdk = install(settings);
  auto ad = loadOne(sdk, "app-7", "unit-3");
  host.step();
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  ad->show();  // one show per load

  // Walks the whole scene because find() returns one node and would hide a second panel.
  std::vector<SceneNode*> panels;
  host.scene().forEachNode([&](SceneNode& n) {
    if (n.name() == SimulatedAdSdk::kPanelName) panels.push_back(&n);
  });
  ASSERT_EQ(panels.size(), 1u);
  SceneNode* panel = panels[0];
  ASSERT_TRUE(panel->getComponent<UIRect>() && panel->getComponent<UIImage>());
  const RectF r = panel->getComponent<UIRect>()->screenRect();
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 600);
  ASSERT_NE(panel->getComponentInChildren<UIText>(), nullptr);
  EXPECT_EQ(panel->getComponentInChildren<UIText>()->text, "Try our other puzzles");
  SceneNode* close = panel->findChild("Close");
  ASSERT_TRUE(close && close->getComponent<UIButton>());
  EXPECT_FALSE(ad->isLoaded());
  EXPECT_EQ(sdk.shownCount(), 1);

  // The panel takes the pointer; its close button removes it.
  host.mouseMove({100, 100});
  host.step();
  EXPECT_TRUE(host.engine().input().isPointerOverUI());
  // Read while the panel still exists; the click below removes it, so close and panel must not be
  // used afterwards.
  const RectF closeRect = close->getComponent<UIRect>()->screenRect();
  host.mouseMove({closeRect.x + closeRect.width / 2, closeRect.y + closeRect.height / 2});
  // Press and release fall in separate steps so that the button gets each in its own frame.
  host.mouseDown();
  host.step();
  host.mouseUp();
  host.step();
  EXPECT_EQ(host.scene().find(SimulatedAdSdk::kPanelName), nullptr);
  // The pointer has not moved; another step lets the input notice that nothing lies under it now.
  host.step();
  EXPECT_FALSE(host.engine().input().isPointerOverUI());

  using Call = SimulatedAdSdk::Call;
  // Four entries although show() was called twice: the second call found the load used up and left
  // no event.
  ASSERT_EQ(sdk.events().size(), 4u);
  EXPECT_EQ(sdk.events()[0].call, Call::Initialize);
  EXPECT_EQ(sdk.events()[0].id, "app-7");
  EXPECT_EQ(sdk.events()[1].call, Call::Create);
  EXPECT_EQ(sdk.events()[1].id, "unit-3");
  EXPECT_EQ(sdk.events()[2].call, Call::Load);
  EXPECT_EQ(sdk.events()[3].call, Call::Show);
}

}  // namespace
}  // namespace tess
