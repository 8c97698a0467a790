/*
 * Reads and sets where pieces lie as x, y and a turn relative to the puzzle root, so the numbers
 * do not depend on where the root itself stands. GetSharedPlace and MoveShared use the same
 * coordinates, and MoveShared and SetHeldElsewhere act on the whole group of the piece they are
 * given. PlaceShared and SplitShared first let go of a listed piece held here, through CancelHold,
 * and only then change places or groups.
 */
#include "core/MathUtil.h"
#include "platform/Engine.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

bool valid(std::int32_t id, std::size_t count) { return id >= 0 && static_cast<std::size_t>(id) < count; }

}  // namespace

PuzzleController::SharedPlace PuzzleController::GetSharedPlace(std::int32_t _id) const {
  SharedPlace place;
  place.piece = _id;
  if (!valid(_id, pieces.size())) return place;
  const SceneNode* n = pieces[_id].transform.get();
  if (!n) return place;
  const SceneNode& root = node();
  // Taken from the world position, since a grouped piece's local position is relative to its
  // group.
  const Vec3 local = root.inverseTransformPoint(n->position());
  place.x = local.x;
  place.y = local.y;
  // The turn about the table's axis alone: a dragged piece's tilt (its x and y) is no turn.
  const Quat r = root.rotation().inverse() * n->rotation();
  // The doubled half angle lies between -360 and 360, so 360 is added before the remainder: a turn
  // of -90 gives 270.
  const float turn = std::fmod(2 * std::atan2(r.z, r.w) / kDeg2Rad + 360, 360.0f);
  place.turn = turn < 360 ? turn : 0;
  place.home = !isMoved(_id);
  return place;
}

std::vector<std::int32_t> PuzzleController::GetGroupMembers(std::int32_t _id) const {
  if (!valid(_id, pieces.size())) return {};
  const SceneNode* n = pieces[_id].transform.get();
  const SceneNode* parent = n ? n->parent() : nullptr;
  // A piece lying directly under the root counts as ungrouped and is returned alone.
  const PuzzlePieceGroup* group = parent && parent != &node() ? parent->getComponent<PuzzlePieceGroup>() : nullptr;
  if (!group) return {_id};
  std::vector<std::int32_t> members;
  members.reserve(group->puzzlePieces.size());
  for (const PuzzlePiece* p : group->puzzlePieces) members.push_back(GetPieceId(*p));
  return members;
}

void PuzzleController::SetHeldElsewhere(std::int32_t _id, bool _held) {
  if (!valid(_id, pieces.size())) return;
  if (heldElsewhere.size() != pieces.size()) heldElsewhere.assign(pieces.size(), 0);
  // A repeated call stops here, so the depth shift below is applied once per hold and once per
  // release.
  if ((heldElsewhere[_id] != 0) == _held) return;
  for (const std::int32_t m : GetGroupMembers(_id)) heldElsewhere[m] = _held ? 1 : 0;
  SceneNode* obj = PuzzlePieceGroup::GetGroupObjectIfPossible(pieces[_id].transform.get());
  // The marks above are set even when nothing is lifted, as for a piece at home.
  if (!obj || changeOnlyRotation || !isMoved(_id)) return;
  // Lifted as the holder's game lifts it, so that it shows above the pieces it passes over.
  Vec3 w = obj->position();
  if (_held) {
    w.z = fullyIn3D ? w.z - dragOffsetZ : -dragOffsetZ;
    obj->setPosition(w);
  } else {
    w.z += dragOffsetZ;
    obj->setPosition(w);
    if (!fullyIn3D) bringToFront(pieces[_id]);
  }
}

bool PuzzleController::IsHeldElsewhere(std::int32_t _id) const {
  return valid(_id, heldElsewhere.size()) && heldElsewhere[_id] != 0;
}

