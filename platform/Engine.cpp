/*
 * Steps the active scene frame by frame and keeps the tasks, delayed calls and scene changes that
 * depend on it. A frame collects the live components, passes them the pointer and their steps,
 * then works through the task and call lists. Code run by those passes may add or stop entries in
 * the same lists, so stopping one empties it in place and the end of the pass sweeps it out. Each
 * entry carries its owner's life token beside a plain pointer, and the token is tested before the
 * pointer is followed. A requested scene is built completely before the old one is taken down.
 */
#include "platform/Engine.h"

#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"

#include "core/MathUtil.h"

#include <algorithm>

namespace tess {

namespace {

// Set by the constructor, makeCurrent() and each frame(), so with several engines it names the one
// made or stepped last.
Engine* gCurrent = nullptr;

// Answers every download with an error, for an engine that was given no request service.
class NoRequest : public TextureRequest {
 public:
  // Done from the start, so a task waiting on it with waitFor() goes straight on and finds the
  // network error.
  bool isDone() const override { return true; }
  bool networkError() const override { return true; }
  bool httpError() const override { return false; }
  const std::string& errorText() const override { return text_; }
  TexturePtr texture() const override { return nullptr; }
  void wait() override {}

 private:
  std::string text_ = "No download service is available";
};

class NoRequests : public RequestService {
 public:
  std::unique_ptr<TextureRequest> getTexture(const std::string&) override { return std::make_unique<NoRequest>(); }
};

// Refuses every file, for an engine that was given no data folder (a host gives the real one).
class NoDataFolder : public DataFolder {
 public:
  const std::filesystem::path& root() const override { return root_; }
  std::optional<std::filesystem::path> resolve(std::string_view name) const override {
    Log::current().warning("No data folder is available for the file '" + std::string(name) + "'");
    return std::nullopt;
  }
  bool writeFile(std::string_view name, std::span<const std::uint8_t>) const override {
    // Called only for its warning, so that a refused write is logged like a refused path.
    resolve(name);
    return false;
  }
  bool writePng(std::string_view name, const TextureImage&) const override {
    resolve(name);
    return false;
  }

 private:
  std::filesystem::path root_;
};

class NoSockets : public SocketService {
 public:
  std::unique_ptr<SocketConnection> connect(const std::string&) override {
    return closedSocket("No network connection is available");
  }
};

}  // namespace

// The scene is made last, when the log, the clock and the services already exist. The empty scene
// with index -1 lets scene() and frame() work before anything is loaded.
Engine::Engine()
    : prefs_(std::make_unique<PrefsStore>()),
      requests_(std::make_unique<NoRequests>()),
      audio_(std::make_unique<RecordingAudioOutput>()),
      sockets_(std::make_unique<NoSockets>()),
      dataFolder_(std::make_unique<NoDataFolder>()),
      device_(std::make_unique<RecordingDevice>()),
      scene_(std::make_unique<Scene>(*this, "", -1)) {
  gCurrent = this;
  Log::setCurrent(&log_);
}

Engine::~Engine() {
  for (auto& t : tasks_)
    if (t.handle) t.handle.destroy();
  tasks_.clear();
  calls_.clear();
  // Reset by hand while the task and call lists still exist: they are declared after scene_, so
  // automatic destruction would end them first, and a component reporting its end through
  // componentGone() would reach dead lists.
  scene_.reset();
  // Another engine may have become current since, and it must stay so.
  if (gCurrent == this) gCurrent = nullptr;
  if (&Log::current() == &log_) Log::setCurrent(nullptr);
}

Engine* Engine::current() { return gCurrent; }

void Engine::makeCurrent() {
  gCurrent = this;
  Log::setCurrent(&log_);
}

void Engine::setPrefs(std::unique_ptr<PrefsStore> prefs) {
  // Null brings back a plain store, because prefs() dereferences the pointer unchecked.
  prefs_ = prefs ? std::move(prefs) : std::make_unique<PrefsStore>();
}

RequestService& Engine::requests() { return *requests_; }

void Engine::setSockets(std::unique_ptr<SocketService> sockets) {
  sockets_ = sockets ? std::move(sockets) : std::make_unique<NoSockets>();
}

// ---- Scenes ----------------------------------------------------------------------------------------

void Engine::registerScene(std::string path, std::function<void(Scene&)> build) {
  // A second registration of a path replaces the first, so a path occurs at most once in the list.
  for (auto& [p, f] : codeScenes_)
    if (p == path) {
      f = std::move(build);
      return;
    }
  codeScenes_.emplace_back(std::move(path), std::move(build));
}

int Engine::indexOf(const std::string& path) const {
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == path) return static_cast<int>(i);
  // Also the build index given to a scene that is loaded by path but not listed.
  return -1;
}

