#pragma once

#include "platform/FrameTask.h"
#include "platform/Object.h"

#include <functional>
#include <string>

namespace tess {

class DebugDraw;
class Engine;
class Scene;
class SceneNode;

/// Base of everything attached to a scene node. A component is *live* while it is enabled and its
/// node is active in the scene. The engine calls the moments below; game components override them.
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o)
      : Object(o), placesUI_(o.placesUI_), enabled_(o.enabled_) {}  // the copy is not attached yet
  Component& operator=(const Component&) = delete;
  ~Component() override;

  SceneNode& node() const { return *node_; }
  Scene& scene() const;
  Engine& engine() const;
  bool attached() const { return node_ != nullptr; }

  bool enabled() const { return enabled_; }
  /// Enabling runs "became live" at once, inside this call, when the node is active.
  void setEnabled(bool enabled);
  bool isLive() const { return live_; }

  template <class T>
  T* getComponent() const;

  /// Starts a frame task owned by this component: runs it at once up to its first wait.
  /// Tasks end when the component stops them, or when its node is destroyed or deactivated.
  void startTask(FrameTask task);
  void stopAllTasks();
  /// Runs `call` once, `seconds` of game time from now, unless this component is gone by then.
  /// `name` is the operation's name, for the log and for tests.
  void invokeLater(std::string name, float seconds, std::function<void()> call);

  // The moments, in the order of a component's life.
  virtual void onCreate() {}        ///< created with its scene (once)
  virtual void onLive() {}          ///< became live (every time)
  virtual void onNotLive() {}       ///< stopped being live
  virtual void onStart() {}         ///< once, before its first frame step
  virtual void onFrame() {}         ///< frame step
  virtual void onAfterUpdates() {}  ///< after every component's frame step
  virtual void onDestroy() {}       ///< its node destroyed, or its scene ended
  virtual void onQuit() {}          ///< application quit
  virtual void onSuspend() {}       ///< application suspended or hidden (the OS may end it afterwards)
  virtual void onDebugDraw(DebugDraw&) {}

 protected:
  /// Set by UI placement components, so the engine finds the UI without a type test on every component.
  bool placesUI_ = false;

 private:
  friend class SceneNode;
  friend class Scene;
  friend class Engine;

  SceneNode* node_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;
};

}  // namespace tess
