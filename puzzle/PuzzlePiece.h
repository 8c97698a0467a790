#pragma once

#include "core/Box3.h"
#include "core/Quat.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "platform/FrameTask.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/Renderer.h"
#include "platform/SceneNode.h"

namespace tess {

/// What the puzzle controller remembers of one piece: its scene object, its home place and size, and
/// the state of its one animation, a glide. A plain record owned by the controller's `pieces`; it refers
/// to its scene object, renderer and material and owns none of them. Its index in `pieces` is the
/// piece's identity everywhere.
class PuzzlePiece {
 public:
  /// An empty record (no object); the controller only keeps records made by the other constructor.
  PuzzlePiece() = default;
  /// Records `_transform` where it stands now: its local position and rotation become the home place.
  /// A piece object without a renderer is recorded with a zero size and a zero box at its position.
  PuzzlePiece(SceneNode& _transform, MaterialPtr _materialAssembled);

  Ref<SceneNode> transform;
  Vec3 startPosition;   ///< home, local to the puzzle root
  Quat startRotation;   ///< home turn, local to the puzzle root
  Vec3 targetPosition;  ///< target of the current or last glide, in the space the glide uses
  Ref<Renderer> renderer;
  Vec3 size;  ///< full size of the world box when recorded (not updated when the piece turns)

  /// Centre of the current world box relative to the object's world position (its pivot), x and y.
  Vec2 GetPieceCenterOffset() const;
  /// A glide to `_targetPosition` (local to the current parent, or world). Nothing happens until the
  /// task is started; the controller starts it under itself. A later glide on the same piece redirects
  /// this one too, because each step reads the target, space and time from the record.
  FrameTask Move(Vec3 _targetPosition, bool _inLocalSpace, float _movementTime);
  /// The placed look: the first child (the shadow) is hidden and the assembled material is set.
  void Assemble();
  /// The loose look, undoing `Assemble`: the shadow shows and the material is the one the piece had
  /// when it was recorded.
  void ShowLoose();

  /// The renderer's current world box; a zero box at the object's position when it has no renderer.
  Box3 worldBounds() const;

 private:
  friend class PuzzleController;

  bool useLocalSpace = false;
  float movementTime = 0;
  Vec3 velocity;  ///< shared by every glide of the piece, never reset between glides
  MaterialPtr materialAssembled;
  MaterialPtr materialLoose;
};

}  // namespace tess
