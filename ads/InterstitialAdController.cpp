/*
 * Initializes the ad service and requests one interstitial when the component starts; a later
 * showAd() shows it only if it reports itself loaded. A null service or a null interstitial leaves
 * `full` empty, and showAd() then does nothing.
 */
#include "ads/InterstitialAdController.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace tess {

TESS_COMPONENT(InterstitialAdController) {
  t.field("appID", &InterstitialAdController::appID);
  t.field("FullScreenID", &InterstitialAdController::FullScreenID);
  t.operation("showAd", &InterstitialAdController::showAd);
}

void InterstitialAdController::onStart() {
  AdSdk* sdk = engine().ads();
  if (!sdk) return;  // a build without an advertising service plays on without advertisements
  sdk->initialize(appID);
  loadFullAd();
}

void InterstitialAdController::loadFullAd() {
  AdSdk* sdk = engine().ads();
  if (!sdk) return;
  // Assigning to `full` destroys an interstitial still held from an earlier call.
  full = sdk->createInterstitial(FullScreenID);
  if (!full) return;
  adrequest = AdRequest::defaultRequest();
  full->loadAd(adrequest);
}

void InterstitialAdController::showAd() {
  if (full && full->isLoaded()) full->show();
}

}  // namespace tess
