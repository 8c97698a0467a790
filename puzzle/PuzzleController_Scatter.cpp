#include "puzzle/PuzzleController.h"

#include "platform/Engine.h"
#include "puzzle/detail/MovedIndexScope.h"

#include <vector>

namespace tess {

namespace {

constexpr const char* kNoSuitablePiece = "WARNING: No suitable piece for returning (all in place or grouped)";

}  // namespace

void PuzzleController::turnAroundBoxCenter(PuzzlePiece& piece, float degrees) {
  if (SceneNode* n = piece.transform.get()) n->rotateAround(piece.worldBounds().center, {0, 0, 1}, degrees);
}

void PuzzleController::MovePiece(int _id, Vec3 _targetPosition, bool _useLocalSpace, float _movementTime) {
  if (_id < 0 || static_cast<std::size_t>(_id) >= pieces.size()) {
    engine().log().message(kNoSuitablePiece);
    return;
  }
  PuzzlePiece& piece = pieces[_id];
  if (_movementTime != 0) {
    startTask(piece.Move(_targetPosition, _useLocalSpace, _movementTime < 0 ? movementTime : _movementTime));
  } else if (SceneNode* n = piece.transform.get()) {
    if (_useLocalSpace)
      n->setLocalPosition(_targetPosition);
    else
      n->setPosition(_targetPosition);
    // A glide still under way would otherwise carry the piece off again; this redirects it here.
    piece.targetPosition = _targetPosition;
    piece.useLocalSpace = _useLocalSpace;
  }
  if (_targetPosition == piece.startPosition) {
    piece.Assemble();
    removeFromLists(_id);
  } else if (!isMoved(_id)) {
    // Leaving its place (a scatter after a reset, a restored loose position): it looks loose again.
    piece.ShowLoose();
    addMoved(_id);
  }
}

void PuzzleController::ReturnPiece(int _id, float _movementTime) {
  if (_id >= 0 && static_cast<std::size_t>(_id) >= pieces.size()) return;
  if (_id < 0) {
    const std::vector<std::int32_t>& pool = enablePiecesGroups ? ungroupedPieces : movedPieces;
    if (pool.empty()) return;
    _id = pool[engine().random().range(0, static_cast<std::int32_t>(pool.size()))];
    if (_id < 0 || static_cast<std::size_t>(_id) >= pieces.size()) return;
  }
  PuzzlePiece& piece = pieces[_id];
  // A grouped piece's local space is its group's; it leaves the group to go home.
  detachFromGroup(piece);
  if (randomizeRotation)
    if (SceneNode* n = piece.transform.get()) n->setLocalRotation(piece.startRotation);
  MovePiece(_id, piece.startPosition, true, _movementTime);
}

void PuzzleController::ReturnCurrentPiece(float _movementTime) {
  if (currentPiece < 0 || static_cast<std::size_t>(currentPiece) >= pieces.size()) return;
  PuzzlePiece& piece = pieces[currentPiece];
  SceneNode* held = currentObject.get();
  if (held && held != piece.transform.get()) {
    // The held object is the piece's group: the group is put down where it is, the piece leaves it and
    // stays the held piece.
    putDown(*held);
    detachFromGroup(piece);
    currentObject = piece.transform;
    currentObjectTransform = piece.transform;
    currentGroup = nullptr;
  } else {
    detachFromGroup(piece);
  }
  MovePiece(currentPiece, piece.startPosition, true, _movementTime);
  if (randomizeRotation)
    if (SceneNode* n = piece.transform.get()) n->setLocalRotation(piece.startRotation);
}

void PuzzleController::ReturnAll(float _movementTime) {
  const MovedIndexScope index(*this);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    PuzzlePiece& piece = pieces[i];
    detachFromGroup(piece);
    // Placed pieces stand at their home turn, as a single returned piece does.
    if (randomizeRotation)
      if (SceneNode* n = piece.transform.get()) n->setLocalRotation(piece.startRotation);
    MovePiece(static_cast<int>(i), piece.startPosition, true, _movementTime);
  }
}