void PuzzleController::MoveShared(std::int32_t _id, float _x, float _y, float _turn) {
  if (!valid(_id, pieces.size()) || !std::isfinite(_x) || !std::isfinite(_y) || !std::isfinite(_turn)) return;
  PuzzlePiece& piece = pieces[_id];
  SceneNode* n = piece.transform.get();
  SceneNode* obj = PuzzlePieceGroup::GetGroupObjectIfPossible(n);
  if (!n || !obj) return;
  const SceneNode& root = node();
  const float now = (root.rotation().inverse() * n->rotation()).eulerAngles().z;
  const float by = deltaAngle(now, _turn);
  // Turning about the piece's own position leaves that piece in place while the rest of its group
  // swings round it.
  if (std::fabs(by) > 1e-4f) obj->rotateAround(n->position(), root.rotation().rotate(Vec3{0, 0, 1}), by);
  const Vec3 at = n->position();
  const Vec3 want = root.transformPoint({_x, _y, root.inverseTransformPoint(at).z});
  // The group moves by what its piece still lacks: with the group at (5, 5), the piece at (7, 5)
  // and (10, 6) wanted, the group goes to (8, 6). Depth stays as it was.
  const Vec3 to = obj->position() + Vec3{want.x - at.x, want.y - at.y, 0};
  if (obj == n)
    MovePiece(_id, to, false, 0);  // also redirects a glide still under way (the scatter's)
  else
    obj->setPosition(to);
}

void PuzzleController::PlaceShared(const std::vector<SharedPlace>& _places) {
  // This comes first because CancelHold puts the held object back where it was picked up, which
  // would undo a place set before it.
  for (const SharedPlace& p : _places)
    if (currentPiece >= 0 && p.piece == currentPiece) CancelHold();
  std::vector<std::int32_t> loose;
  for (const SharedPlace& p : _places) {
    if (!valid(p.piece, pieces.size()) || !isMoved(p.piece)) continue;
    if (p.home) {
      placeAtHome(p.piece);
      // At home a piece lies as in the picture, whatever turn it had on the way.
      if (SceneNode* n = invertedRules ? nullptr : pieces[p.piece].transform.get())
        n->setLocalRotation(pieces[p.piece].startRotation);
      continue;
    }
    MoveShared(p.piece, p.x, p.y, p.turn);
    loose.push_back(p.piece);
  }
  // The listed pieces lie exactly side by side: joining them pairs neighbours until they are one group.
  if (enablePiecesGroups && loose.size() > 1) {
    bool joined = true;
    // A pass that joined something is followed by another, since a pair that did not fit earlier
    // may fit now. Each join leaves fewer separate objects and pairs already together are skipped,
    // so the loop ends.
    while (joined) {
      joined = false;
      for (std::size_t i = 0; i < loose.size(); ++i)
        for (std::size_t j = i + 1; j < loose.size(); ++j) {
          PuzzlePiece& a = pieces[loose[i]];
          PuzzlePiece& b = pieces[loose[j]];
          if (PuzzlePieceGroup::GetGroupObjectIfPossible(a.transform.get()) ==
              PuzzlePieceGroup::GetGroupObjectIfPossible(b.transform.get()))
            continue;
          if (PuzzlePieceGroup::MergeGroupsOrPieces(a, b, *this)) joined = true;
        }
    }
    UpdateUngroupedPiecesList();
  }
  if (!loose.empty() && !fullyIn3D && !changeOnlyRotation) bringToFront(pieces[loose.front()]);
}

void PuzzleController::SplitShared(const std::vector<std::int32_t>& _ids) {
  // The hold may be on a group, which must be put back whole before its members are taken out; a
  // group object is destroyed once emptied.
  for (const std::int32_t id : _ids)
    if (currentPiece >= 0 && id == currentPiece) CancelHold();
  for (const std::int32_t id : _ids)
    if (valid(id, pieces.size())) detachFromGroup(pieces[id]);
  if (enablePiecesGroups) CreateUngroupedPiecesList();
}

void PuzzleController::CancelHold() {
  // If the held object no longer exists, only the record of the hold is cleared.
  if (SceneNode* held = currentObject.get(); held && currentPiece >= 0) {
    held->setLocalRotation(pickUpTurn);
    held->setPosition(pickUpPlace);
  }
  currentPiece = -1;
  currentObject = nullptr;
  currentGroup = nullptr;
  state = PuzzleState::None;
}

}  // namespace tess
