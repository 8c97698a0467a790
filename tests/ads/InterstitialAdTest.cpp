// One interstitial advertisement per scene load, shown from the scene's UI, over the simulated
// advertising network: loading, failing, showing once, the full-screen panel and its close button.
#include "ads/InterstitialAdController.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/SceneFile.h"
#include "platform/services/SimulatedAdSdk.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess::test {
namespace {

using Call = SimulatedAdSdk::Call;

// Anchors are fractions of this screen and tap() multiplies them out: kShowAt 0.1, 0.1 lands on
// pixel 100, 50. The three points must stay well apart, so that a tap meant for one button cannot
// hit another.
constexpr int kWidth = 1000, kHeight = 500;
const Vec2 kShowAt{0.1f, 0.1f}, kCloseAt{0.9f, 0.9f}, kOtherAt{0.5f, 0.5f};

class InterstitialAds : public testing::Test {
 protected:
  HeadlessHost host;
  SimulatedAdSdk* sdk = nullptr;
  int otherPresses = 0;
  // Read while the scene is being built, so a test must set it before startLevel().
  bool showAndMoveOn = false;  // the show button also loads the next scene, as a win panel's would

  InterstitialAds() {
    host.setScreenSize(kWidth, kHeight);
    // Ten frames make one second, which is how the step counts below relate to the load delay in
    // seconds.
    host.setFrameDuration(0.1f);
    // The cast gives null when the host runs another kind of service; the first test asserts that
    // it did not.
    sdk = dynamic_cast<SimulatedAdSdk*>(host.engine().ads());
    // Runs at every load of the scene, so each load gets a fresh controller and fresh buttons,
    // while otherPresses lives in the fixture and counts across loads.
    host.engine().registerScene("Level", [this](Scene& s) {
      auto& ads = s.createNode("Ads").addComponent<InterstitialAdController>();
      ads.appID = "app-7";
      ads.FullScreenID = "unit-3";
      UIButton& show = button(s, "ShowAd", kShowAt);
      show.onClick.bind(ads, "showAd");
      // Added after the showAd binding, so that one press asks for both the advertisement and the
      // next scene.
      if (showAndMoveOn) show.onClick.addListener([&s](const Argument&) { s.engine().loadScene("Next"); });
      button(s, "Other", kOtherAt).onClick.addListener([this](const Argument&) { ++otherPresses; });
    });
    host.engine().registerScene("Next", [](Scene& s) { s.createNode("NextRoot"); });
  }

