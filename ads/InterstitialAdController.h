#pragma once

#include "platform/AdSdk.h"
#include "platform/Component.h"

#include <memory>
#include <string>

namespace tess {

/// Loads one full-screen advertisement when its scene starts and shows it when the scene's UI asks.
/// An advertisement that has not loaded (still loading, failed, no network, no advertising service)
/// is simply not shown; nothing is retried until the next load of a scene that holds this component.
class InterstitialAdController : public Component {
 public:
  std::string appID;         ///< the application's identifier at the advertising service
  std::string FullScreenID;  ///< the identifier of the interstitial ad unit

  InterstitialAdController() = default;
  /// A copy takes the settings only: the copy loads an advertisement of its own when it starts.
  InterstitialAdController(const InterstitialAdController& o)
      : Component(o), appID(o.appID), FullScreenID(o.FullScreenID) {}

  void onStart() override;

  /// Shows the loaded advertisement; does nothing while none has loaded.
  void showAd();

  bool hasInterstitial() const { return full != nullptr; }

 private:
  void loadFullAd();

  std::unique_ptr<Interstitial> full;
  AdRequest adrequest;
};

}  // namespace tess
