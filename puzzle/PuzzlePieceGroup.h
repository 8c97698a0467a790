#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/SceneNode.h"

#include <vector>

namespace tess {

class PuzzleController;
class PuzzlePiece;

/// A group of joined pieces: sits on its own scene object ("_PieceGroup", a child of the puzzle root)
/// whose children are the members' objects, so that the members move and turn as one.
/// Made by joins while playing, never by a scene file; registered so that a copied puzzle copies its groups.
class PuzzlePieceGroup : public Component {
 public:
  /// The members in the order they joined; the first decides whether the group is home. The records
  /// belong to the puzzle controller. A copied group starts empty.
  std::vector<PuzzlePiece*> puzzlePieces;
  Ref<SceneNode> thisTransform;

  PuzzlePieceGroup() = default;
  PuzzlePieceGroup(const PuzzlePieceGroup& o) : Component(o) {}

  void onCreate() override;

  /// The object that moves when `_pieceOrGroupObject` is dragged: a grouped piece gives its group,
  /// anything else gives itself.
  static SceneNode* GetGroupObjectIfPossible(SceneNode* _pieceOrGroupObject);
  /// Joins the two pieces (or their groups) when they fit; true when a join happened. The first piece
  /// (or its group) is the one that moves, except that a loose piece always moves onto a group.
  static bool MergeGroupsOrPieces(PuzzlePiece& _puzzlePiece1, PuzzlePiece& _puzzlePiece2,
                                  PuzzleController& _puzzleController);

 private:
  friend class PuzzleController;

  /// Whether the two pieces touch side by side in the finished picture (the first step of the fit test).
  static bool AreNeighbours(const PuzzlePiece& _puzzlePiece1, const PuzzlePiece& _puzzlePiece2, float _allowedDistance);
  /// The fit test; on success piece 1's object (or its group) has been moved into alignment.
  static bool TryClampPieces(PuzzlePiece& _puzzlePiece1, PuzzlePiece& _puzzlePiece2,
                             PuzzleController& _puzzleController);
  void AddNewPiece(PuzzlePiece& puzzlePiece);
  void RecalculateCenterAndTransformGroup();
  /// Takes a member out of the group and back under `root`; an emptied group object is destroyed.
  void RemovePiece(PuzzlePiece& puzzlePiece, SceneNode* root);
};

}  // namespace tess
