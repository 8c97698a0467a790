#pragma once

#include "core/Box3.h"
#include "platform/Component.h"
#include "platform/Material.h"

#include <memory>

namespace tess {

/// Base of everything drawn in the world: a sorting order, a shared material and world bounds.
class Renderer : public Component {
 public:
  Renderer() : sharedMaterial_(Material::defaultSprite()) {}
  Renderer(const Renderer& o) : Component(o), sortingOrder(o.sortingOrder), sharedMaterial_(o.sharedMaterial_) {}

  int sortingOrder = 0;  ///< lower orders are drawn first

  const MaterialPtr& sharedMaterial() const { return sharedMaterial_; }
  void setSharedMaterial(MaterialPtr m) {
    sharedMaterial_ = m ? std::move(m) : Material::defaultSprite();
    ownMaterial_ = false;
  }
  /// This renderer's own material: a private copy of the shared one, made the first time it is asked for.
  Material& material();
  bool hasOwnMaterial() const { return ownMaterial_; }

  /// World-space axis-aligned bounds.
  virtual Box3 bounds() const = 0;

 private:
  MaterialPtr sharedMaterial_;
  bool ownMaterial_ = false;
};

}  // namespace tess