void Engine::loadScene(const std::string& path) {
  // Checked at the call, so the error appears where the mistake was made. A refused request leaves
  // an earlier pending one in place, while an accepted one replaces it.
  bool known = std::any_of(codeScenes_.begin(), codeScenes_.end(), [&](const auto& s) { return s.first == path; });
  for (const auto& s : sources_) known = known || s->canLoad(path);
  if (!known) {
    reportUnknown(path);
    return;
  }
  pendingScene_ = path;
}

void Engine::reportUnknown(const std::string& path) {
  for (const auto& s : sources_)
    if (std::string why = s->refusal(path); !why.empty()) {
      log_.error("Scene '" + path + "' couldn't be loaded: " + why);
      return;
    }
  log_.error("Scene '" + path + "' couldn't be loaded: it is not registered and no scene file of that name exists");
}

void Engine::loadScene(int buildIndex) {
  // With three scenes listed, 0 to 2 pass, and -1 or 3 is refused before the cast to an unsigned
  // index.
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log_.error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: the build list has " +
               std::to_string(buildList_.size()) + " scenes");
    return;
  }
  loadScene(buildList_[static_cast<std::size_t>(buildIndex)]);
}

// Fills `out` only on success, so a failed build costs the caller nothing. Code scenes win over
// sources with the same path.
bool Engine::buildScene(const std::string& path, int buildIndex, std::unique_ptr<Scene>& out) {
  auto next = std::make_unique<Scene>(*this, path, buildIndex);
  next->setLoading(true);
  for (auto& [p, build] : codeScenes_)
    if (p == path) {
      build(*next);
      out = std::move(next);
      return true;
    }
  // The first source that claims the path decides: if its build fails, later sources are not
  // tried.
  for (auto& s : sources_)
    if (s->canLoad(path)) {
      std::string error;
      if (!s->build(path, *next, error)) {
        log_.error(error.empty() ? "Scene '" + path + "' couldn't be loaded" : error);
        return false;
      }
      out = std::move(next);
      return true;
    }
  reportUnknown(path);
  return false;
}

void Engine::switchTo(std::unique_ptr<Scene> next) {
  // The old scene ends while it is still scene_, with its tasks and calls not yet dropped.
  scene_->endAll();
  for (auto& t : tasks_)
    if (t.handle) t.handle.destroy();
  tasks_.clear();
  calls_.clear();
  uiPressed_ = nullptr;
  uiPressedLife_.reset();
  std::unique_ptr<Scene> old = std::move(scene_);
  scene_ = std::move(next);
  // Destroyed only after scene_ holds the new scene, so code run by its destructors still finds a
  // valid scene().
  old.reset();
  scene_->bringUp();
  for (std::size_t i = 0; i < sceneStartListeners_.size(); ++i) sceneStartListeners_[i](*scene_);
}

bool Engine::loadSceneNow(const std::string& path) {
  std::unique_ptr<Scene> next;
  if (!buildScene(path, indexOf(path), next)) return false;
  switchTo(std::move(next));
  return true;
}

bool Engine::loadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log_.error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
    return false;
  }
  return loadSceneNow(buildList_[static_cast<std::size_t>(buildIndex)]);
}

// ---- Tasks and delayed calls -----------------------------------------------------------------------

void Engine::resumeTask(FrameTask::Handle h) {
  // Saved and restored because a step may start another task, whose first step runs nested in this
  // one. If A starts B, running_ goes from A to B and back to A, and a stop meant for B does not
  // end A.
  const FrameTask::Handle outer = std::exchange(running_, h);
  const bool outerStop = std::exchange(stopRunning_, false);
  h.resume();
  const bool stopped = stopRunning_;
  running_ = outer;
  stopRunning_ = outerStop;
  // The final suspend keeps a finished coroutine's frame alive, so done() can be asked here and
  // the frame must be freed here.
  if (stopped || h.done()) {
    // Looked up by handle, since the step may have grown the list and moved its entries. The entry
    // is emptied before the frame is freed.
    for (auto& t : tasks_)
      if (t.handle == h) t.handle = {};
    h.destroy();
  }
}

void Engine::startTask(Component& owner, FrameTask task) {
  FrameTask::Handle h = task.release();
  if (!h) return;
  // Listed before its first step, so that the step can stop it like any other task.
  tasks_.push_back({&owner, owner.life(), h, time_.frameCount()});
  resumeTask(h);
  // Drops a task that ended in its first step. If that step started others that are still waiting,
  // the emptied entry is not the last one and stays until runTasks() sweeps.
  if (!tasks_.empty() && !tasks_.back().handle) tasks_.pop_back();
}

