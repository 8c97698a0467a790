/*
 * Keeps the tree of nodes that a scene owns and runs component callbacks when nodes come up, are
 * copied or go away. Ownership sits in roots_ or in a parent's children_, and adopt and detach
 * move it. Components come up in two passes, onCreate first and then refreshLiveness, run by
 * instantiate or, while loading_ is set, left to bringUp. Destruction is deferred: destroyMarked
 * works through what was marked earlier, runs the callbacks and then frees.
 */
#include "platform/Scene.h"

#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

#include <algorithm>
#include <unordered_map>

namespace tess {

Scene::Scene(Engine& engine, std::string path, int buildIndex)
    : engine_(&engine), path_(std::move(path)), buildIndex_(buildIndex) {}

// Members die in reverse order of declaration, so the pending removal list would otherwise go
// before the nodes do.
Scene::~Scene() { roots_.clear(); }

SceneNode& Scene::createNode(std::string name, SceneNode* parent) {
  auto node = std::make_unique<SceneNode>(*this, std::move(name));
  SceneNode& ref = *node;
  // A parent from another scene is ignored and the node goes to the top of this one.
  adopt(std::move(node), parent && &parent->scene() == this ? parent : nullptr);
  return ref;
}

// The node must sit in its parent's list or, without a parent, in this scene's roots_, because the
// search result is used unchecked.
std::unique_ptr<SceneNode> Scene::detach(SceneNode& node) {
  auto& list = node.parent_ ? node.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &node; });
  std::unique_ptr<SceneNode> owned = std::move(*it);
  list.erase(it);
  node.parent_ = nullptr;
  node.touchTransform();
  return owned;
}

void Scene::adopt(std::unique_ptr<SceneNode> node, SceneNode* parent) {
  node->parent_ = parent;
  // The new stamp makes world matrices cached under the old parent count as stale.
  node->touchTransform();
  (parent ? parent->children_ : roots_).push_back(std::move(node));
}

SceneNode* Scene::find(std::string_view name) const {
  return findFirst([&](SceneNode& n) { return n.name() == name; });
}

Camera* Scene::mainCamera() const {
  Camera* found = nullptr;
  findFirst([&](SceneNode& n) {
    // Enabled on an active node is enough: while a scene comes up, components earlier in scene order
    // look for the camera before it has become live.
    auto* c = n.getComponent<Camera>();
    if (c && c->isMainCamera && c->enabled() && n.activeInHierarchy()) found = c;
    return found != nullptr;
  });
  return found;
}

namespace {

using ObjectMap = std::unordered_map<const Object*, Object*>;

// Points references that lead into the copied subtree at the copies.
void remapFields(const std::vector<FieldInfo>& fields, void* owner, const ObjectMap& map);

// Only targets found in the map are redirected; a reference leading out of the copied subtree
// keeps its target. Lists and structs recurse, so a list of structs holding references is handled
// down to each reference.
void remapField(const FieldInfo& f, void* addr, const ObjectMap& map) {
  switch (f.kind) {
    case FieldKind::NodeRef: {
      auto* ref = static_cast<Ref<SceneNode>*>(addr);
      if (auto it = map.find(ref->rawUnchecked()); it != map.end() && ref->get())
        *ref = Ref<SceneNode>(static_cast<SceneNode*>(it->second));
      break;
    }
    case FieldKind::ComponentRef: {
      Component* c = f.getComponent(addr);
      if (!c) break;
      if (auto it = map.find(c); it != map.end()) f.setComponent(addr, static_cast<Component*>(it->second));
      break;
    }
    case FieldKind::Event: {
      auto* ev = static_cast<UIEvent*>(addr);
      for (auto& b : ev->bindings)
        if (auto it = map.find(b.target.get()); it != map.end() && b.target.get())
          b.target = Ref<Component>(static_cast<Component*>(it->second));
      break;
    }
    case FieldKind::List: {
      const std::size_t n = f.listSize(addr);
      for (std::size_t i = 0; i < n; ++i) remapField(*f.element, f.listAt(addr, i), map);
      break;
    }
    case FieldKind::Struct:
      remapFields(f.members, addr, map);
      break;
    default:
      break;
  }
}

void remapFields(const std::vector<FieldInfo>& fields, void* owner, const ObjectMap& map) {
  for (const auto& f : fields) remapField(f, f.address(owner), map);
}

}  // namespace