void PuzzleController::NonrandomPuzzle() {
  if (!IsAssembled()) return;
  invertedRules = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    movedPieces.push_back(static_cast<std::int32_t>(i));
    ungroupedPieces.push_back(static_cast<std::int32_t>(i));
  }
}

void PuzzleController::ShufflePuzzle() { DecomposePuzzle(true, enablePiecesGroups ? &ungroupedPieces : &movedPieces); }

void PuzzleController::DecomposePuzzle(bool _allowForUnassembled, const std::vector<std::int32_t>* _filterList) {
  // An unprepared puzzle has no pieces of its own yet: its lists may name anything (a scene file sets them).
  if (!prepared) return;
  if (!IsAssembled() && !_allowForUnassembled) return;
  const MovedIndexScope index(*this);
  Random& random = engine().random();
  random.seed(scatterSeed >= 0 ? scatterSeed : engine().clock().millisecond());
  scatterSeed = -1;

  // The filter is read up front: scattering changes the lists it may be one of.
  std::vector<char> selected(pieces.size(), _filterList ? 0 : 1);
  if (_filterList)
    for (const std::int32_t id : *_filterList)
      if (id >= 0 && static_cast<std::size_t>(id) < pieces.size()) selected[id] = 1;

  std::vector<int> sides;
  if (decomposeToLeft) sides.push_back(0);
  if (decomposeToTop) sides.push_back(1);
  if (decomposeToRight) sides.push_back(2);
  if (decomposeToBottom) sides.push_back(3);

  if (changeOnlyRotation) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (!selected[i]) continue;
      const auto id = static_cast<std::int32_t>(i);
      if (!isMoved(id)) addMoved(id);
      if (randomizeRotation) turnAroundBoxCenter(pieces[i], rotationSpeed * random.rotationUniform().z);
    }
  } else if (!sides.empty()) {
    const Vec3 c = puzzleBounds.center, mn = puzzleBounds.min(), mx = puzzleBounds.max();
    const Vec3 d = decomposeDistance, o = decomposeOffset;
    // Each piece lies one layer in front of the one before it, and the whole pile behind a held piece: a
    // pile too tall for that (a table of thousands) is laid in thinner layers that fill half the room.
    const float count = static_cast<float>(pieces.size());
    const float layer = 0.001f * count < dragOffsetZ ? 0.001f : 0.5f * dragOffsetZ / count;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (!selected[i]) continue;
      const Vec3 s = pieces[i].size;
      const int side = sides[random.range(0, static_cast<std::int32_t>(sides.size()))];
      const float z =
          fullyIn3D ? random.range(c.z + d.z / 2 + o.z, c.z - d.z / 2 + o.z) : -layer * static_cast<float>(i + 1);
      float x = 0, y = 0;
      switch (side) {
        case 0:
          x = random.range(mn.x - o.x - s.x, mn.x - o.x - d.x);
          y = random.range(c.y + d.y / 2 + s.y / 2, c.y - d.y / 2 + s.y / 2);
          break;
        case 1:
          x = random.range(c.x - d.x / 2, c.x + d.x / 2 - s.x);
          y = random.range(mx.y + o.y + s.y, mx.y + o.y + d.y);
          break;
        case 2:
          x = random.range(mx.x + o.x, mx.x + o.x + d.x - s.x / 2);
          y = random.range(c.y + d.y / 2 + s.y / 2, c.y - d.y / 2 + s.y / 2);
          break;
        default:
          x = random.range(c.x - d.x / 2, c.x + d.x / 2 - s.x);
          y = random.range(mn.y - o.y, mn.y - o.y - d.y + s.y);
          break;
      }
      MovePiece(static_cast<int>(i), {x, y, z}, false, movementTime * 0.5f);
      if (randomizeRotation) turnAroundBoxCenter(pieces[i], rotationSpeed * random.rotationUniform().z);
    }
  }
  if (enablePiecesGroups) CreateUngroupedPiecesList();
}

}  // namespace tess