std::size_t Engine::taskCount() const {
  return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const Task& t) { return t.handle; }));
}

void Engine::stopTasks(const Component& owner) {
  for (auto& t : tasks_)
    if (t.owner == &owner && t.handle) {
      // A running coroutine must not be destroyed, so it is only flagged and resumeTask() frees
      // it.
      if (t.handle == running_) {
        stopRunning_ = true;  // freed once it suspends; it is not resumed again
        continue;
      }
      // Emptied first, so that destructors of the coroutine's locals that call back into the
      // engine do not meet a freed handle.
      auto h = std::exchange(t.handle, {});
      h.destroy();
    }
}

void Engine::invokeLater(Component& owner, std::string name, float seconds, std::function<void()> call) {
  // The due moment is fixed now in game time: 2.5 seconds asked for at 10 gives 12.5.
  calls_.push_back({&owner, owner.life(), std::move(name), time_.gameTime() + seconds, std::move(call)});
}

void Engine::componentGone(const Component& c) {
  stopTasks(c);
  // Emptied rather than erased, because runDelayedCalls() may be walking the list by index. Until
  // its sweep, pendingCallCount() still counts them.
  for (auto& call : calls_)
    if (call.owner == &c) call.call = nullptr;
}

void Engine::runTasks() {
  // Fixed before the loop, so tasks started during the pass are not visited in it.
  const std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Task& t = tasks_[i];
    if (!t.handle) continue;
    // The token comes first, as the owner may be read only while it lives. An inactive owner ends
    // its tasks for good; they are not paused.
    if (t.life.expired() || !t.owner->node().activeInHierarchy()) {
      auto h = std::exchange(tasks_[i].handle, {});
      h.destroy();
      continue;
    }
    if (t.lastStep == time_.frameCount()) continue;  // started in this frame: its next step is next frame
    auto& until = t.handle.promise().until;
    // A null condition means the next frame will do; otherwise it is asked once per frame until it
    // holds.
    if (until && !until()) continue;
    t.lastStep = time_.frameCount();
    resumeTask(t.handle);  // may start more tasks and so move `t`: it is not used after this
  }
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const Task& t) { return !t.handle; }), tasks_.end());
}

void Engine::runDelayedCalls() {
  const float now = time_.gameTime();
  // A call that asks for another one, even with zero seconds, gets it in the next frame at the
  // earliest. Due calls run in the order they were requested, not by due time.
  const std::size_t n = calls_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!calls_[i].call || calls_[i].life.expired()) {
      calls_[i].call = nullptr;
      continue;
    }
    if (now < calls_[i].due) continue;
    // Moved out before it runs, since it may call invokeLater() and so reallocate the list that
    // held it. A moved-from function has no specified state, hence the explicit null for the
    // sweep.
    auto call = std::move(calls_[i].call);
    calls_[i].call = nullptr;
    call();
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const DelayedCall& c) { return !c.call; }),
               calls_.end());
}

// ---- UI --------------------------------------------------------------------------------------------

