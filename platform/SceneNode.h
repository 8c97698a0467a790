#pragma once

#include "core/Mat4.h"
#include "core/Quat.h"
#include "core/Vec3.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class Scene;

/// An object of a scene: name, own active flag, parent, ordered children, transform and components.
/// World matrix = parent's world matrix · translation · rotation · scale.
class SceneNode : public Object {
 public:
  SceneNode(Scene& scene, std::string name);
  ~SceneNode() override;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  Scene& scene() const { return *scene_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return active_; }
  /// Own flag and every ancestor's flag set.
  bool activeInHierarchy() const;
  /// Runs "became live" / "stopped being live" at once for every component whose state changes.
  void setActive(bool active);

  SceneNode* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  SceneNode* child(std::size_t i) const { return children_[i].get(); }
  int siblingIndex() const;
  /// True when `node` is this node's parent or any further ancestor.
  bool isDescendantOf(const SceneNode& node) const;
  /// Moves the node under `parent` (or to the top of the scene for null) as its last child.
  /// With `keepWorld` the world position, rotation and, as far as it can be kept, scale stay.
  void setParent(SceneNode* parent, bool keepWorld = true);
  /// First direct child with this name, or null.
  SceneNode* findChild(std::string_view name) const;

  // Transform.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touchTransform();
  }
  /// Stored normalised (a rotation written from raw components, such as a tilt, becomes a unit one).
  void setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    touchTransform();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    touchTransform();
  }

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  /// World scale as far as a scale can be read from a turned hierarchy.
  Vec3 lossyScale() const;

  /// Changes whenever the world transform may have changed (this node's or an ancestor's transform, or a
  /// new parent); a value worked out from the world transform stays valid while this stays the same.
  std::uint64_t worldTransformStamp() const { return worldChangedAt(); }
  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverseAffine(); }
  Vec3 transformPoint(Vec3 local) const { return localToWorldMatrix().transformPoint(local); }
  Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocalMatrix().transformPoint(world); }

  /// Turns the node in its own space: local = local · Euler(degrees).
  void rotateLocal(Vec3 eulerDegrees) { setLocalRotation(localRotation_ * Quat::euler(eulerDegrees)); }
  /// Turns about a world point and axis: position = point + Q·(position − point), rotation = Q · rotation.
  void rotateAround(Vec3 point, Vec3 axis, float degrees);

  // Components.
  /// Attaches a new component. On an active node "created" and "became live" run inside this call
  /// (unless the scene is being loaded, when they wait for the whole scene).
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& attach(std::unique_ptr<Component> component);
  /// First component of type T (or derived) on this node, or null.
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  /// On this node or the nearest ancestor that has one.
  template <class T>
  T* getComponentInParent() const {
    for (const SceneNode* n = this; n; n = n->parent_)
      if (T* t = n->getComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInChildren() const {
    if (T* t = getComponent<T>()) return t;
    for (const auto& ch : children_)
      if (T* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Removes the component at the end of the frame.
  void destroyComponent(Component& component);

  /// Marks the node (and its subtree) for destruction at the end of the frame; until then it stays in
  /// its parent's children and keeps its components.
  void destroy();
  bool markedForDestroy() const { return markedForDestroy_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Component;

  void refreshLiveness();
  void collectLive(std::vector<Component*>& out) const;

  // World matrices are cached until the node's own transform or an ancestor's changes: moving one
  // piece leaves the cached matrices of every other piece valid. Each change takes the next stamp.
  static inline std::uint64_t transformEpoch_ = 1;
  void touchTransform() { changedAt_ = ++transformEpoch_; }
  /// The latest stamp of this node's world transform: its own change or an ancestor's.
  std::uint64_t worldChangedAt() const;

  // What a pass over many nodes reads (the stamp, the parent, the transform) lies together at the front.
  std::uint64_t changedAt_ = 1;  ///< stamp of this node's last local transform or parent change
  SceneNode* parent_ = nullptr;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  mutable std::uint64_t cacheEpoch_ = 0;
  mutable Mat4 worldCache_;

  Scene* scene_;
  std::string name_;
  bool active_ = true;
  bool markedForDestroy_ = false;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
  return node_ ? node_->getComponent<T>() : nullptr;
}

}  // namespace tess
