/*
 * Records a piece's home place and its two materials, glides it to a target over several frames
 * and switches between its placed and loose looks. Move keeps its target, space and time in the
 * record and reads them again on each step, so a later change to the record steers a glide already
 * running.
 */
#include "puzzle/PuzzlePiece.h"

#include "core/MathUtil.h"
#include "platform/Engine.h"
#include "platform/Scene.h"

#include <utility>

namespace tess {

PuzzlePiece::PuzzlePiece(SceneNode& _transform, MaterialPtr _materialAssembled) {
  velocity = {};
  transform = &_transform;
  startPosition = _transform.localPosition();
  startRotation = _transform.localRotation();
  renderer = _transform.getComponent<Renderer>();
  materialAssembled = std::move(_materialAssembled);
  if (renderer) materialLoose = renderer->sharedMaterial();
  // Needs the renderer set above, as worldBounds falls back to an empty box without it.
  size = worldBounds().size();
}

Box3 PuzzlePiece::worldBounds() const {
  if (Renderer* r = renderer.get()) return r->bounds();
  if (SceneNode* n = transform.get()) return Box3(n->position(), {});
  return {};
}

Vec2 PuzzlePiece::GetPieceCenterOffset() const {
  SceneNode* n = transform.get();
  if (!n) return {};
  const Vec3 c = worldBounds().center;
  const Vec3 p = n->position();
  return {c.x - p.x, c.y - p.y};
}

FrameTask PuzzlePiece::Move(Vec3 _targetPosition, bool _inLocalSpace, float _movementTime) {
  targetPosition = _targetPosition;
  movementTime = _movementTime;
  useLocalSpace = _inLocalSpace;
  for (;;) {
    // Looked up again after each wait, because the object may be destroyed between frames; the
    // glide then simply ends.
    SceneNode* node = transform.get();
    if (!node) co_return;
    const Vec3 current = useLocalSpace ? node->localPosition() : node->position();
    // Smoothing only creeps towards the target, so within 0.1 units the piece is set exactly on
    // it.
    if (distance(current, targetPosition) > 0.1f) {
      const float dt = node->scene().engine().time().frameTime();
      const Vec3 next = smoothDamp(current, targetPosition, velocity, movementTime, dt);
      if (useLocalSpace)
        node->setLocalPosition(next);
      else
        node->setPosition(next);
      co_await NextFrame{};
      continue;
    }
    if (useLocalSpace)
      node->setLocalPosition(targetPosition);
    else
      node->setPosition(targetPosition);
    // An exact comparison works here because targetPosition is the stored value, not the smoothed
    // position.
    if (targetPosition == startPosition) Assemble();
    co_return;
  }
}

void PuzzlePiece::Assemble() {
  SceneNode* node = transform.get();
  if (!node) return;
  if (node->childCount() > 0) node->child(0)->setActive(false);
  if (Renderer* r = renderer.get()) r->setSharedMaterial(materialAssembled);
}

void PuzzlePiece::ShowLoose() {
  SceneNode* node = transform.get();
  if (!node) return;
  if (node->childCount() > 0) node->child(0)->setActive(true);
  // Without a recorded loose material the renderer keeps the one it has.
  if (Renderer* r = renderer.get(); r && materialLoose) r->setSharedMaterial(materialLoose);
}

}  // namespace tess
