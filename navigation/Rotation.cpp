/*
 * Turns the node that onStart stores by one fixed step per call; while none is stored, both
 * operations do nothing.
 */
#include "navigation/Rotation.h"

#include "platform/ComponentRegistry.h"
#include "platform/SceneNode.h"

namespace tess {

TESS_COMPONENT(Rotation) {
  t.field("rotationSpeed", &Rotation::rotationSpeed);
  t.field("rotationAxis", &Rotation::rotationAxis);
  t.operation("RotateLeft", &Rotation::RotateLeft);
  t.operation("RotateRight", &Rotation::RotateRight);
}

void Rotation::onStart() { cTransform = &node(); }

void Rotation::RotateLeft() {
  // Axis (0, 0, 1) and speed 10 give the turn (0, 0, 10).
  if (cTransform) cTransform->rotateLocal(rotationAxis * rotationSpeed);
}

void Rotation::RotateRight() {
  if (cTransform) cTransform->rotateLocal(rotationAxis * -rotationSpeed);
}

}  // namespace tess