SceneNode& Scene::instantiate(const SceneNode& original, SceneNode* parent) {
  ObjectMap map;
  std::vector<Component*> copies;
  const auto& registry = ComponentRegistry::instance();

  // Copy the subtree without running any moment, so that every reference can be remapped first.
  auto copyTree = [&](auto& self, const SceneNode& src) -> std::unique_ptr<SceneNode> {
    auto node = std::make_unique<SceneNode>(*this, src.name());
    node->active_ = src.active_;
    node->localPosition_ = src.localPosition_;
    node->localRotation_ = src.localRotation_;
    node->localScale_ = src.localScale_;
    map[&src] = node.get();
    for (const auto& c : src.components_) {
      const ComponentTypeInfo* info = registry.typeOf(*c);
      if (!info || !info->clone) {
        engine_->log().warning("A component of " + src.name() + " cannot be copied and was left out");
        continue;
      }
      std::unique_ptr<Component> copy = info->clone(*c);
      copy->node_ = node.get();
      // The clone may carry the source's state; cleared flags let the copy go through its own
      // onCreate and liveness change.
      copy->live_ = copy->created_ = copy->started_ = copy->destroyed_ = false;
      map[c.get()] = copy.get();
      copies.push_back(copy.get());
      node->components_.push_back(std::move(copy));
    }
    for (const auto& ch : src.children_) {
      auto child = self(self, *ch);
      child->parent_ = node.get();
      node->children_.push_back(std::move(child));
    }
    return node;
  };

  // The copied local transform is relative to the original's parent, so the world pose is read
  // here and set again after adoption. With unturned, unscaled parents, an original at local x 2
  // under a parent at x 10 is at world x 12; its copy at the top gets local x 12. Scale is kept as
  // the local value only.
  const Vec3 worldPos = original.position();
  const Quat worldRot = original.rotation();
  std::unique_ptr<SceneNode> copy = copyTree(copyTree, original);
  SceneNode& root = *copy;
  root.name_ = original.name() + "_copy";
  adopt(std::move(copy), parent && &parent->scene() == this ? parent : nullptr);
  root.setPosition(worldPos);
  root.setRotation(worldRot);

  // The cast to void* yields the start of the most derived object, the base passed on for finding
  // each field's address.
  for (Component* c : copies)
    if (const ComponentTypeInfo* info = registry.typeOf(*c)) remapFields(info->fields, dynamic_cast<void*>(c), map);

  if (!loading_) {
    for (Component* c : copies) {
      c->created_ = true;
      c->onCreate();
    }
    root.refreshLiveness();
  }
  return root;
}

void Scene::bringUp() {
  // Cleared before any callback, so that what an onCreate attaches or instantiates comes up at
  // once instead of waiting.
  loading_ = false;
  std::vector<Component*> all;
  forEachNode([&](SceneNode& n) {
    for (const auto& c : n.components_) all.push_back(c.get());
  });
  for (Component* c : all)
    if (!c->created_) {
      c->created_ = true;
      c->onCreate();
    }
  // Counted by index because callbacks may add roots, which can reallocate the vector.
  for (std::size_t i = 0; i < roots_.size(); ++i) roots_[i]->refreshLiveness();
}

void Scene::destroyMarked() {
  // A destroyed component's onDestroy may destroy more: repeat until nothing is left marked.
  for (int round = 0; round < 16 && (anyMarked_ || !pendingComponentRemovals_.empty()); ++round) {
    // Reset before the work, so a mark set by a callback during this round brings another round.
    // After 16 rounds the rest stays marked for the next call.
    anyMarked_ = false;
    auto removals = std::move(pendingComponentRemovals_);
    pendingComponentRemovals_.clear();
    for (auto& removal : removals) {
      SceneNode* node = removal.first;
      Component* comp = removal.second;
      auto& list = node->components_;
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == comp; });
      // A component queued twice is already gone the second time; its pointer is only compared,
      // not followed.
      if (it == list.end()) continue;
      if (comp->live_) {
        comp->live_ = false;
        comp->onNotLive();
      }
      comp->destroyed_ = true;
      if (comp->created_) comp->onDestroy();
      engine_->componentGone(*comp);
      auto& list2 = node->components_;  // onDestroy may have attached more
      list2.erase(std::find_if(list2.begin(), list2.end(), [&](const auto& p) { return p.get() == comp; }));
    }

    std::vector<SceneNode*> marked;
    auto collect = [&](auto& self, SceneNode& n) -> void {
      if (n.markedForDestroy_) {
        marked.push_back(&n);
        // The subtree goes with its marked top. Listing a marked child as well would leave a
        // dangling pointer once the top is freed.
        return;
      }
      for (std::size_t i = 0; i < n.children_.size(); ++i) self(self, *n.children_[i]);
    };
    for (std::size_t i = 0; i < roots_.size(); ++i) collect(collect, *roots_[i]);
    for (SceneNode* n : marked) {
      std::vector<Component*> comps;
      auto gather = [&](SceneNode& s) {
        for (const auto& c : s.components_) comps.push_back(c.get());
      };
      visit(*n, gather);
      for (Component* c : comps) {
        if (c->live_) {
          c->live_ = false;
          c->onNotLive();
        }
        c->destroyed_ = true;
        if (c->created_) c->onDestroy();
        engine_->componentGone(*c);
      }
      // The node leaves the tree only after its whole subtree has had its callbacks, so an
      // onDestroy can still reach parents and children.
      std::unique_ptr<SceneNode> owned = detach(*n);
      owned.reset();
    }
  }
}

// Runs onDestroy without onNotLive and frees nothing. Flags change one component at a time, so an
// onDestroy can still find components later in scene order through getComponent, but not earlier
// ones.
void Scene::endAll() {
  std::vector<Component*> all;
  forEachNode([&](SceneNode& n) {
    for (const auto& c : n.components_) all.push_back(c.get());
  });
  for (Component* c : all) {
    c->live_ = false;
    c->destroyed_ = true;
    if (c->created_) c->onDestroy();
  }
}

}  // namespace tess
