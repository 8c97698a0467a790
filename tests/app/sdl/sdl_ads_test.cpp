// The desktop host simulates advertisements: a loaded interstitial shows as a full-screen panel of the
// game's UI with a close button, over whatever the scene draws.
#include "OffscreenKit.h"

#include "ads/InterstitialAdController.h"
#include "platform/services/SimulatedAdSdk.h"

namespace tess::testkit {
namespace {

TEST(SdlAds, ALoadedAdvertisementCoversTheScreenUntilItIsClosed) {
  Offscreen o(400, 300);
  ASSERT_TRUE(o.host().ok());
  auto* sdk = dynamic_cast<SimulatedAdSdk*>(o.engine().ads());
  ASSERT_NE(sdk, nullptr);
  o.addCamera(5, {0, 0, 1, 1});
  o.addSprite("Picture", kRed, {0, 0, 0}, 300);
  auto& ads = o.scene().createNode("Ads").addComponent<InterstitialAdController>();
  ads.appID = "desktop-app";
  ads.FullScreenID = "desktop-unit";
  o.step(45);  // the simulated network answers after half a second
  EXPECT_TRUE(near(o.pixel(200, 150), kRed));

  ads.showAd();
  o.step();
  EXPECT_TRUE(sdk->showing());
  EXPECT_EQ(o.engine().time().timeScale(), 0);
  const Rgba8 panel = o.pixel(40, 40);
  EXPECT_LT(panel.r + panel.g + panel.b, 80);                          // dark, not the red picture or the blue sky
  EXPECT_TRUE(near(o.pixel(290, 245), Rgba8{230, 230, 230, 255}, 6));  // the close button, top right
  ASSERT_TRUE(o.host().saveScreenshot((o.dir() / "advertisement.png").string()));

  o.host().pointers().mouseMove({360, 270});
  o.host().pointers().leftButton(true);
  o.step();
  o.host().pointers().leftButton(false);
  o.step(2);
  EXPECT_FALSE(sdk->showing());
  EXPECT_EQ(o.engine().time().timeScale(), 1);
  EXPECT_TRUE(near(o.pixel(200, 150), kRed));
}

}  // namespace
}  // namespace tess::testkit
