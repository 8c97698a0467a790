#pragma once

#include "platform/AdSdk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class Engine;

/// How the simulated advertising network behaves.
struct SimulatedAdSettings {
  /// A load completes when both delays have passed (frames of the engine, unscaled seconds).
  int loadDelayFrames = 0;
  float loadDelaySeconds = 0.5f;
  bool failLoads = false;  ///< every load fails (as with no network)
  std::string panelText = "Advertisement";
};

/// An advertising SDK without a network, for the headless and desktop hosts: interstitials load after
/// a delay or fail, and showing one opens a full-screen panel in the active scene with a "Close" button.
/// It needs an application identifier and an ad-unit identifier like a real SDK (loads fail without
/// them), but never checks their values. Everything asked of it is recorded for tests.
class SimulatedAdSdk : public AdSdk {
 public:
  enum class Call { Initialize, Create, Load, Show };
  struct Event {
    Call call;
    std::string id;  ///< the application id, or the ad unit of the interstitial
  };

  explicit SimulatedAdSdk(Engine& engine, SimulatedAdSettings settings = {});
  ~SimulatedAdSdk() override;

  void initialize(const std::string& applicationId) override;
  std::unique_ptr<Interstitial> createInterstitial(const std::string& adUnitId) override;

  SimulatedAdSettings& settings() { return settings_; }
  const std::vector<Event>& events() const { return events_; }
  int count(Call call) const;
  /// Panels shown so far (each show that opened one).
  int shownCount() const { return count(Call::Show); }

  /// Name of the panel's root node in the scene.
  static constexpr const char* kPanelName = "InterstitialPanel";

 private:
  friend class SimulatedInterstitial;
  Engine* engine_;
  SimulatedAdSettings settings_;
  std::string applicationId_;
  std::vector<Event> events_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tess
