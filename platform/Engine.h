#pragma once

#include "platform/AdSdk.h"
#include "platform/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/DebugDraw.h"
#include "platform/Device.h"
#include "platform/FrameTask.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/Random.h"
#include "platform/RequestService.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SocketService.h"
#include "platform/Time.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

/// Builds a scene's content for a path: scene files (the services' loader) or code registered by name.
/// On failure it returns false with a text naming the file, the line where known, and the offending name.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual bool canLoad(const std::string& path) const = 0;
  virtual bool build(const std::string& path, Scene& scene, std::string& error) = 0;
  /// Why this source refuses `path` outright (a path it will never load, such as one leaving its
  /// folder), or empty: the engine reports that reason instead of "not registered".
  virtual std::string refusal(const std::string& path) const {
    (void)path;
    return {};
  }
};

/// The engine core: owns the active scene and every service, and runs the frame loop.
/// One engine at a time is current; game code reaches it through its components (`engine()`)
/// or, in stateless code, through `Engine::current()`.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current();
  /// Makes this engine (and its log) the current one: for several engines in one process, such as test
  /// players of one shared table, each stepped in turn.
  void makeCurrent();

  Log& log() { return log_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  Random& random() { return random_; }
  Clock& clock() { return clock_; }
  DebugDraw& debugDraw() { return debugDraw_; }
  PrefsStore& prefs() { return *prefs_; }
  void setPrefs(std::unique_ptr<PrefsStore> prefs);

  // Services supplied by the host.
  RequestService& requests();
  void setRequests(std::unique_ptr<RequestService> requests) { requests_ = std::move(requests); }
  AudioOutput& audio() { return *audio_; }
  void setAudio(std::unique_ptr<AudioOutput> audio) { audio_ = std::move(audio); }
  AdSdk* ads() { return ads_.get(); }
  void setAds(std::unique_ptr<AdSdk> ads) { ads_ = std::move(ads); }
  /// Connections to a play-together server; an engine no host gave one answers every address with a
  /// closed connection.
  SocketService& sockets() { return *sockets_; }
  void setSockets(std::unique_ptr<SocketService> sockets);
  /// Share sheet, clipboard, vibration; a recording device until the host gives its own.
  Device& device() { return *device_; }
  void setDevice(std::unique_ptr<Device> device) { device_ = std::move(device); }
  const DataFolder& dataFolder() const { return *dataFolder_; }
  void setDataFolder(std::unique_ptr<DataFolder> folder) { dataFolder_ = std::move(folder); }

  // Scenes.
  Scene& scene() { return *scene_; }
  void setBuildList(std::vector<std::string> paths) { buildList_ = std::move(paths); }
  const std::vector<std::string>& buildList() const { return buildList_; }
  /// A scene made by code, known by `path` (it may also stand in the build list).
  void registerScene(std::string path, std::function<void(Scene&)> build);
  void addSceneSource(std::unique_ptr<SceneSource> source) { sources_.push_back(std::move(source)); }
  /// Requests a load, carried out at the end of the current frame. An unknown path or index is
  /// logged as an error and nothing else happens.
  void loadScene(const std::string& path);
  void loadScene(int buildIndex);
  /// Loads at once (start-up, tests). False, with the error logged, when the scene cannot be built;
  /// the current scene then goes on.
  bool loadSceneNow(const std::string& path);
  bool loadSceneNow(int buildIndex);
  /// Path of a load requested in this frame, or empty.
  const std::string& pendingScene() const { return pendingScene_; }
  /// Called after every scene load, once the new scene is up: for services that show something over
  /// whichever scene runs (an advertisement that stays up while the game moves on).
  void addSceneStartListener(std::function<void(Scene&)> listener) {
    sceneStartListeners_.push_back(std::move(listener));
  }

  /// One frame: input → first-frame steps → frame steps → tasks → delayed calls → after-updates →
  /// debug drawing and the host's drawing → destruction → scene load.
  void frame(float unscaledSeconds);
  /// Called by the host between the after-updates and the destruction of the frame.
  std::function<void()> drawHook;

  /// The application quits: every live component's quit step, then nothing else (the host saves prefs).
  void quit();
  /// The application is suspended or hidden (device hosts).
  void suspend();
  /// Whether the game asked the application to quit (a menu's quit button).
  bool quitRequested() const { return quitRequested_; }
  void requestQuit() { quitRequested_ = true; }

  // Used by components.
  void startTask(Component& owner, FrameTask task);
  void stopTasks(const Component& owner);
  void invokeLater(Component& owner, std::string name, float seconds, std::function<void()> call);
  /// Tasks started and not yet finished or stopped.
  std::size_t taskCount() const;
  std::size_t pendingCallCount() const { return calls_.size(); }
  void componentGone(const Component& c);

 private:
  struct Task {
    Component* owner;
    std::weak_ptr<char> life;
    FrameTask::Handle handle;
    std::uint64_t lastStep;  // frame of its latest step: a task steps at most once a frame
  };
  struct DelayedCall {
    Component* owner;
    std::weak_ptr<char> life;
    std::string name;
    float due;
    std::function<void()> call;
  };

  void updateUI();
  void runTasks();
  /// Resumes `h` once; a task that stops itself while it runs is freed only after it has suspended.
  void resumeTask(FrameTask::Handle h);
  void runDelayedCalls();
  bool buildScene(const std::string& path, int buildIndex, std::unique_ptr<Scene>& out);
  void switchTo(std::unique_ptr<Scene> next);
  int indexOf(const std::string& path) const;
  void reportUnknown(const std::string& path);

  Log log_;
  Time time_;
  Input input_;
  Screen screen_;
  Random random_;
  Clock clock_;
  DebugDraw debugDraw_;
  std::unique_ptr<PrefsStore> prefs_;
  std::unique_ptr<RequestService> requests_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<AdSdk> ads_;
  std::unique_ptr<SocketService> sockets_;
  std::unique_ptr<DataFolder> dataFolder_;
  std::unique_ptr<Device> device_;

  std::unique_ptr<Scene> scene_;
  std::vector<std::string> buildList_;
  std::vector<std::pair<std::string, std::function<void(Scene&)>>> codeScenes_;
  std::vector<std::unique_ptr<SceneSource>> sources_;
  std::string pendingScene_;
  std::vector<std::function<void(Scene&)>> sceneStartListeners_;
  bool quitRequested_ = false;

  std::vector<Task> tasks_;
  FrameTask::Handle running_;
  bool stopRunning_ = false;
  std::vector<DelayedCall> calls_;
  std::vector<Component*> frameList_;  // reused every frame
  Component* uiPressed_ = nullptr;
  std::weak_ptr<char> uiPressedLife_;
};

}  // namespace tess
