#pragma once

#include "platform/Object.h"
#include "platform/SceneNode.h"

#include <memory>
#include <string>
#include <vector>

namespace tess {

class Camera;
class Engine;

/// One loaded scene: its top-level nodes in order. Owned by the engine; a scene load ends it whole.
class Scene {
 public:
  Scene(Engine& engine, std::string path, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& path() const { return path_; }
  int buildIndex() const { return buildIndex_; }

  /// A new node, active, at the origin, as the last child of `parent` (or at the top of the scene).
  SceneNode& createNode(std::string name, SceneNode* parent = nullptr);
  /// Copies `original`'s subtree with its components and field values; references inside the copy
  /// point to the copies. The copy is named `original`'s name + "_copy" and placed under `parent`.
  SceneNode& instantiate(const SceneNode& original, SceneNode* parent = nullptr);

  std::size_t rootCount() const { return roots_.size(); }
  SceneNode* root(std::size_t i) const { return roots_[i].get(); }
  /// First node with this name, depth first, or null.
  SceneNode* find(std::string_view name) const;
  /// Every node depth first, children in order (the scene order).
  template <class F>
  void forEachNode(F&& f) const {
    for (const auto& r : roots_) visit(*r, f);
  }
  /// The first node in scene order for which `f` is true, or null; the nodes after it are not visited
  /// (a puzzle of 10,000 pieces is as many nodes and more, looked through several times a frame).
  template <class F>
  SceneNode* findFirst(F&& f) const {
    for (const auto& r : roots_)
      if (SceneNode* n = firstIn(*r, f)) return n;
    return nullptr;
  }
  template <class T>
  T* findComponent() const {
    T* found = nullptr;
    findFirst([&](SceneNode& n) { return (found = n.getComponent<T>()) != nullptr; });
    return found;
  }

  /// The first enabled camera on an active node marked as main, or null.
  Camera* mainCamera() const;

  /// While loading, attached components wait for `bringUp` before any of their moments run.
  bool loading() const { return loading_; }
  void setLoading(bool loading) { loading_ = loading; }
  /// Runs "created" for every component in scene order, then "became live" for the live ones.
  void bringUp();

 private:
  friend class SceneNode;
  friend class Engine;

  template <class F>
  static void visit(SceneNode& n, F& f) {
    f(n);
    for (std::size_t i = 0; i < n.childCount(); ++i) visit(*n.child(i), f);
  }
  template <class F>
  static SceneNode* firstIn(SceneNode& n, F& f) {
    if (f(n)) return &n;
    for (std::size_t i = 0; i < n.childCount(); ++i)
      if (SceneNode* found = firstIn(*n.child(i), f)) return found;
    return nullptr;
  }
  std::unique_ptr<SceneNode> detach(SceneNode& node);
  void adopt(std::unique_ptr<SceneNode> node, SceneNode* parent);
  void destroyMarked();
  void endAll();

  Engine* engine_;
  std::string path_;
  int buildIndex_;
  bool loading_ = false;
  std::vector<std::unique_ptr<SceneNode>> roots_;
  std::vector<std::pair<SceneNode*, Component*>> pendingComponentRemovals_;
  bool anyMarked_ = false;
};

}  // namespace tess
