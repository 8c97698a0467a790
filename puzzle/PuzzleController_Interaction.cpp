#include "puzzle/PuzzleController.h"

#include "core/MathUtil.h"
#include "platform/Engine.h"
#include "puzzle/detail/OverlapOnTable.h"
#include "puzzle/detail/PileScan.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tess {

PuzzleState PuzzleController::ProcessPuzzle(Vec3 _pointerPosition, bool _dragInput, float _rotationDirection) {
  if (IsAssembled()) {
    // The last pieces can be sent home while one is held (a hint); nothing stays held after the win.
    currentPiece = -1;
    currentObject = nullptr;
    return PuzzleState::PuzzleAssembled;
  }
  state = PuzzleState::None;
  const float dt = engine().time().frameTime();

  if (_dragInput && currentPiece < 0) pickUp(_pointerPosition);

  SceneNode* held = currentObject.get();
  if (!held || currentPiece < 0) {
    // A held group can vanish under the player (all its pieces sent home); that ends the hold.
    currentPiece = -1;
    currentObject = nullptr;
    return PuzzleState::None;
  }
  PuzzlePiece& grabbed = pieces[currentPiece];

  const Vec2 followed = hold(*held, _pointerPosition);
  if (_rotationDirection != 0 && randomizeRotation) {
    turn(*held, grabbed, _pointerPosition, _rotationDirection, dt);
    draggedSincePickUp = true;
  }
  if (dragTiltSpeed > 0) tilt(*held, followed, dt);
  // A tap trembles by a little of a piece's width; a drag goes further.
  const float tapSlop = 0.25f * std::min(maxPieceSize.x, maxPieceSize.y);
  if ((Vec2{_pointerPosition.x, _pointerPosition.y} - pickUpPointer).magnitude() > tapSlop) draggedSincePickUp = true;
  if (_dragInput) return state;

  if (!draggedSincePickUp && !changeOnlyRotation) {
    const Vec3 w = held->position();
    held->setPosition({pickUpPlace.x, pickUpPlace.y, w.z});
  }
  putDown(*held);
  PuzzlePieceGroup* group = enablePiecesGroups ? currentGroup.get() : nullptr;
  std::optional<detail::PileScan> pile;
  // A held piece already sent home (the hint while dragging) joins nothing: it is gliding home.
  if (enablePiecesGroups && (group || isMoved(currentPiece))) pile = joinOnDrop(grabbed, group);
  state = sendHomeIfInPlace(grabbed, group) ? PuzzleState::ReturnPiece : PuzzleState::DropPiece;

  // Checked for home and joins at table height first, then laid on top of the pile.
  if (state == PuzzleState::DropPiece && !fullyIn3D && !changeOnlyRotation) {
    if (pile)
      pile->layOnTop(dragOffsetZ);
    else
      bringToFront(grabbed);
  }

  currentPiece = -1;
  currentObject = nullptr;
  return state;
}

void PuzzleController::pickUp(Vec3 _pointerPosition) {
  const std::int32_t id = GetPointedPieceId(_pointerPosition, true);
  if (id >= 0) TakeInHand(id, _pointerPosition);
}

bool PuzzleController::TakeInHand(std::int32_t _id, Vec3 _pointerPosition) {
  if (currentPiece >= 0 || _id < 0 || static_cast<std::size_t>(_id) >= pieces.size() || !isMoved(_id)) return false;
  // A piece another player holds stays where they have it.
  if (!pieces[static_cast<std::size_t>(_id)].transform || IsHeldElsewhere(_id)) return false;
  currentPiece = _id;
  PuzzlePiece& grabbed = pieces[currentPiece];
  SceneNode* obj = grabbed.transform.get();
  if (enablePiecesGroups) {
    obj = PuzzlePieceGroup::GetGroupObjectIfPossible(obj);
    currentGroup = obj->getComponent<PuzzlePieceGroup>();
  }
  // Measured to the held object's origin: a group's lies amid its members, not at the grabbed piece.
  pieceCenterOffset = grabbedCentreOffset(*obj, grabbed);
  pickUpPlace = obj->position();
  pickUpTurn = obj->localRotation();
  pickUpPointer = {_pointerPosition.x, _pointerPosition.y};
  draggedSincePickUp = false;
  heldAtGrabPoint = keepGrabPoint;
  if (heldAtGrabPoint) {
    const Vec3 w = obj->position();
    pieceCenterOffset = {_pointerPosition.x - w.x, _pointerPosition.y - w.y, 0};
  }
  currentObject = obj;
  currentObjectTransform = obj;
  if (!changeOnlyRotation) {
    Vec3 w = obj->position();
    w.z = fullyIn3D ? w.z - dragOffsetZ : -dragOffsetZ;
    obj->setPosition(w);
  }
  state = PuzzleState::DragPiece;
  return true;
}

Vec2 PuzzleController::hold(SceneNode& held, Vec3 _pointerPosition) {
  const float raisedY = _pointerPosition.y + (heldAtGrabPoint ? 0 : maxPieceSize.y * mobileDragOffsetY);
  if (!changeOnlyRotation) {
    const Vec3 w = held.position();
    held.setPosition({_pointerPosition.x - pieceCenterOffset.x, raisedY - pieceCenterOffset.y, w.z});
  }
  return {_pointerPosition.x, raisedY};
}

