/*
 * Plays interstitials from timers and UI nodes instead of a network. An interstitial compares the
 * engine's clock with the moment of its load whenever it is asked, so nothing has to tick in
 * between; showing it builds a panel and stops game time. The panel's component reports its own
 * end, which restores the time scale and, if the player had not closed it, arms a reopening when
 * the next scene starts. Interstitials, panels and the scene listener test the SDK's life token
 * before using their plain pointer to it.
 */
#include "platform/services/SimulatedAdSdk.h"

#include "platform/Engine.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"

#include <algorithm>

namespace tess {

/// Tells the SDK when the panel's node goes, however it goes.
class SimulatedAdPanel : public Component {
 public:
  explicit SimulatedAdPanel(SimulatedAdSdk& sdk) : sdk_(&sdk), alive_(sdk.alive_) {}
  void close() {
    // Has to be set before the destruction, because onDestroy passes it on to tell a player's
    // close from the end of the scene.
    closed_ = true;
    node().destroy();
  }
  void onDestroy() override {
    if (!alive_.expired()) sdk_->panelGone(closed_);
  }

 private:
  SimulatedAdSdk* sdk_;
  std::weak_ptr<bool> alive_;
  bool closed_ = false;
};

class SimulatedInterstitial : public Interstitial {
 public:
  SimulatedInterstitial(SimulatedAdSdk& sdk, std::string adUnitId)
      : sdk_(&sdk), alive_(sdk.alive_), adUnitId_(std::move(adUnitId)) {}

  void loadAd(const AdRequest&) override {
    if (alive_.expired()) return;
    sdk_->events_.push_back({SimulatedAdSdk::Call::Load, adUnitId_});
    // Like a real network: no identifiers, no advertisement.
    failed_ = sdk_->settings_.failLoads || sdk_->applicationId_.empty() || adUnitId_.empty();
    loading_ = true;
    // A new load makes the same object showable again and restarts both delays below.
    shown_ = false;
    startFrame_ = sdk_->engine_->time().frameCount();
    startTime_ = sdk_->engine_->time().realTime();
  }

  bool isLoaded() const override {
    if (alive_.expired() || !loading_ || failed_ || shown_) return false;
    const Time& t = sdk_->engine_->time();
    // Signed, so that a negative delay setting counts as passed instead of turning into a huge
    // unsigned number.
    const auto frames = static_cast<std::int64_t>(t.frameCount() - startFrame_);
    // With the defaults (0 frames, 0.5 s) a load begun at 2.0 s is ready from 2.5 s on. The delays
    // are read at each call, while failure was settled in loadAd.
    return frames >= sdk_->settings_.loadDelayFrames && t.realTime() - startTime_ >= sdk_->settings_.loadDelaySeconds;
  }

  void show() override {
    // An ignored show neither uses up the load nor records an event, so the Show count matches the
    // panels opened here.
    if (alive_.expired() || !isLoaded() || sdk_->showing_) return;
    shown_ = true;  // one show per load
    sdk_->events_.push_back({SimulatedAdSdk::Call::Show, adUnitId_});
    sdk_->openPanel(sdk_->engine_->scene());
  }

 private:
  SimulatedAdSdk* sdk_;
  std::weak_ptr<bool> alive_;
  std::string adUnitId_;
  bool loading_ = false, failed_ = false, shown_ = false;
  std::uint64_t startFrame_ = 0;
  float startTime_ = 0;
};

SimulatedAdSdk::SimulatedAdSdk(Engine& engine, SimulatedAdSettings settings)
    : engine_(&engine), settings_(std::move(settings)) {
  std::weak_ptr<bool> alive = alive_;
  engine.addSceneStartListener([this, alive](Scene& scene) {
    if (alive.expired() || !reopen_) return;
    reopen_ = false;
    openPanel(scene);
  });
}

void SimulatedAdSdk::openPanel(Scene& scene) {
  showing_ = true;
  Time& time = engine_->time();
  // Read before the clock is stopped. On a reopening panelGone has already put the game's scale
  // back, so this does not pick up the panel's own 0.
  timeScaleBefore_ = time.timeScale();
  time.setTimeScale(0);

  SceneNode& panel = scene.createNode(kPanelName);
  panel.addComponent<UIRect>();  // anchors 0..1: the whole screen
  panel.addComponent<UIImage>().color = Rgba{0.05f, 0.05f, 0.08f, 0.95f};
  panel.addComponent<UIButton>();  // takes every tap that misses "Close", so nothing behind is pressed
  auto& life = panel.addComponent<SimulatedAdPanel>(*this);

  SceneNode& text = scene.createNode("AdText", &panel);
  auto& textRect = text.addComponent<UIRect>();
  textRect.anchorMin = {0.1f, 0.3f};
  textRect.anchorMax = {0.9f, 0.7f};
  auto& label = text.addComponent<UIText>();
  label.text = settings_.panelText;
  label.fontSize = 48;

  SceneNode& close = scene.createNode("Close", &panel);
  close.addComponent<UIRect>().placeCentered({0.9f, 0.9f}, {160, 64});
  close.addComponent<UIImage>().color = Rgba{0.9f, 0.9f, 0.9f, 1};
  auto& button = close.addComponent<UIButton>();
  SceneNode& closeLabel = scene.createNode("Label", &close);
  closeLabel.addComponent<UIRect>();
  auto& closeText = closeLabel.addComponent<UIText>();
  closeText.text = "Close";
  closeText.color = Rgba{0.1f, 0.1f, 0.1f, 1};

  Ref<SimulatedAdPanel> owner(&life);
  button.onClick.addListener([owner](const Argument&) {
    if (SimulatedAdPanel* p = owner.get()) p->close();
  });
}

void SimulatedAdSdk::panelGone(bool closed) {
  if (!showing_) return;
  showing_ = false;
  engine_->time().setTimeScale(timeScaleBefore_);
  // Ending with the scene leaves this true until the scene-start listener consumes it, once per
  // lost panel.
  reopen_ = !closed;
}

SimulatedAdSdk::~SimulatedAdSdk() = default;

void SimulatedAdSdk::initialize(const std::string& applicationId) {
  events_.push_back({Call::Initialize, applicationId});
  applicationId_ = applicationId;
}

std::unique_ptr<Interstitial> SimulatedAdSdk::createInterstitial(const std::string& adUnitId) {
  events_.push_back({Call::Create, adUnitId});
  return std::make_unique<SimulatedInterstitial>(*this, adUnitId);
}

int SimulatedAdSdk::count(Call call) const {
  return static_cast<int>(
      std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.call == call; }));
}

}  // namespace tess
