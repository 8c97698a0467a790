/*
 * Turns the children of the puzzle's node into piece records, measures them, and answers what the
 * controller asks during play: which piece lies under the pointer, whether one is home, which are
 * still on the table. Prepare comes first, since it fills pieces and empties the lists those
 * queries read. A piece's id is its index in pieces, and movedPieces holds the ids not yet home.
 * Helpers for the background, the camera and debug drawing follow.
 */
#include "puzzle/PuzzleController.h"

#include "core/MathUtil.h"
#include "platform/Camera.h"
#include "platform/DebugDraw.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tess {

// Ids follow the order of the children, so reordering them renumbers the pieces. The new records
// are gathered aside and replace the old ones only when complete.
void PuzzleController::Prepare() {
  if (invertedRules) enablePiecesGroups = false;
  SceneNode& root = node();
  thisTransform = &root;
  // Glides of an earlier preparation point at the records replaced here.
  if (prepared) stopAllTasks();

  puzzleInitialRotation = root.rotation();
  // Boxes are measured along the world axes, so the puzzle is set upright first: a 1 by 1 piece
  // turned by 45° would measure about 1.41 by 1.41.
  root.setRotation(Quat::identity());

  const std::size_t count = root.childCount();
  std::vector<PuzzlePiece> fresh;
  fresh.reserve(count);
  if (count > 0) {
    Renderer* first = root.child(0)->getComponent<Renderer>();
    const MaterialPtr& source = first ? first->sharedMaterial() : Material::defaultSprite();
    // A copy, so that finalTransparency does not change the source material, which other objects
    // may share.
    pieceMaterial_assembled = std::make_shared<Material>(*source);
    const Rgba c = pieceMaterial_assembled->color;
    pieceMaterial_assembled->color = {c.r, c.g, c.b, finalTransparency};
  } else {
    engine().log().warning("In some reason the amount of pieces is 0!");
  }
  for (std::size_t i = 0; i < count; ++i) {
    SceneNode& child = *root.child(i);
    if (!child.getComponent<Renderer>()) engine().log().warning("A piece object without a renderer: " + child.name());
    fresh.emplace_back(child, pieceMaterial_assembled);
    const Vec3 s = fresh.back().worldBounds().size();
    if (s.x > maxPieceSize.x) maxPieceSize.x = s.x;
    if (s.y > maxPieceSize.y) maxPieceSize.y = s.y;
  }
  root.setRotation(puzzleInitialRotation);
  stopDrawingAsOne(true);
  pieces = std::move(fresh);
  prepared = true;
  mosaics.grid = PieceMosaic::Measure(root, pieces);

  CalculateBounds();
  if (calculateDecomposeOffset) decomposeOffset = {maxPieceSize.x / 2, maxPieceSize.y / 2, 0};

  // With prepared set and this list empty, IsAssembled answers true until a piece is moved.
  movedPieces.clear();
  ungroupedPieces.clear();
  overlappedPieces.clear();
  currentPiece = -1;
  currentObject = nullptr;
  currentObjectTransform = nullptr;
}

// Relies on pieces not being empty, with the first at the top left and the last at the bottom
// right. A first piece over x 0 to 1, y -1 to 0 and a last one over x 3 to 4, y -3 to -2 give x 0
// to 4, y -3 to 0.
void PuzzleController::measureInto(Box3& out) const {
  const Box3 first = pieces.front().worldBounds();
  const Box3 last = pieces.back().worldBounds();
  const Vec3 fMin = first.min(), fMax = first.max(), lMin = last.min(), lMax = last.max();
  out = Box3::fromMinMax({fMin.x, lMin.y, fMax.z}, {lMax.x, fMax.y, lMax.z});
}

void PuzzleController::CalculateBounds() {
  if (pieces.empty()) return;
  SceneNode& root = node();
  measureInto(puzzleBounds);
  puzzleInitialRotation = root.rotation();
  root.setRotation(Quat::identity());
  measureInto(puzzleDefaultBounds);
  root.setRotation(puzzleInitialRotation);
}

bool PuzzleController::IsPieceInPlace(int _id, float _allowedDistance, float _allowedRotation) const {
  if (_id < 0 || static_cast<std::size_t>(_id) >= pieces.size()) return false;
  return IsPieceInPlace(pieces[_id], _allowedDistance, _allowedRotation);
}