void PuzzleController::turn(SceneNode& held, PuzzlePiece& grabbed, Vec3 _pointerPosition, float _rotationDirection,
                            float dt) {
  pieceCenterOffset = grabbedCentreOffset(held, grabbed);
  held.rotateAround(grabbed.worldBounds().center, {0, 0, 1}, rotationSpeed * _rotationDirection * dt);
  if (heldAtGrabPoint) {
    // The turn moved the object about the piece's centre; the pointer keeps its point on the turned piece.
    const Vec3 w = held.position();
    pieceCenterOffset = {_pointerPosition.x - w.x, _pointerPosition.y - w.y, 0};
  }
  state = PuzzleState::RotatePiece;
}

Vec3 PuzzleController::grabbedCentreOffset(const SceneNode& held, const PuzzlePiece& grabbed) const {
  const Vec3 c = grabbed.worldBounds().center, w = held.position();
  return {c.x - w.x, c.y - w.y, 0};
}

void PuzzleController::tilt(SceneNode& held, Vec2 followed, float dt) {
  const Quat q = held.localRotation();
  const float tx = lerp(q.x, (oldPointerPosition.y - followed.y) * dragTiltSpeed, dt);
  const float ty = lerp(q.y, (oldPointerPosition.x - followed.x) * dragTiltSpeed, dt);
  held.setLocalRotation({tx, ty, q.z, q.w});
  oldPointerPosition = followed;
}

void PuzzleController::putDown(SceneNode& held) {
  const Quat q = held.localRotation();
  held.setLocalRotation({0, 0, q.z, q.w});
  if (!changeOnlyRotation) {
    Vec3 w = held.position();
    w.z += dragOffsetZ;
    held.setPosition(w);
  }
}

std::optional<detail::PileScan> PuzzleController::joinOnDrop(PuzzlePiece& grabbed, PuzzlePieceGroup* group) {
  std::optional<detail::PileScan> pile;
  std::vector<Box3> memberBoxes;
  if (group) {
    memberBoxes.reserve(group->puzzlePieces.size());
    for (PuzzlePiece* m : group->puzzlePieces) memberBoxes.push_back(m->worldBounds());
  } else {
    memberBoxes.push_back(grabbed.worldBounds());
  }
  SceneNode* groupNode = group ? &group->node() : nullptr;
  // The same pass measures the pile for laying the piece on top of it (a second pass over a large
  // table costs as much again); a join moves pieces, and then the pile is measured afresh.
  SceneNode* dropped = PuzzlePieceGroup::GetGroupObjectIfPossible(grabbed.transform.get());
  if (dropped && !fullyIn3D && !changeOnlyRotation) pile.emplace(node(), *dropped, pieces.size(), movedPieces.size());
  for (const std::int32_t r : movedPieces) {
    if (r < 0 || static_cast<std::size_t>(r) >= pieces.size()) continue;
    PuzzlePiece& other = pieces[r];
    SceneNode* otherNode = other.transform.get();
    if (!otherNode) continue;
    if (pile) pile->add(r, *otherNode);
    if (r == currentPiece) continue;
    if (groupNode && otherNode->parent() == groupNode) continue;
    if (IsHeldElsewhere(r)) continue;               // in another player's hand
    if (!otherNode->activeInHierarchy()) continue;  // hidden (the edge filter): not on the table
    const Box3 ob = other.worldBounds();
    for (const Box3& mb : memberBoxes)
      if (detail::overlapOnTable(mb, ob)) overlappedPieces.push_back(&other);
  }
  bool joined = false;
  for (PuzzlePiece* e : overlappedPieces) joined = PuzzlePieceGroup::MergeGroupsOrPieces(grabbed, *e, *this) || joined;
  overlappedPieces.clear();
  if (joined) {
    UpdateUngroupedPiecesList();
    pile.reset();
  }
  return pile;
}

bool PuzzleController::sendHomeIfInPlace(PuzzlePiece& grabbed, PuzzlePieceGroup* group) {
  if (!group) {
    if (!invertedRules && !IsPieceInPlace(currentPiece, allowedDistance, allowedRotation)) return false;
    placeAtHome(currentPiece);
    return true;
  }
  PuzzlePiece* first = group->puzzlePieces.empty() ? &grabbed : group->puzzlePieces.front();
  if (!invertedRules && !IsPieceInPlace(*first, allowedDistance, allowedRotation)) return false;
  const std::vector<PuzzlePiece*> members = group->puzzlePieces;
  group->puzzlePieces.clear();
  for (PuzzlePiece* p : members) {
    if (SceneNode* n = p->transform.get()) n->setParent(&node(), true);
    placeAtHome(GetPieceId(*p));
  }
  group->node().destroy();
  return true;
}

void PuzzleController::placeAtHome(std::int32_t id) {
  if (invertedRules)
    removeFromLists(id);
  else
    ReturnPiece(id, movementTime);
}

}  // namespace tess
