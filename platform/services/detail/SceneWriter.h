#pragma once

#include "platform/ComponentRegistry.h"
#include "platform/Scene.h"
#include "platform/services/detail/SceneJson.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace tess::scenefile {

/// Writes a live scene as scene-file text (see saveSceneText).
class SceneWriter {
 public:
  explicit SceneWriter(const Scene& scene) : scene_(scene) {}

  std::string run();

 private:
  ojson build();
  void assignIds();
  ojson idOf(const Object* o);
  ojson node(const SceneNode& n);
  bool inScene(const SceneNode* n) const { return n && &n->scene() == &scene_; }
  ojson reference(const Object* o) { return quiet_ ? ojson("") : idOf(o); }

  // Field values, by field kind.
  static ojson floats(const float* v, std::size_t n);
  ojson value(const FieldInfo& f, void* addr);
  ojson event(const UIEvent& e);

  // Assets: each live asset once, under an id made from its name.
  std::string newAssetId(const std::string& name);
  template <class F>
  ojson asset(const void* key, const std::string& name, F describe);
  static ojson fileDescription(const void* a, const char* type, const std::string& name);
  ojson fileAsset(const void* a, const char* type, const std::string& name);
  ojson textureId(const TexturePtr& t);
  ojson spriteId(const SpritePtr& s);
  ojson materialId(const MaterialPtr& m);

  const Scene& scene_;
  bool collecting_ = false;
  bool quiet_ = false;  // describing a new component's defaults: no ids, no assets
  std::set<const Object*> wanted_;
  std::map<const Object*, std::string> ids_;
  ojson assets_;
  std::map<const void*, std::string> assetIds_;
  std::set<std::string> usedAssetIds_;
};

/// The shortest text that reads back as the same float, so that 0.1f is written as 0.1.
ojson number(float f);

}  // namespace tess::scenefile
