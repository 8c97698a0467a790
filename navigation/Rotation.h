#pragma once

#include "core/Vec3.h"
#include "platform/Component.h"
#include "platform/Object.h"

namespace tess {

class SceneNode;

/// Turns its node by a fixed angle per button press, about its own axes.
/// No shipped scene uses it: a turnable decoration for menu scenes of one's own.
class Rotation : public Component {
 public:
  float rotationSpeed = 10;    ///< degrees per press
  Vec3 rotationAxis{0, 0, 1};  ///< weights of the Euler angles of one turn

  Rotation() = default;
  Rotation(const Rotation&) = default;

  void onStart() override;

  void RotateLeft();   ///< by rotationAxis · rotationSpeed
  void RotateRight();  ///< by rotationAxis · −rotationSpeed

 private:
  Ref<SceneNode> cTransform;
};

}  // namespace tess
