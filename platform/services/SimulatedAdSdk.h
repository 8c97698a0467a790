#pragma once

#include "platform/AdSdk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class Engine;
class Scene;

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
/// While the panel is up the game stands still (time scale 0) and taps reach only the panel; closing it
/// gives the game back its time scale. Like a real advertisement it stays up when the game loads another
/// scene meanwhile (the win panel's button that shows it usually also moves on), and opens again over
/// the new scene. It needs an application identifier and an ad-unit identifier like a real SDK (loads
/// fail without them), but never checks their values. Everything asked of it is recorded for tests.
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

  /// Whether an advertisement's panel is up (also while a scene load carries it over to the next scene).
  bool showing() const { return showing_; }

  /// Name of the panel's root node in the scene.
  static constexpr const char* kPanelName = "InterstitialPanel";

 private:
  friend class SimulatedInterstitial;
  friend class SimulatedAdPanel;
  void openPanel(Scene& scene);
  /// The panel's node went: closed by the player, or ended with its scene (then it opens again).
  void panelGone(bool closed);

  Engine* engine_;
  SimulatedAdSettings settings_;
  std::string applicationId_;
  std::vector<Event> events_;
  bool showing_ = false;
  bool reopen_ = false;
  float timeScaleBefore_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tess
