#pragma once

#include "core/Rgba.h"
#include "platform/Renderer.h"
#include "platform/Sprite.h"

#include <cstdint>

namespace tess {

/// Draws a sprite at its node. Drawn colour = `color` (the tint) × the material colour.
/// No shipped scene holds one: the cut makes the pieces' and the background's; registered so that scene copies carry
/// them.
class SpriteRenderer : public Renderer {
 public:
  SpritePtr sprite;
  Rgba color = Rgba::white();
  /// When set, what is shown in the place of `sprite` (of the same size and pivot): a lit copy of the
  /// picture, say. Everything else (bounds, copies made from this renderer) goes by `sprite`.
  SpritePtr look;

  /// What the host draws.
  const SpritePtr& drawn() const { return look ? look : sprite; }

  /// The axis-aligned box of the sprite's local rectangle's four corners turned into world space.
  Box3 bounds() const override;

 private:
  static Box3 worldBox(const SceneNode& node, const Sprite& sprite);

  // The last box worked out, with what it was made from: pieces lying still on a large table are asked
  // for their boxes many times per frame.
  struct BoundsMemo {
    BoundsMemo() = default;
    BoundsMemo(const BoundsMemo&) {}  // a copy sits on another node and works its box out afresh
    BoundsMemo& operator=(const BoundsMemo&) {
      stamp = 0;
      return *this;
    }
    std::uint64_t stamp = 0;  ///< the node's world transform stamp; 0: nothing kept
    const void* node = nullptr;
    const Sprite* sprite = nullptr;
    float width = 0, height = 0, pivotX = 0, pivotY = 0, pixelsPerUnit = 0;
    Box3 box;
  };
  mutable BoundsMemo memo_;
};

}  // namespace tess
