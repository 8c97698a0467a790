#pragma once

#include "core/Rgba.h"
#include "platform/Component.h"
#include "platform/Sprite.h"

namespace tess {

/// A coloured or pictured rectangle: panels and images. Takes pointer input when `raycastTarget`.
class UIImage : public Component {
 public:
  Rgba color = Rgba::white();
  SpritePtr sprite;  ///< optional
  bool raycastTarget = true;
  bool preserveAspect = false;
};

}  // namespace tess