// Home is the start position carried through the puzzle's current transform, so it follows a moved
// or turned puzzle. Both limits are exclusive: a distance limit of 0 accepts nothing.
bool PuzzleController::IsPieceInPlace(const PuzzlePiece& _piece, float _allowedDistance, float _allowedRotation) const {
  SceneNode* n = _piece.transform.get();
  if (!n) return false;
  const Vec3 home = node().transformPoint(_piece.startPosition);
  if (!(distance(n->position(), home) < _allowedDistance)) return false;
  if (!randomizeRotation) return true;
  // The turn relative to the puzzle: a grouped piece's own is the identity, its group carries the turn.
  // A quaternion and its negative are the same turn: both are taken with w ≥ 0.
  auto z = [](Quat q) { return q.w < 0 ? -q.z : q.z; };
  const Quat turn = node().rotation().inverse() * n->rotation();
  // The z of a quaternion is the sine of half the turn, so this measures about half the angle: a
  // piece 10° off an upright start gives sin 5° × 57.3, about 5.
  return std::fabs(z(turn) - z(_piece.startRotation)) * kRad2Deg < _allowedRotation;
}

// Both loops run backwards and only a strictly smaller z replaces the find, so at equal depth the
// later entry wins. Gives -1 when no visible piece lies under the pointer.
std::int32_t PuzzleController::GetPointedPieceId(Vec3 _pointerPosition, bool _onlyMoved) const {
  // The player picks what they see: of the pieces under the pointer, the nearest the viewer (smaller z),
  // as the drawing puts it in front.
  std::int32_t best = -1;
  float bestZ = 0;
  auto consider = [&](std::size_t id) {
    const Box3 b = pieces[id].worldBounds();
    if (!b.contains({_pointerPosition.x, _pointerPosition.y, b.center.z})) return;
    // Asked only of the few pieces under the pointer: the walk up the tree costs more than the box.
    const SceneNode* n = pieces[id].transform.get();
    if (n && !n->activeInHierarchy()) return;
    const float z = n ? n->position().z : b.center.z;
    if (best < 0 || z < bestZ) {
      best = static_cast<std::int32_t>(id);
      bestZ = z;
    }
  };
  if (_onlyMoved) {
    for (std::size_t k = movedPieces.size(); k-- > 0;) {
      const std::int32_t id = movedPieces[k];
      if (id >= 0 && static_cast<std::size_t>(id) < pieces.size()) consider(static_cast<std::size_t>(id));
    }
  } else {
    for (std::size_t id = pieces.size(); id-- > 0;) consider(id);
  }
  return best;
}

std::int32_t PuzzleController::GetPieceId(const PuzzlePiece& _piece) const {
  if (pieces.empty()) return -1;
  // std::less orders even unrelated pointers, which a plain comparison does not promise. A copy of
  // a record lies outside the array and gets -1.
  const std::less<const PuzzlePiece*> before;
  const PuzzlePiece* p = &_piece;
  if (before(p, pieces.data()) || !before(p, pieces.data() + pieces.size())) return -1;
  return static_cast<std::int32_t>(p - pieces.data());
}

PuzzlePiece* PuzzleController::GetCurrentPiece() {
  if (currentPiece < 0 || static_cast<std::size_t>(currentPiece) >= pieces.size()) return nullptr;
  return &pieces[currentPiece];
}

bool PuzzleController::IsAssembled() const { return prepared && movedPieces.empty(); }

void PuzzleController::SetPiecesActive(bool isActive) {
  if (pieces.empty()) return;
  SceneNode* first = pieces.front().transform.get();
  if (first && first->activeSelf() == isActive) return;
  for (PuzzlePiece& p : pieces)
    if (SceneNode* n = p.transform.get()) n->setActive(isActive);
}

bool PuzzleController::isMoved(std::int32_t id) const {
  // With the index on, one lookup replaces the search through the list; this holds only while
  // addMoved and removeFromLists change both together.
  if (movedIndexed) return id >= 0 && static_cast<std::size_t>(id) < movedIndex.size() && movedIndex[id] != 0;
  return std::find(movedPieces.begin(), movedPieces.end(), id) != movedPieces.end();
}

