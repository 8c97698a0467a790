/*
 * Joins pieces that have been brought into their right relation to each other. The join test
 * compares two pieces' home offset with their present one and, on success, lines the first piece's
 * object up with the second's. Merging then creates a group, extends one or fuses two, depending
 * on what the pieces already belong to. Adding a piece only lists it; the recentring that follows
 * makes the listed pieces children of the group, so the two calls belong together.
 */
#include "puzzle/PuzzlePieceGroup.h"

#include "core/MathUtil.h"
#include "platform/ComponentRegistry.h"
#include "platform/Scene.h"
#include "puzzle/PuzzleController.h"
#include "puzzle/PuzzlePiece.h"

#include <algorithm>
#include <cmath>

namespace tess {

TESS_COMPONENT(PuzzlePieceGroup) {
  // The member records belong to the controller and cannot be given by a scene.
  t.field("thisTransform", &PuzzlePieceGroup::thisTransform);
}

void PuzzlePieceGroup::onCreate() {
  thisTransform = &node();
  puzzlePieces.clear();
}

// Gives the object that has to move as a unit: the group for a member, otherwise the argument
// itself. It looks one level up at most.
SceneNode* PuzzlePieceGroup::GetGroupObjectIfPossible(SceneNode* _pieceOrGroupObject) {
  if (!_pieceOrGroupObject) return nullptr;
  SceneNode* parent = _pieceOrGroupObject->parent();
  if (!_pieceOrGroupObject->getComponent<PuzzlePieceGroup>() && parent && parent->getComponent<PuzzlePieceGroup>())
    return parent;
  return _pieceOrGroupObject;
}

bool PuzzlePieceGroup::AreNeighbours(const PuzzlePiece& _puzzlePiece1, const PuzzlePiece& _puzzlePiece2,
                                     float _allowedDistance) {
  // Diagonal neighbours and pieces that do not touch in the picture never join.
  const Vec2 s = (_puzzlePiece1.startPosition - _puzzlePiece2.startPosition).xy();
  // Half the summed sizes is the centre distance of two touching pieces; 10% slack is added. With
  // 2 by 2 pieces and an allowed distance of 0.5, a home offset of (2, 0) passes the 2.2 limit,
  // (4, 0) exceeds it, and (2, 2) already fails as a diagonal.
  const Vec2 h = ((_puzzlePiece1.size + _puzzlePiece2.size) * 0.5f).xy();
  if (std::fabs(s.x) > _allowedDistance && std::fabs(s.y) > _allowedDistance) return false;
  return !(std::fabs(s.x) > 1.1f * h.x || std::fabs(s.y) > 1.1f * h.y);
}

// On success the whole object of piece 1 has been turned and shifted; on failure it is left as it
// was. Piece 2 never moves, so the argument order decides which side jumps.
bool PuzzlePieceGroup::TryClampPieces(PuzzlePiece& _puzzlePiece1, PuzzlePiece& _puzzlePiece2,
                                      PuzzleController& _puzzleController) {
  SceneNode* n1 = _puzzlePiece1.transform.get();
  SceneNode* n2 = _puzzlePiece2.transform.get();
  if (!n1 || !n2) return false;
  const float allowedDistance = _puzzleController.allowedDistance;

  // Tested before the turn: both tests only read, and this one is the cheap one that rejects most pairs.
  if (!AreNeighbours(_puzzlePiece1, _puzzlePiece2, allowedDistance)) return false;
  const Vec2 s = (_puzzlePiece1.startPosition - _puzzlePiece2.startPosition).xy();

  const Quat rel = n1->rotation() * n2->rotation().inverse();
  if (std::fabs(deltaAngle(rel.eulerAngles().z, 0)) > _puzzleController.allowedRotation) return false;
  // Measured before the turn below, which would swing piece 1 around its group's pivot and change
  // the offset the player actually made.
  const Vec2 c = (_puzzlePiece1.worldBounds().center - _puzzlePiece2.worldBounds().center).xy();

  SceneNode* g1 = GetGroupObjectIfPossible(n1);
  SceneNode* g2 = GetGroupObjectIfPossible(n2);
  const Quat remembered = g1->localRotation();
  g1->setLocalRotation(g2->localRotation());

  const float e = n1->rotation().eulerAngles().z * kDeg2Rad;
  // The home offset turned by the shared angle: (2, 0) at 90 degrees becomes (0, 2), so piece 1
  // belongs 2 units above piece 2.
  const Vec2 u{s.x * std::cos(e) - s.y * std::sin(e), s.x * std::sin(e) + s.y * std::cos(e)};
  if ((c - u).magnitude() > allowedDistance) {
    g1->setLocalRotation(remembered);
    return false;
  }
  // Pivots are read after the turn. If they differ by (0.3, 1.9) where (0, 2) is wanted, the
  // object shifts by (-0.3, 0.1).
  const Vec2 d = (n1->position() - n2->position()).xy();
  g1->setLocalPosition(g1->localPosition() + Vec3(u.x - d.x, u.y - d.y, 0));
  return true;
}

bool PuzzlePieceGroup::MergeGroupsOrPieces(PuzzlePiece& _puzzlePiece1, PuzzlePiece& _puzzlePiece2,
                                           PuzzleController& _puzzleController) {
  SceneNode* o1 = GetGroupObjectIfPossible(_puzzlePiece1.transform.get());
  SceneNode* o2 = GetGroupObjectIfPossible(_puzzlePiece2.transform.get());
  // Equal objects mean the same piece twice or two members of one group, so there is nothing to
  // join.
  if (!o1 || !o2 || o1 == o2) return false;
  PuzzlePieceGroup* grp1 = o1->getComponent<PuzzlePieceGroup>();
  PuzzlePieceGroup* grp2 = o2->getComponent<PuzzlePieceGroup>();

  if (!grp1 && !grp2) {
    if (!TryClampPieces(_puzzlePiece1, _puzzlePiece2, _puzzleController)) return false;
    SceneNode& groupNode = _puzzleController.scene().createNode("_PieceGroup", &_puzzleController.node());
    auto& group = groupNode.addComponent<PuzzlePieceGroup>();
    group.AddNewPiece(_puzzlePiece1);
    group.AddNewPiece(_puzzlePiece2);
    group.RecalculateCenterAndTransformGroup();
    return true;
  }

  if (grp1 && grp2) {
    for (PuzzlePiece* m1 : grp1->puzzlePieces) {
      for (PuzzlePiece* m2 : grp2->puzzlePieces) {
        if (!TryClampPieces(*m1, *m2, _puzzleController)) continue;
        // Extends the list the outer loop is walking, so the function has to return without
        // another pass.
        for (PuzzlePiece* m : grp2->puzzlePieces) grp1->AddNewPiece(*m);
        grp1->RecalculateCenterAndTransformGroup();
        // The merged group's object goes at the end of the frame; its list must not claim the pieces.
        grp2->puzzlePieces.clear();
        o2->destroy();
        return true;
      }
    }
    return false;
  }

  PuzzlePieceGroup* group = grp1 ? grp1 : grp2;
  PuzzlePiece& single = grp1 ? _puzzlePiece2 : _puzzlePiece1;
  for (PuzzlePiece* m : group->puzzlePieces) {
    // The single piece goes first, so it snaps to the group and the group stays put.
    if (!TryClampPieces(single, *m, _puzzleController)) continue;
    group->AddNewPiece(single);
    group->RecalculateCenterAndTransformGroup();
    return true;
  }
  return false;
}

void PuzzlePieceGroup::AddNewPiece(PuzzlePiece& puzzlePiece) {
  SceneNode* pieceNode = puzzlePiece.transform.get();
  if (!pieceNode) return;
  SceneNode& self = node();
  // The first member gives the group its turn, because recentring resets the members' own local
  // rotation.
  if (puzzlePieces.empty()) self.setLocalRotation(pieceNode->localRotation());
  puzzlePieces.push_back(&puzzlePiece);
  const Vec3 own = self.localPosition();
  const float z = pieceNode->localPosition().z;
  if (z != own.z) self.setLocalPosition({own.x, own.y, z});
}

void PuzzlePieceGroup::RecalculateCenterAndTransformGroup() {
  if (puzzlePieces.empty()) return;
  SceneNode& self = node();
  Vec3 sum;
  for (PuzzlePiece* p : puzzlePieces) {
    sum += p->worldBounds().center;
    // Members are detached with their world place kept, so moving the group to their mean centre
    // does not drag them along. Centres at x = 1 and x = 3 put it at x = 2.
    if (SceneNode* n = p->transform.get()) n->setParent(nullptr, true);
  }
  self.setPosition(sum / static_cast<float>(puzzlePieces.size()));
  for (PuzzlePiece* p : puzzlePieces) {
    SceneNode* n = p->transform.get();
    if (!n) continue;
    n->setParent(&self, true);
    n->setLocalRotation(Quat::identity());
    const Vec3 local = n->localPosition();
    n->setLocalPosition({local.x, local.y, -0.0001f});
  }
}

// The piece keeps its world place under `root`. The remaining members are not recentred, and a
// group of one survives; only an empty one is destroyed.
void PuzzlePieceGroup::RemovePiece(PuzzlePiece& puzzlePiece, SceneNode* root) {
  std::erase(puzzlePieces, &puzzlePiece);
  if (SceneNode* n = puzzlePiece.transform.get()) n->setParent(root, true);
  if (puzzlePieces.empty()) node().destroy();
}

}  // namespace tess
