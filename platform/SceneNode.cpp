/*
 * Keeps each node's place in the tree, its transform and the live state of its components.
 * Transform changes take a new number from one global counter, and world matrices are rebuilt only
 * when the node or an ancestor has a newer number than the cache. Changes to activity, parent or
 * components end in refreshLiveness, which compares the wanted state with the current one and runs
 * hooks just for the differences. Removal is only requested here; the scene carries it out later.
 */
#include "platform/SceneNode.h"

#include "platform/Engine.h"
#include "platform/Scene.h"

#include <algorithm>
#include <cmath>

namespace tess {

SceneNode::SceneNode(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneNode::~SceneNode() {
  // Children first, then our own components, so that no component outlives the node it points to.
  children_.clear();
  components_.clear();
}

bool SceneNode::activeInHierarchy() const {
  for (const SceneNode* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return true;
}

void SceneNode::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  refreshLiveness();
}

int SceneNode::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool SceneNode::isDescendantOf(const SceneNode& node) const {
  for (const SceneNode* n = parent_; n; n = n->parent_)
    if (n == &node) return true;
  return false;
}

SceneNode* SceneNode::findChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

void SceneNode::setParent(SceneNode* parent, bool keepWorld) {
  if (parent == this || (parent && parent->isDescendantOf(*this))) return;  // would make a cycle
  if (parent && &parent->scene() != scene_) return;
  // Read before detaching, because detach clears the parent these values depend on.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  std::unique_ptr<SceneNode> self = scene_->detach(*this);
  scene_->adopt(std::move(self), parent);
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
    const Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    // Divides out the new parent's scale: world scale 6 under a parent of 2 gives local 3. A
    // parent scale near zero cannot be divided out, so the world value is used as it is.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  // Needed because localScale_ was written directly, without its setter.
  touchTransform();
  // The new ancestors may have different active flags.
  refreshLiveness();
}

std::uint64_t SceneNode::worldChangedAt() const {
  std::uint64_t t = changedAt_;
  for (const SceneNode* n = parent_; n; n = n->parent_) t = std::max(t, n->changedAt_);
  return t;
}

Mat4 SceneNode::localToWorldMatrix() const {
  // The cache starts at 0 and stamps at 1, so the first call always builds the matrix.
  if (cacheEpoch_ < worldChangedAt()) {
    const Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    worldCache_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    // Stores the global counter, not this node's stamp. If it stands at 9, a later move of an
    // ancestor takes 10 or more and outdates this cache, while moving an unrelated node does not.
    cacheEpoch_ = transformEpoch_;
  }
  return worldCache_;
}

Vec3 SceneNode::position() const {
  return parent_ ? parent_->localToWorldMatrix().transformPoint(localPosition_) : localPosition_;
}

void SceneNode::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().transformPoint(world) : world;
  touchTransform();
}

Quat SceneNode::rotation() const {
  Quat q = localRotation_;
  // Ancestors multiply from the left, so the outermost rotation is applied last.
  for (const SceneNode* n = parent_; n; n = n->parent_) q = n->localRotation_ * q;
  return q;
}

void SceneNode::setRotation(Quat world) {
  localRotation_ = parent_ ? (parent_->rotation().inverse() * world).normalized() : world.normalized();
  touchTransform();
}

// Combines the local scales up the tree and leaves rotations out.
Vec3 SceneNode::lossyScale() const {
  Vec3 s = localScale_;
  for (const SceneNode* n = parent_; n; n = n->parent_) s = scale(s, n->localScale_);
  return s;
}

void SceneNode::rotateAround(Vec3 point, Vec3 axis, float degrees) {
  const Quat q = Quat::angleAxis(degrees, axis);
  setPosition(point + q.rotate(position() - point));
  setRotation(q * rotation());
}

// The node owns the component and node_ is set before onCreate runs, so the hook can already use
// its node. In a loading scene created_ stays false, which tells bringUp to run the hook.
Component& SceneNode::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.node_ = this;
  components_.push_back(std::move(component));
  if (!scene_->loading()) {
    c.created_ = true;
    c.onCreate();
    refreshLiveness();
  }
  return c;
}

void SceneNode::destroyComponent(Component& component) {
  if (component.node_ != this) return;
  // Only queued: the component stays attached, and live if it was, until destroyMarked handles it.
  scene_->pendingComponentRemovals_.emplace_back(this, &component);
}

void SceneNode::destroy() {
  if (markedForDestroy_) return;
  markedForDestroy_ = true;
  // Tells destroyMarked there is work, so it can skip walking the tree otherwise.
  scene_->anyMarked_ = true;
}

void SceneNode::refreshLiveness() {
  if (scene_->loading()) return;
  const bool active = activeInHierarchy();
  // Hooks may attach components and so move the vector's storage; indexing with a fresh size check
  // copes with that.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    const bool should = active && c->enabled_ && !c->destroyed_;
    if (should == c->live_) continue;
    // Set before the hook, so that a nested refresh from inside it does not run the same hook
    // again.
    c->live_ = should;
    if (should) {
      c->onLive();
    } else {
      // Tasks are stopped here only when the node is inactive, not when just the component is
      // disabled.
      if (!active) scene_->engine().stopTasks(*c);
      c->onNotLive();
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshLiveness();
}

// Appends in scene order and skips inactive subtrees. Ancestors are not checked, so the caller's
// starting node decides what counts.
void SceneNode::collectLive(std::vector<Component*>& out) const {
  if (!active_) return;
  for (const auto& c : components_)
    if (c->live_) out.push_back(c.get());
  for (const auto& ch : children_) ch->collectLive(out);
}

}  // namespace tess
