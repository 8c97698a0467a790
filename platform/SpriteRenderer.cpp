/*
 * Gives a renderer its own material on first request, and works out a sprite's world box, remade
 * only when the node, its transform stamp, the sprite or a value shaping its rectangle differs.
 */
#include "platform/SpriteRenderer.h"

#include "platform/SceneNode.h"

#include <algorithm>

namespace tess {

Material& Renderer::material() {
  if (!ownMaterial_) {
    // Other renderers may hold the same material, so the copy is made before a caller can change
    // it. sharedMaterial_ must not be null here.
    sharedMaterial_ = std::make_shared<Material>(*sharedMaterial_);
    sharedMaterial_->name += " (own)";
    ownMaterial_ = true;
  }
  return *sharedMaterial_;
}

Box3 SpriteRenderer::bounds() const {
  if (!attached()) return {};
  if (!sprite) return {node().position(), {}};
  const SceneNode& n = node();
  const Sprite& s = *sprite;
  const std::uint64_t stamp = n.worldTransformStamp();
  BoundsMemo& k = memo_;
  // A sprite's fields can be edited in place, so the values behind localMin and localMax are
  // compared as well as its address.
  if (k.stamp == stamp && k.node == &n && k.sprite == &s && k.width == s.rect.width && k.height == s.rect.height &&
      k.pivotX == s.pivot.x && k.pivotY == s.pivot.y && k.pixelsPerUnit == s.pixelsPerUnit)
    return k.box;
  k.stamp = stamp;
  k.node = &n;
  k.sprite = &s;
  k.width = s.rect.width, k.height = s.rect.height;
  k.pivotX = s.pivot.x, k.pivotY = s.pivot.y;
  k.pixelsPerUnit = s.pixelsPerUnit;
  k.box = worldBox(n, s);
  return k.box;
}

Box3 SpriteRenderer::worldBox(const SceneNode& node, const Sprite& sprite) {
  const Vec3 lo = sprite.localMin(), hi = sprite.localMax();
  const Mat4 m = node.localToWorldMatrix();
  const Vec3 corners[4] = {m.transformPoint({lo.x, lo.y, 0}), m.transformPoint({hi.x, lo.y, 0}),
                           m.transformPoint({lo.x, hi.y, 0}), m.transformPoint({hi.x, hi.y, 0})};
  // A 1 × 1 sprite turned 45° about z gives a box about 1.41 wide.
  Vec3 mn = corners[0], mx = corners[0];
  for (const Vec3& c : corners) {
    mn = {std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z)};
    mx = {std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z)};
  }
  return Box3::fromMinMax(mn, mx);
}

}  // namespace tess