void Engine::updateUI() {
  // The first touch wins over the mouse.
  const Vec2 pointer = input_.touchCount() > 0 ? input_.touch(0).position : input_.mousePosition();
  bool over = false;
  Component* topWidget = nullptr;
  // frameList_ holds the live components in scene order, so the last widget found is the topmost.
  for (Component* c : frameList_) {
    if (!c->placesUI_ || !c->live_) continue;
    auto* rect = static_cast<UIRect*>(c);
    if (!rect->screenRect().contains(pointer)) continue;
    SceneNode& n = rect->node();
    auto* image = n.getComponent<UIImage>();
    auto* text = n.getComponent<UIText>();
    const bool takesPointer =
        (image && image->isLive() && image->raycastTarget) || (text && text->isLive() && text->raycastTarget);
    const bool isWidget = n.getComponent<UIButton>() || n.getComponent<UIToggle>() || n.getComponent<UISlider>();
    if (takesPointer || isWidget) {
      over = true;
      // What lies on top takes the touch: a panel over a button keeps it from being pressed, while a
      // button's own picture or caption stands for the button.
      topWidget = nullptr;
      // Climbs to the nearest node with a widget and stops there, even if that widget is disabled:
      // a disabled button takes the pointer and nothing above it in the tree is pressed instead.
      for (SceneNode* m = &n; m; m = m->parent()) {
        auto* button = m->getComponent<UIButton>();
        auto* toggle = m->getComponent<UIToggle>();
        auto* slider = m->getComponent<UISlider>();
        if (!button && !toggle && !slider) continue;
        if (button && button->isLive() && button->interactable) topWidget = button;
        if (toggle && toggle->isLive() && toggle->interactable) topWidget = toggle;
        if (slider && slider->isLive() && slider->interactable) topWidget = slider;
        break;
      }
    }
  }
  input_.setPointerOverUI(over);

  // The press may date from an earlier frame, and its widget may be gone by now.
  Component* pressed = uiPressedLife_.expired() ? nullptr : uiPressed_;
  if (input_.mousePressed()) {
    pressed = topWidget;
    uiPressed_ = topWidget;
    uiPressedLife_ = topWidget ? topWidget->life() : std::weak_ptr<char>{};
    if (auto* b = dynamic_cast<UIButton*>(pressed)) b->setPressed(true);
  }
  // A held slider follows the pointer even outside its rectangle. With left edge 100, width 200
  // and values 0 to 10, a pointer at 150 gives 0.25 and so 2.5; at 400 it is clamped to 10. A
  // width of zero gives the minimum.
  if (auto* s = dynamic_cast<UISlider*>(pressed); s && (input_.mouseHeld() || input_.mouseReleased())) {
    if (auto* rect = s->getComponent<UIRect>()) {
      const RectF r = rect->screenRect();
      const float t = r.width > 0 ? clamp01((pointer.x - r.x) / r.width) : 0.0f;
      s->setValue(s->minValue + (s->maxValue - s->minValue) * t);
    }
  }
  if (input_.mouseReleased() && pressed) {
    if (auto* b = dynamic_cast<UIButton*>(pressed)) b->setPressed(false);
    // Releasing anywhere but on the pressed widget cancels the click. A press and release within
    // one frame still count, as the press was recorded just above.
    if (pressed == topWidget && pressed->isLive()) {
      if (auto* b = dynamic_cast<UIButton*>(pressed); b && b->interactable) b->onClick.invoke();
      if (auto* t = dynamic_cast<UIToggle*>(pressed); t && t->interactable) t->setIsOn(!t->isOn());
    }
    uiPressed_ = nullptr;
    uiPressedLife_.reset();
  }
}

// ---- The frame -------------------------------------------------------------------------------------

void Engine::frame(float unscaledSeconds) {
  gCurrent = this;
  Log::setCurrent(&log_);
  time_.advance(unscaledSeconds);

  // Pointer handling needs this list, so it is collected first. Components that join later in the
  // frame get their first step in the next one.
  frameList_.clear();
  for (std::size_t i = 0; i < scene_->rootCount(); ++i) scene_->root(i)->collectLive(frameList_);
  updateUI();
  for (std::size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    // Liveness is tested again at each step, because an earlier component in the list may have
    // switched this one off. The flag is set before the call, so the first step cannot run twice.
    if (c->live_ && !c->started_) {
      c->started_ = true;
      c->onStart();
    }
  }
  for (std::size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (c->live_ && c->started_) c->onFrame();
  }
  runTasks();
  runDelayedCalls();
  // Collected again, since steps, tasks and calls may have changed the scene.
  frameList_.clear();
  for (std::size_t i = 0; i < scene_->rootCount(); ++i) scene_->root(i)->collectLive(frameList_);
  for (std::size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (c->live_ && c->started_) c->onAfterUpdates();
  }
  debugDraw_.clear();
  for (std::size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (c->live_) c->onDebugDraw(debugDraw_);
  }
  if (drawHook) drawHook();
  // Comes after the last use of frameList_ in this frame, which holds plain pointers.
  scene_->destroyMarked();

  if (!pendingScene_.empty()) {
    // Cleared before building, so a load requested while the new scene is built or brought up is
    // kept for the end of the next frame.
    const std::string path = std::exchange(pendingScene_, {});
    std::unique_ptr<Scene> next;
    if (buildScene(path, indexOf(path), next)) switchTo(std::move(next));
  }
}

void Engine::quit() {
  // A list of its own leaves frameList_ untouched.
  std::vector<Component*> live;
  for (std::size_t i = 0; i < scene_->rootCount(); ++i) scene_->root(i)->collectLive(live);
  for (Component* c : live)
    if (c->live_) c->onQuit();
}

void Engine::suspend() {
  std::vector<Component*> live;
  for (std::size_t i = 0; i < scene_->rootCount(); ++i) scene_->root(i)->collectLive(live);
  for (Component* c : live)
    if (c->live_) c->onSuspend();
}

}  // namespace tess
