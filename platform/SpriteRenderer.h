#pragma once

#include "core/Rgba.h"
#include "platform/Renderer.h"
#include "platform/Sprite.h"

namespace tess {

/// Draws a sprite at its node. Drawn colour = `color` (the tint) × the material colour.
class SpriteRenderer : public Renderer {
 public:
  SpritePtr sprite;
  Rgba color = Rgba::white();

  /// The axis-aligned box of the sprite's local rectangle's four corners turned into world space.
  Box3 bounds() const override;
};

}  // namespace tess