  static UIButton& button(Scene& s, const char* name, Vec2 anchor) {
    SceneNode& n = s.createNode(name);
    n.addComponent<UIRect>().placeCentered(anchor, {60, 60});
    return n.addComponent<UIButton>();
  }
  // Down and up fall in separate frames, so each tap also advances the simulation by two frames,
  // 0.2 seconds at time scale 1.
  void tap(Vec2 anchor) {
    host.touchDown(0, {anchor.x * kWidth, anchor.y * kHeight});
    host.step();
    host.touchUp(0);
    host.step();
  }
  // A failed ASSERT here leaves only this helper, and the calling test carries on. The step gives
  // the new scene its first frame.
  void startLevel() {
    ASSERT_TRUE(host.engine().loadSceneNow("Level"));
    host.step();
  }
  // Searches whichever scene is active now, so it also answers for a panel that outlived the scene
  // it was opened from.
  bool panelUp() { return host.scene().find(SimulatedAdSdk::kPanelName) != nullptr; }
  float timeScale() { return host.engine().time().timeScale(); }
};

TEST_F(InterstitialAds, TheSceneStartInitialisesTheServiceAndLoadsOneAdvertisement) {
  ASSERT_NE(sdk, nullptr);
  startLevel();
  ASSERT_EQ(sdk->events().size(), 3u);
  EXPECT_EQ(sdk->events()[0].call, Call::Initialize);
  EXPECT_EQ(sdk->events()[0].id, "app-7");
  EXPECT_EQ(sdk->events()[1].call, Call::Create);
  EXPECT_EQ(sdk->events()[1].id, "unit-3");
  EXPECT_EQ(sdk->events()[2].call, Call::Load);
  host.step(20);
  EXPECT_EQ(sdk->count(Call::Load), 1);  // no retries, no polling loads

  // The event log is not cleared between loads, so the count of 2 covers both.
  startLevel();  // each load of the scene loads one more
  EXPECT_EQ(sdk->count(Call::Load), 2);
}

TEST_F(InterstitialAds, ShowsOnlyALoadedAdvertisementAndEachLoadOnce) {
  // Set before the scene starts its load. By the end of the first tap 3 frames have passed, 0.3 of
  // the 1 second; the 10 frames after it bring the total to 1.3, past the delay.
  sdk->settings().loadDelaySeconds = 1;
  startLevel();
  tap(kShowAt);  // still loading
  EXPECT_FALSE(panelUp());
  EXPECT_EQ(sdk->shownCount(), 0);

  host.step(10);
  tap(kShowAt);
  EXPECT_TRUE(panelUp());
  EXPECT_EQ(sdk->shownCount(), 1);
  tap(kCloseAt);
  EXPECT_FALSE(panelUp());

  tap(kShowAt);  // shown already: nothing until the next scene load
  EXPECT_FALSE(panelUp());
  EXPECT_EQ(sdk->shownCount(), 1);
  EXPECT_EQ(sdk->count(Call::Load), 1);
}

TEST_F(InterstitialAds, WhileThePanelIsUpTheGameStandsStillAndOnlyCloseCanBePressed) {
  startLevel();
  host.step(10);
  // A value other than 1, so that the check after closing can tell restoring the earlier scale
  // from resetting it to the default.
  host.engine().time().setTimeScale(0.5f);
  tap(kShowAt);
  ASSERT_TRUE(panelUp());
  EXPECT_EQ(timeScale(), 0);
  EXPECT_TRUE(sdk->showing());

  // This button lies under the panel; the same tap counts once the panel is closed, which shows
  // that the panel was what held it back.
  tap(kOtherAt);
  EXPECT_EQ(otherPresses, 0);
  EXPECT_TRUE(panelUp());

  tap(kCloseAt);
  EXPECT_FALSE(panelUp());
  EXPECT_EQ(timeScale(), 0.5f);  // as it was
  tap(kOtherAt);
  EXPECT_EQ(otherPresses, 1);
}

TEST_F(InterstitialAds, AnAdvertisementShownAsTheGameMovesOnStaysUpOverTheNextScene) {
  showAndMoveOn = true;
  startLevel();
  host.step(10);
  tap(kShowAt);
  // The scene change has finished within the two frames of the tap, so the checks below look at
  // the new scene.
  ASSERT_EQ(host.scene().path(), "Next");
  EXPECT_TRUE(panelUp());
  EXPECT_EQ(timeScale(), 0);
  tap(kCloseAt);
  EXPECT_FALSE(panelUp());
  EXPECT_EQ(timeScale(), 1);
  ASSERT_TRUE(host.engine().loadSceneNow("Level"));
  EXPECT_FALSE(panelUp());  // closed ones stay closed
}

TEST_F(InterstitialAds, WithoutANetworkOrAServiceNothingShowsAndTheGameGoesOn) {
  sdk->settings().failLoads = true;
  startLevel();
  host.step(20);
  tap(kShowAt);
  EXPECT_FALSE(panelUp());
  EXPECT_EQ(sdk->shownCount(), 0);
  EXPECT_EQ(timeScale(), 1);
  tap(kOtherAt);
  EXPECT_EQ(otherPresses, 1);

  // Second half: no service at all. The scene must still build and run, and from here the checks
  // use the panel, the controller and the log instead of sdk.
  host.engine().setAds(nullptr);
  startLevel();
  tap(kShowAt);
  EXPECT_FALSE(panelUp());
  EXPECT_FALSE(host.scene().find("Ads")->getComponent<InterstitialAdController>()->hasInterstitial());
  EXPECT_FALSE(host.log().containsPart(LogLevel::Error, ""));
  EXPECT_FALSE(host.log().containsPart(LogLevel::Warning, ""));
}

TEST_F(InterstitialAds, MissingIdentifiersMeanNoAdvertisement) {
  // No identifiers are set and there is no button, so showAd() is called directly below.
  host.engine().registerScene("Unset", [](Scene& s) { s.createNode("Ads").addComponent<InterstitialAdController>(); });
  ASSERT_TRUE(host.engine().loadSceneNow("Unset"));
  host.step(20);
  host.scene().find("Ads")->getComponent<InterstitialAdController>()->showAd();
  EXPECT_EQ(sdk->shownCount(), 0);
}

TEST_F(InterstitialAds, ASceneFileSetsTheIdentifiersAndBindsTheButton) {
  // The button's target names the node's id, "ads", not its name, "Ads". Its anchors span 0 to
  // 0.2, which is 200 by 100 pixels here, so the tap at 100, 50 hits the middle.
  const std::string text = R"({
    "format": "tessarine-scene", "version": 1,
    "nodes": [
      {"name": "Ads", "id": "ads", "components": [
        {"type": "InterstitialAdController", "fields": {"appID": "file-app", "FullScreenID": "file-unit"}}]},
      {"name": "ShowAd", "components": [
        {"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0.2, 0.2]}},
        {"type": "UIButton", "fields": {"onClick": [{"target": "ads", "operation": "showAd"}]}}]}
    ]})";
  host.engine().registerScene("FromFile", [&](Scene& s) {
    std::string error;
    SceneFileSource source;
    EXPECT_TRUE(source.buildFromText(text, "ads.scene.json", s, error)) << error;
  });
  ASSERT_TRUE(host.engine().loadSceneNow("FromFile"));
  host.step(10);
  tap(kShowAt);
  EXPECT_TRUE(panelUp());
  // Guards the two index reads below; later events do not matter to this test.
  ASSERT_GE(sdk->events().size(), 2u);
  EXPECT_EQ(sdk->events()[0].id, "file-app");
  EXPECT_EQ(sdk->events()[1].id, "file-unit");
}

}  // namespace
}  // namespace tess::test
