#pragma once

#include "core/Rgba.h"
#include "platform/TextureImage.h"

#include <memory>
#include <string>

namespace tess {

/// Drawing settings shared by renderers; the drawn colour is a renderer's tint × the material colour.
struct Material {
  std::string name;
  Rgba color = Rgba::white();
  TexturePtr mainTexture;  ///< optional; sprites bring their own texture

  /// The engine's default sprite material, shared by every renderer that was given no other.
  static const std::shared_ptr<Material>& defaultSprite();
};

using MaterialPtr = std::shared_ptr<Material>;

inline const std::shared_ptr<Material>& Material::defaultSprite() {
  static const std::shared_ptr<Material> m = [] {
    auto d = std::make_shared<Material>();
    d->name = "Sprites-Default";
    return d;
  }();
  return m;
}

}  // namespace tess