void PuzzleController::addMoved(std::int32_t id) {
  movedPieces.push_back(id);
  if (movedIndexed && id >= 0 && static_cast<std::size_t>(id) < movedIndex.size()) movedIndex[id] = 1;
}

void PuzzleController::removeFromLists(std::int32_t id) {
  // A piece the index knows to be home is not in the list: nothing to search for.
  if (!movedIndexed || isMoved(id)) std::erase(movedPieces, id);
  std::erase(ungroupedPieces, id);
  // Cleared last: isMoved reads this flag above, and clearing it sooner would leave the id in
  // movedPieces.
  if (movedIndexed && id >= 0 && static_cast<std::size_t>(id) < movedIndex.size()) movedIndex[id] = 0;
}

// ---------------------------------------------------------------------------------------------------
// Generated puzzles and debug drawing

SpriteRenderer* PuzzleController::GenerateBackground(TexturePtr _image) {
  if (!_image) {
    engine().log().message("There's no source image passed (or puzzle generated)");
    return nullptr;
  }
  SceneNode& background = scene().createNode(_image->name + "_background");
  auto& renderer = background.addComponent<SpriteRenderer>();
  const RectF whole{0, 0, static_cast<float>(_image->width()), static_cast<float>(_image->height())};
  renderer.sprite = Sprite::create(_image, whole, {0, 1}, 100);
  return &renderer;
}

void PuzzleController::AlignWithCameraCenter(Camera* _camera, bool changeCameraSize, float _cameraSizeTuner) {
  Camera* camera = _camera ? _camera : scene().mainCamera();
  if (!camera) {
    engine().log().message("Please ensure that _camera exists");
    return;
  }
  const Vec3 c = camera->viewportToWorldPoint({0.5f, 0.5f, camera->nearClipPlane});
  const Vec3 s = puzzleBounds.size();
  SceneNode& root = node();
  // Centres a puzzle that extends right and down from its node: a size of 4 by 3 around (0, 0)
  // puts the node at (-2, 1.5).
  root.setPosition({c.x - 0.5f * s.x, 0.5f * s.y + c.y, root.position().z});
  // Measures again at the new place, but also clears movedPieces, so aligning belongs before
  // shuffling.
  Prepare();
  if (camera->orthographic && changeCameraSize) {
    const float width = puzzleBounds.size().x;
    // The tuner is added after rounding up: width 5, distance 3 and offset 1 give 0.25 × 13 =
    // 3.25, rounded to 4, and a tuner of 0.5 makes it 4.5.
    camera->orthographicSize =
        std::ceil(0.25f * (width + 2 * (decomposeDistance.x + decomposeOffset.x))) + _cameraSizeTuner;
  }
}

void PuzzleController::onDebugDraw(DebugDraw& draw) {
  for (const std::int32_t id : movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= pieces.size()) continue;
    const Box3 b = pieces[id].worldBounds();
    draw.wireBox(b.center, b.size(), id == currentPiece ? Rgba::green() : Rgba::white());
  }
  const Rgba color = isLive() ? Rgba{0.5f, 0.5f, 0.5f, 0.3f} : Rgba{0.25f, 0.25f, 0.75f, 0.5f};
  const Vec3 mn = puzzleBounds.min(), mx = puzzleBounds.max(), c = puzzleBounds.center;
  const Vec3 d = decomposeDistance, o = decomposeOffset;
  const float z = c.z + o.z;
  // The centre lies half the area's width beyond the offset: with the puzzle's left edge at 0,
  // offset 1 and width 4 it is -3, and the area spans -5 to -1.
  if (decomposeToLeft) draw.solidBox({mn.x - o.x - 0.5f * d.x, c.y, z}, d, color);
  if (decomposeToTop) draw.solidBox({c.x, mx.y + 0.5f * d.y + o.y, z}, d, color);
  if (decomposeToRight) draw.solidBox({mx.x + o.x + 0.5f * d.x, c.y, z}, d, color);
  if (decomposeToBottom) draw.solidBox({c.x, mn.y - 0.5f * d.y - o.y, z}, d, color);
  draw.line({mn.x, mx.y, c.z}, {mx.x, mn.y, c.z}, color);
}

}  // namespace tess
