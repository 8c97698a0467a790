#pragma once

#include "core/RectF.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "platform/TextureImage.h"

#include <memory>
#include <string>

namespace tess {

/// A texture rectangle (pixels) with a normalised pivot and pixels per world unit.
/// Its local rectangle spans from −pivot · size / ppu to (1 − pivot) · size / ppu, at z 0.
struct Sprite {
  TexturePtr texture;
  RectF rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  std::string name;

  static std::shared_ptr<Sprite> create(TexturePtr texture, RectF rect, Vec2 pivot, float pixelsPerUnit);
  /// The whole texture with the given pivot.
  static std::shared_ptr<Sprite> create(TexturePtr texture, Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100);

  Vec3 localMin() const { return {-pivot.x * rect.width / pixelsPerUnit, -pivot.y * rect.height / pixelsPerUnit, 0}; }
  Vec3 localMax() const {
    return {(1 - pivot.x) * rect.width / pixelsPerUnit, (1 - pivot.y) * rect.height / pixelsPerUnit, 0};
  }
};

using SpritePtr = std::shared_ptr<Sprite>;

inline std::shared_ptr<Sprite> Sprite::create(TexturePtr texture, RectF rect, Vec2 pivot, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit;
  if (s->texture) s->name = s->texture->name;
  return s;
}

inline std::shared_ptr<Sprite> Sprite::create(TexturePtr texture, Vec2 pivot, float pixelsPerUnit) {
  const RectF r =
      texture ? RectF{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())} : RectF{};
  return create(std::move(texture), r, pivot, pixelsPerUnit);
}

}  // namespace tess
