#include "puzzle/PuzzleController.h"

#include "core/FloatText.h"
#include "core/MathUtil.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/DebugDraw.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace tess {

TESS_COMPONENT(PuzzleController) {
  t.field("enablePositionSaving", &PuzzleController::enablePositionSaving);
  t.field("enablePiecesGroups", &PuzzleController::enablePiecesGroups);
  t.field("randomizeRotation", &PuzzleController::randomizeRotation);
  t.field("changeOnlyRotation", &PuzzleController::changeOnlyRotation);
  t.field("fullyIn3D", &PuzzleController::fullyIn3D);
  t.field("decomposeToLeft", &PuzzleController::decomposeToLeft);
  t.field("decomposeToRight", &PuzzleController::decomposeToRight);
  t.field("decomposeToTop", &PuzzleController::decomposeToTop);
  t.field("decomposeToBottom", &PuzzleController::decomposeToBottom);
  t.field("decomposeDistance", &PuzzleController::decomposeDistance);
  t.field("calculateDecomposeOffset", &PuzzleController::calculateDecomposeOffset);
  t.field("decomposeOffset", &PuzzleController::decomposeOffset);
  t.field("movementTime", &PuzzleController::movementTime);
  t.field("rotationSpeed", &PuzzleController::rotationSpeed);
  t.field("dragOffsetZ", &PuzzleController::dragOffsetZ);
  t.field("dragTiltSpeed", &PuzzleController::dragTiltSpeed);
  t.field("mobileDragOffsetY", &PuzzleController::mobileDragOffsetY);
  t.field("allowedDistance", &PuzzleController::allowedDistance);
  t.field("allowedRotation", &PuzzleController::allowedRotation);
  t.field("finalTransparency", &PuzzleController::finalTransparency);
  t.field("invertedRules", &PuzzleController::invertedRules);
  // `state` is an enumeration, which scene files do not carry; it is working state anyway.
  auto box = [](auto& b) {
    b.field("center", &Box3::center);
    b.field("extents", &Box3::extents);
  };
  t.record("puzzleBounds", &PuzzleController::puzzleBounds, "Box3", box);
  t.record("puzzleDefaultBounds", &PuzzleController::puzzleDefaultBounds, "Box3", box);
  t.field("maxPieceSize", &PuzzleController::maxPieceSize);
  // Registered so that a copied puzzle's records refer to the copied piece objects.
  t.record("pieces", &PuzzleController::pieces, "PuzzlePiece", [](auto& b) {
    b.field("transform", &PuzzlePiece::transform);
    b.field("startPosition", &PuzzlePiece::startPosition);
    b.field("startRotation", &PuzzlePiece::startRotation);
    b.field("targetPosition", &PuzzlePiece::targetPosition);
    b.field("renderer", &PuzzlePiece::renderer);
    b.field("size", &PuzzlePiece::size);
  });
  t.field("movedPieces", &PuzzleController::movedPieces);
  t.operation("ShufflePuzzle", &PuzzleController::ShufflePuzzle);
  t.operation("ReturnCurrentPiece", &PuzzleController::ReturnCurrentPiece);
  t.operation("ReturnAll", &PuzzleController::ReturnAll);
}

namespace {

constexpr const char* kNoSuitablePiece = "WARNING: No suitable piece for returning (all in place or grouped)";

/// Splits at every `separator`; the text after the last separator is the last part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

/// Whether two piece boxes overlap as seen by the player (touching counts). Depth is left out: pieces
/// lie at slightly different depths for their drawing order, and flat boxes at different depths would
/// never meet.
bool overlapOnTable(const Box3& a, const Box3& b) {
  const Vec3 aMin = a.min(), aMax = a.max(), bMin = b.min(), bMax = b.max();
  return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y;
}

// The loose objects (pieces and groups) other than a dropped one, each with its nearest piece depth, in
// the order the list of moved pieces first names them, and the dropped object's own nearest depth. A large
// table has thousands of them: an object's entry is found by piece index or, for a group, in a map, never
// by a search of the entries so far.
class PileScan {
 public:
  PileScan(SceneNode& root, SceneNode& dropped, std::size_t pieceCount, std::size_t listed)
      : root_(&root),
        dropped_(&dropped),
        rootIsGroup_(root.getComponent<PuzzlePieceGroup>() != nullptr),
        rootToWorld_(root.localToWorldMatrix()),
        ownNearest_(dropped.position().z),
        pieceEntry_(pieceCount, -1) {
    others_.reserve(listed);
  }

  /// Piece `id`, whose object is `n`.
  void add(std::int32_t id, SceneNode& n) {
    // A piece lying straight on the puzzle is its own object, and its world depth is the root's matrix
    // applied to its place (what `position` works out, without asking the piece's parent again).
    const bool onTable = n.parent() == root_ && !rootIsGroup_;
    SceneNode* top = onTable ? &n : PuzzlePieceGroup::GetGroupObjectIfPossible(&n);
    const float z = onTable ? rootToWorld_.transformPoint(n.localPosition()).z : n.position().z;
    if (top == dropped_) {
      ownNearest_ = ownSeen_ ? std::min(ownNearest_, z) : z;
      ownSeen_ = true;
      return;
    }
    std::size_t entry = others_.size();
    if (top == &n) {
      std::int32_t& e = pieceEntry_[static_cast<std::size_t>(id)];
      if (e >= 0)
        entry = static_cast<std::size_t>(e);
      else
        e = static_cast<std::int32_t>(entry);
    } else {
      entry = groupEntry_.try_emplace(top, entry).first->second;
    }
    if (entry == others_.size())
      others_.emplace_back(top, z);
    else
      others_[entry].second = std::min(others_[entry].second, z);
  }

  /// Puts the dropped object one layer in front of the nearest other one.
  void layOnTop(float dragOffsetZ) {
    constexpr float kLayer = 0.001f;  // the depth between two pieces lying on each other, as scattered
    auto shift = [](SceneNode& n, float dz) {
      Vec3 p = n.position();
      p.z += dz;
      n.setPosition(p);
    };
    float front = 0;
    for (const auto& e : others_) front = std::min(front, e.second);
    float target = front - kLayer;
    // The pile must stay behind a piece being held; when it has crept that far, it is laid out afresh,
    // each object one layer in front of the one it lay on. A pile too tall for that (about a thousand
    // loose objects) is laid out in thinner layers that fill half the room, so that the drops after it
    // have room to creep again instead of laying out the whole table each time.
    if (target < -0.5f * dragOffsetZ) {
      std::stable_sort(others_.begin(), others_.end(),
                       [](const auto& a, const auto& b) { return a.second > b.second; });
      const float layer = std::min(kLayer, 0.25f * dragOffsetZ / static_cast<float>(others_.size() + 1));
      for (std::size_t k = 0; k < others_.size(); ++k)
        shift(*others_[k].first, -layer * static_cast<float>(k + 1) - others_[k].second);
      target = -layer * static_cast<float>(others_.size() + 1);
    }
    shift(*dropped_, target - ownNearest_);
  }

 private:
  SceneNode* root_;
  SceneNode* dropped_;
  bool rootIsGroup_;
  Mat4 rootToWorld_;
  float ownNearest_;
  bool ownSeen_ = false;
  std::vector<std::pair<SceneNode*, float>> others_;
  std::vector<std::int32_t> pieceEntry_;
  std::unordered_map<const SceneNode*, std::size_t> groupEntry_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Preparation and queries

void PuzzleController::Prepare() {
  if (invertedRules) enablePiecesGroups = false;
  SceneNode& root = node();
  thisTransform = &root;
  // Glides of an earlier preparation point at the records replaced here.
  if (prepared) stopAllTasks();

  puzzleInitialRotation = root.rotation();
  root.setRotation(Quat::identity());

  const std::size_t count = root.childCount();
  std::vector<PuzzlePiece> fresh;
  fresh.reserve(count);
  if (count > 0) {
    Renderer* first = root.child(0)->getComponent<Renderer>();
    const MaterialPtr& source = first ? first->sharedMaterial() : Material::defaultSprite();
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

  movedPieces.clear();
  ungroupedPieces.clear();
  overlappedPieces.clear();
  currentPiece = -1;
  currentObject = nullptr;
  currentObjectTransform = nullptr;
}

void PuzzleController::onAfterUpdates() { drawAsOne(); }

void PuzzleController::drawAsOne() {
  Mosaics& m = mosaics;
  if (!prepared || !m.grid.valid()) return;
  SceneNode& root = node();
  const std::size_t count = pieces.size();
  m.drawnAsOne.assign(count, 0);
  m.shadowAsOne.assign(count, 0);

  // At rest at home with the placed look: not away from home, not gliding, shown.
  m.shown.assign(count, 1);
  for (const std::int32_t id : movedPieces)
    if (id >= 0 && static_cast<std::size_t>(id) < count) m.shown[static_cast<std::size_t>(id)] = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!m.shown[i]) continue;
    const PuzzlePiece& p = pieces[i];
    const SceneNode* n = p.transform.get();
    const Renderer* r = p.renderer.get();
    m.shown[i] = n && r && n->activeInHierarchy() && n->parent() == &root && n->localPosition() == p.startPosition &&
                 n->localRotation() == p.startRotation && r->sharedMaterial() == pieceMaterial_assembled;
  }
  m.placed.spanEveryPiece = true;
  m.placed.Show(m.grid, pieces, m.shown, pieceMaterial_assembled, root, {}, "Placed Pieces");
  if (m.placed.IsShown()) m.drawnAsOne = m.shown;

  // Each group whose members lie together as at home, all shown and of one material.
  for (Mosaics::OfGroup& g : m.groups) g.seen = false;
  if (enablePiecesGroups) {
    std::vector<std::pair<SceneNode*, std::vector<std::size_t>>> found;
    for (std::size_t i = 0; i < count; ++i) {
      SceneNode* t = pieces[i].transform.get();
      SceneNode* group = t ? t->parent() : nullptr;
      if (!group || group == &root || !group->getComponent<PuzzlePieceGroup>()) continue;
      auto it = std::find_if(found.begin(), found.end(), [group](const auto& e) { return e.first == group; });
      if (it == found.end()) it = found.insert(found.end(), {group, {}});
      it->second.push_back(i);
    }
    for (const auto& [group, members] : found) {
      auto it = std::find_if(m.groups.begin(), m.groups.end(), [g = group](const auto& e) { return e.group == g; });
      if (it == m.groups.end()) it = m.groups.insert(m.groups.end(), Mosaics::OfGroup{group, {}, false});
      it->seen = true;
      const PuzzlePiece& anchor = pieces[members.front()];
      const SceneNode* a = anchor.transform.get();
      const Renderer* ar = anchor.renderer.get();
      bool together = members.size() > 1 && a && ar;
      m.shown.assign(count, 0);
      for (const std::size_t id : members) {
        if (!together) break;
        const PuzzlePiece& p = pieces[id];
        const SceneNode* n = p.transform.get();
        const Renderer* r = p.renderer.get();
        const Vec3 want = a->transformPoint(p.startPosition - anchor.startPosition), at = n ? n->position() : Vec3{};
        together = n && r && n->activeInHierarchy() && r->sharedMaterial() == ar->sharedMaterial() &&
                   std::fabs(at.x - want.x) < 1e-3f && std::fabs(at.y - want.y) < 1e-3f &&
                   angleBetween(n->rotation(), a->rotation()) < 0.01f;
        m.shown[id] = 1;
      }
      if (!together) {
        it->mosaic.Hide();
        continue;
      }
      it->mosaic.Show(m.grid, pieces, m.shown, ar->sharedMaterial(), *a, anchor.startPosition, "Joined Pieces");
      if (!it->mosaic.IsShown()) continue;
      for (const std::size_t id : members) m.drawnAsOne[id] = 1;
      // One shadow for the group when every member casts the same one: apart, the shadows' edges
      // leave a line in the shadow under each shared edge.
      const SpriteRenderer* as = shadowOf(anchor);
      bool oneShadow = as != nullptr;
      for (const std::size_t id : members) {
        const SpriteRenderer* sr = oneShadow ? shadowOf(pieces[id]) : nullptr;
        oneShadow = sr && sr->color == as->color && sr->sortingOrder == as->sortingOrder &&
                    sr->node().localPosition() == as->node().localPosition() &&
                    sr->node().localRotation() == as->node().localRotation() &&
                    sr->node().localScale() == as->node().localScale();
      }
      it->mosaic.ShowShadow(oneShadow ? &as->node() : nullptr, as ? as->color : Rgba{}, as ? as->sortingOrder : 0);
      if (it->mosaic.IsShadowShown())
        for (const std::size_t id : members) m.shadowAsOne[id] = 1;
    }
  }
  // Groups that were merged or dissolved.
  for (auto it = m.groups.begin(); it != m.groups.end();) {
    if (it->seen && it->group) {
      ++it;
      continue;
    }
    it->mosaic.Clear();
    it = m.groups.erase(it);
  }

  // A piece (or shadow) drawn as part of a picture does not draw itself as well.
  auto pause = [](Renderer* r, bool drawnAsOne, char& switchedOff) {
    if (!r) return;
    if (drawnAsOne) {
      if (r->enabled()) {
        r->setEnabled(false);
        switchedOff = 1;
      }
    } else if (switchedOff) {
      r->setEnabled(true);
      switchedOff = 0;
    }
  };
  m.switchedOff.resize(count, 0);
  m.shadowSwitchedOff.resize(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    pause(pieces[i].renderer.get(), m.drawnAsOne[i], m.switchedOff[i]);
    pause(const_cast<SpriteRenderer*>(shadowOf(pieces[i], true)), m.shadowAsOne[i], m.shadowSwitchedOff[i]);
  }
}

const SpriteRenderer* PuzzleController::shadowOf(const PuzzlePiece& _piece, bool _hiddenToo) {
  // The shadow is a copy of the piece as its first child (the one `Assemble` hides).
  const SceneNode* n = _piece.transform.get();
  const auto* own = dynamic_cast<const SpriteRenderer*>(_piece.renderer.get());
  if (!n || !own || !own->sprite || n->childCount() == 0) return nullptr;
  const SceneNode* s = n->child(0);
  const auto* r = s->getComponent<SpriteRenderer>();
  return (_hiddenToo || s->activeSelf()) && r && r->sprite && r->sprite->texture == own->sprite->texture ? r : nullptr;
}

void PuzzleController::stopDrawingAsOne(bool remove) {
  Mosaics& m = mosaics;
  for (std::size_t i = 0; i < m.switchedOff.size() && i < pieces.size(); ++i)
    if (m.switchedOff[i])
      if (Renderer* r = pieces[i].renderer.get()) r->setEnabled(true);
  for (std::size_t i = 0; i < m.shadowSwitchedOff.size() && i < pieces.size(); ++i)
    if (m.shadowSwitchedOff[i])
      if (auto* r = const_cast<SpriteRenderer*>(shadowOf(pieces[i], true))) r->setEnabled(true);
  m.switchedOff.clear();
  m.shadowSwitchedOff.clear();
  if (remove) {
    m.placed.Clear();
    for (Mosaics::OfGroup& g : m.groups) g.mosaic.Clear();
    m.groups.clear();
  } else {
    m.placed.Hide();
    for (Mosaics::OfGroup& g : m.groups) g.mosaic.Hide();
  }
}

void PuzzleController::onNotLive() { stopDrawingAsOne(false); }

void PuzzleController::onDestroy() { stopDrawingAsOne(true); }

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

bool PuzzleController::IsPieceInPlace(const PuzzlePiece& _piece, float _allowedDistance, float _allowedRotation) const {
  SceneNode* n = _piece.transform.get();
  if (!n) return false;
  const Vec3 home = node().transformPoint(_piece.startPosition);
  if (!(distance(n->position(), home) < _allowedDistance)) return false;
  if (!randomizeRotation) return true;
  return std::fabs(n->localRotation().z - _piece.startRotation.z) * kRad2Deg < _allowedRotation;
}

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

// Keeps `movedIndex` for as long as it lives, so that a run of moves over many pieces finds each piece's
// membership at once instead of searching the list for it (which made restoring 10,000 pieces
// quadratic). Only the controller's own moves change the list meanwhile, and each keeps the index.
class PuzzleController::MovedIndexScope {
 public:
  explicit MovedIndexScope(PuzzleController& puzzle) : puzzle_(puzzle), outer_(!puzzle.movedIndexed) {
    if (!outer_) return;
    puzzle.movedIndex.assign(puzzle.pieces.size(), 0);
    for (const std::int32_t id : puzzle.movedPieces)
      if (id >= 0 && static_cast<std::size_t>(id) < puzzle.pieces.size()) puzzle.movedIndex[id] = 1;
    puzzle.movedIndexed = true;
  }
  ~MovedIndexScope() {
    if (!outer_) return;
    puzzle_.movedIndexed = false;
    puzzle_.movedIndex.clear();
  }
  MovedIndexScope(const MovedIndexScope&) = delete;
  MovedIndexScope& operator=(const MovedIndexScope&) = delete;

 private:
  PuzzleController& puzzle_;
  bool outer_;
};

bool PuzzleController::isMoved(std::int32_t id) const {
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
  if (movedIndexed && id >= 0 && static_cast<std::size_t>(id) < movedIndex.size()) movedIndex[id] = 0;
}

void PuzzleController::turnAroundBoxCenter(PuzzlePiece& piece, float degrees) {
  if (SceneNode* n = piece.transform.get()) n->rotateAround(piece.worldBounds().center, {0, 0, 1}, degrees);
}

void PuzzleController::detachFromGroup(PuzzlePiece& piece) {
  SceneNode* n = piece.transform.get();
  if (!n) return;
  SceneNode* parent = n->parent();
  if (!parent || parent == &node()) return;
  auto* group = parent->getComponent<PuzzlePieceGroup>();
  if (!group) return;
  group->RemovePiece(piece, &node());
  // A group of one is no group: its last piece becomes loose again (and can be hinted or shuffled).
  if (group->puzzlePieces.size() == 1) {
    group->RemovePiece(*group->puzzlePieces.front(), &node());
    if (enablePiecesGroups) CreateUngroupedPiecesList();
  }
}

// ---------------------------------------------------------------------------------------------------
// Interaction

PuzzleState PuzzleController::ProcessPuzzle(Vec3 _pointerPosition, bool _dragInput, float _rotationDirection) {
  if (IsAssembled()) {
    // The last pieces can be sent home while one is held (a hint); nothing stays held after the win.
    currentPiece = -1;
    currentObject = nullptr;
    return PuzzleState::PuzzleAssembled;
  }
  state = PuzzleState::None;
  const float dt = engine().time().frameTime();

  if (_dragInput && currentPiece < 0) {
    currentPiece = GetPointedPieceId(_pointerPosition, true);
    if (currentPiece >= 0) {
      PuzzlePiece& grabbed = pieces[currentPiece];
      const Vec2 o = grabbed.GetPieceCenterOffset();
      pieceCenterOffset = {o.x, o.y, 0};
      SceneNode* obj = grabbed.transform.get();
      if (enablePiecesGroups) {
        obj = PuzzlePieceGroup::GetGroupObjectIfPossible(obj);
        currentGroup = obj->getComponent<PuzzlePieceGroup>();
      }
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
    }
  }

  SceneNode* held = currentObject.get();
  if (!held || currentPiece < 0) {
    // A held group can vanish under the player (all its pieces sent home); that ends the hold.
    currentPiece = -1;
    currentObject = nullptr;
    return PuzzleState::None;
  }
  PuzzlePiece& grabbed = pieces[currentPiece];

  const float raisedY = _pointerPosition.y + (heldAtGrabPoint ? 0 : maxPieceSize.y * mobileDragOffsetY);
  if (!changeOnlyRotation) {
    const Vec3 w = held->position();
    held->setPosition({_pointerPosition.x - pieceCenterOffset.x, raisedY - pieceCenterOffset.y, w.z});
  }

  if (_rotationDirection != 0 && randomizeRotation) {
    const Vec2 o = grabbed.GetPieceCenterOffset();
    pieceCenterOffset = {o.x, o.y, 0};
    held->rotateAround(grabbed.worldBounds().center, {0, 0, 1}, rotationSpeed * _rotationDirection * dt);
    if (heldAtGrabPoint) {
      // The turn moved the object about the piece's centre; the pointer keeps its point on the turned piece.
      const Vec3 w = held->position();
      pieceCenterOffset = {_pointerPosition.x - w.x, _pointerPosition.y - w.y, 0};
    }
    state = PuzzleState::RotatePiece;
  }

  if (dragTiltSpeed > 0) {
    const Quat q = held->localRotation();
    const float tx = lerp(q.x, (oldPointerPosition.y - raisedY) * dragTiltSpeed, dt);
    const float ty = lerp(q.y, (oldPointerPosition.x - _pointerPosition.x) * dragTiltSpeed, dt);
    held->setLocalRotation({tx, ty, q.z, q.w});
    oldPointerPosition = {_pointerPosition.x, raisedY};
  }

  if (_dragInput) return state;

  // Drop.
  {
    const Quat q = held->localRotation();
    held->setLocalRotation({0, 0, q.z, q.w});
  }
  if (!changeOnlyRotation) {
    Vec3 w = held->position();
    w.z += dragOffsetZ;
    held->setPosition(w);
  }

  PuzzlePieceGroup* group = enablePiecesGroups ? currentGroup.get() : nullptr;
  std::optional<PileScan> pile;
  // A held piece already sent home (the hint while dragging) joins nothing: it is gliding home.
  if (enablePiecesGroups && (group || isMoved(currentPiece))) {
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
      const Box3 ob = other.worldBounds();
      for (const Box3& mb : memberBoxes)
        if (overlapOnTable(mb, ob)) overlappedPieces.push_back(&other);
    }
    bool joined = false;
    for (PuzzlePiece* e : overlappedPieces)
      joined = PuzzlePieceGroup::MergeGroupsOrPieces(grabbed, *e, *this) || joined;
    overlappedPieces.clear();
    if (joined) {
      UpdateUngroupedPiecesList();
      state = PuzzleState::DropPiece;
      pile.reset();
    }

    if (group) {
      PuzzlePiece* first = group->puzzlePieces.empty() ? &grabbed : group->puzzlePieces.front();
      if (invertedRules || IsPieceInPlace(*first, allowedDistance, allowedRotation)) {
        const std::vector<PuzzlePiece*> members = group->puzzlePieces;
        group->puzzlePieces.clear();
        for (PuzzlePiece* p : members) {
          if (SceneNode* n = p->transform.get()) n->setParent(&node(), true);
          const std::int32_t id = GetPieceId(*p);
          if (invertedRules)
            removeFromLists(id);
          else
            ReturnPiece(id, movementTime);
        }
        group->node().destroy();
        state = PuzzleState::ReturnPiece;
      } else {
        state = PuzzleState::DropPiece;
      }
    }
  }

  if (!group) {
    if (invertedRules || IsPieceInPlace(currentPiece, allowedDistance, allowedRotation)) {
      if (invertedRules)
        removeFromLists(currentPiece);
      else
        ReturnPiece(currentPiece, movementTime);
      state = PuzzleState::ReturnPiece;
    } else {
      state = PuzzleState::DropPiece;
    }
  }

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

void PuzzleController::bringToFront(PuzzlePiece& dropped) {
  SceneNode* obj = PuzzlePieceGroup::GetGroupObjectIfPossible(dropped.transform.get());
  if (!obj) return;
  PileScan pile(node(), *obj, pieces.size(), movedPieces.size());
  for (const std::int32_t id : movedPieces)
    if (SceneNode* n = pieces[id].transform.get()) pile.add(id, *n);
  pile.layOnTop(dragOffsetZ);
}

// ---------------------------------------------------------------------------------------------------
// Scattering and returning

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
    const Quat q = held->localRotation();
    held->setLocalRotation({0, 0, q.z, q.w});
    if (!changeOnlyRotation) {
      Vec3 w = held->position();
      w.z += dragOffsetZ;
      held->setPosition(w);
    }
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
  random.seed(engine().clock().millisecond());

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
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (!selected[i]) continue;
      const Vec3 s = pieces[i].size;
      const int side = sides[random.range(0, static_cast<std::int32_t>(sides.size()))];
      const float z =
          fullyIn3D ? random.range(c.z + d.z / 2 + o.z, c.z - d.z / 2 + o.z) : -0.001f * static_cast<float>(i + 1);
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

// ---------------------------------------------------------------------------------------------------
// Groups

void PuzzleController::UpdateUngroupedPiecesList() {
  SceneNode* root = &node();
  std::erase_if(ungroupedPieces, [&](std::int32_t id) {
    if (id < 0 || static_cast<std::size_t>(id) >= pieces.size()) return true;
    SceneNode* n = pieces[id].transform.get();
    return !n || n->parent() != root;
  });
}

void PuzzleController::CreateUngroupedPiecesList() {
  SceneNode* root = &node();
  ungroupedPieces.clear();
  for (const std::int32_t id : movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= pieces.size()) continue;
    SceneNode* n = pieces[id].transform.get();
    if (n && n->parent() == root) ungroupedPieces.push_back(id);
  }
}

void PuzzleController::TryToClampAllGroups() {
  if (!enablePiecesGroups || !prepared) return;
  // Only ids of this puzzle's pieces take part: the lists are public fields.
  std::erase_if(movedPieces, [&](std::int32_t id) { return id < 0 || static_cast<std::size_t>(id) >= pieces.size(); });
  overlappedPieces.clear();
  SceneNode* root = &node();
  // Boxes and parents only change when a join moves pieces, so they are read again only then.
  std::vector<Box3> boxes(pieces.size());
  std::vector<SceneNode*> parents(pieces.size(), nullptr);
  auto measure = [&] {
    for (const std::int32_t id : movedPieces) {
      SceneNode* n = pieces[id].transform.get();
      parents[id] = n ? n->parent() : nullptr;
      boxes[id] = pieces[id].worldBounds();
    }
  };
  measure();
  for (std::size_t k = 0; k < movedPieces.size(); ++k) {
    const std::int32_t curId = movedPieces[k];
    PuzzlePiece& cur = pieces[curId];
    currentObjectTransform = cur.transform;
    if (!cur.transform) continue;
    SceneNode* curParent = parents[curId];
    const bool grouped = curParent != root;
    const Box3 curBox = boxes[curId];
    for (const std::int32_t j : movedPieces) {
      if (j == curId || !parents[j] || (grouped && parents[j] == curParent)) continue;
      // Two loose pieces that are not neighbours in the picture cannot join: no need to try.
      if (!grouped && parents[j] == root && !PuzzlePieceGroup::AreNeighbours(cur, pieces[j], allowedDistance)) continue;
      if (overlapOnTable(curBox, boxes[j])) overlappedPieces.push_back(&pieces[j]);
    }
    bool moved = false;
    for (PuzzlePiece* e : overlappedPieces) moved = PuzzlePieceGroup::MergeGroupsOrPieces(cur, *e, *this) || moved;
    overlappedPieces.clear();
    if (moved) measure();
  }
  CreateUngroupedPiecesList();
}

// ---------------------------------------------------------------------------------------------------
// Saved progress

std::string PuzzleController::FormatFloat(float value) { return FloatText::format(value); }

bool PuzzleController::ParseFloat(std::string_view text, float& value) { return FloatText::parse(text, value); }

bool PuzzleController::ParseInt(std::string_view text, std::int32_t& value) {
  std::int32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return false;
  value = v;
  return true;
}

void PuzzleController::SaveProgress(const std::string& _saveKey) {
  // An unprepared puzzle knows nothing of its pieces; saving it would erase the stored progress.
  if (!prepared) return;
  PrefsStore& prefs = engine().prefs();
  std::vector<char> moved(pieces.size(), 0);
  for (const std::int32_t id : movedPieces)
    if (id >= 0 && static_cast<std::size_t>(id) < pieces.size()) moved[id] = 1;
  std::string record;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (moved[i]) continue;
    record += std::to_string(i);
    record += '|';
  }
  prefs.setString(_saveKey, record);
  if (!enablePositionSaving) return;

  record.clear();
  for (const std::int32_t id : movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= pieces.size()) continue;
    SceneNode* n = pieces[id].transform.get();
    if (!n) continue;
    const Vec3 p = n->position();
    const float angle = n->rotation().eulerAngles().z;
    // A place that is not a number would load back as "placed"; such a piece keeps no saved place.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(angle)) continue;
    record += std::to_string(id);
    for (const float f : {p.x, p.y, p.z, angle}) {
      record += '/';
      record += FormatFloat(f);
    }
    record += '|';
  }
  prefs.setString(_saveKey + "_Positions", record);
}

namespace {

// Saved places far beyond any table are damage: the group clamp's arithmetic on them ends in numbers
// that are not numbers, which then save as placed pieces.
constexpr float kMaxSavedCoordinate = 1e6f;
constexpr float kMaxSavedAngle = 3600;

bool isSanePlace(Vec3 p, float angle) {
  for (const float c : {p.x, p.y, p.z})
    if (!(std::fabs(c) <= kMaxSavedCoordinate)) return false;
  return std::fabs(angle) <= kMaxSavedAngle;
}

}  // namespace

void PuzzleController::LoadProgress(const std::string& _saveKey) {
  PrefsStore& prefs = engine().prefs();
  Log& log = engine().log();
  if (!prefs.hasKey(_saveKey)) {
    log.message("No saved data found for: " + _saveKey);
    return;
  }
  const MovedIndexScope index(*this);
  const std::string placed = prefs.getString(_saveKey);
  const std::vector<std::string_view> placedItems = split(placed, '|');
  for (std::size_t k = 0; k + 1 < placedItems.size(); ++k) {
    std::int32_t id = 0;
    // A damaged item is skipped; a negative one would ask ReturnPiece for a random piece.
    if (!ParseInt(placedItems[k], id) || id < 0) {
      log.warning("Skipped a damaged item of the saved progress " + _saveKey + ": \"" + std::string(placedItems[k]) +
                  "\"");
      continue;
    }
    ReturnPiece(id, 0);
  }

  const std::string positionsKey = _saveKey + "_Positions";
  if (!enablePositionSaving || !prefs.hasKey(positionsKey)) return;
  const std::string positions = prefs.getString(positionsKey);
  const std::vector<std::string_view> items = split(positions, '|');
  for (std::size_t k = 0; k + 1 < items.size(); ++k) {
    const std::vector<std::string_view> f = split(items[k], '/');
    std::int32_t id = 0;
    Vec3 p;
    float angle = 0;
    if (f.size() != 5 || !ParseInt(f[0], id) || !ParseFloat(f[1], p.x) || !ParseFloat(f[2], p.y) ||
        !ParseFloat(f[3], p.z) || !ParseFloat(f[4], angle) || !isSanePlace(p, angle)) {
      log.warning("Skipped a damaged item of the saved progress " + positionsKey + ": \"" + std::string(items[k]) +
                  "\"");
      continue;
    }
    const bool valid = id >= 0 && static_cast<std::size_t>(id) < pieces.size();
    if (valid) currentPiece = id;
    MovePiece(id, p, false, 0);
    if (valid && randomizeRotation)
      if (SceneNode* n = pieces[id].transform.get()) {
        const Vec3 e = n->rotation().eulerAngles();
        n->rotateLocal({e.x, e.y, angle});
      }
  }
  currentPiece = -1;
  currentObject = nullptr;
  invokeLater("TryToClampAllGroups", 0.01f, [this] { TryToClampAllGroups(); });
}

void PuzzleController::ResetProgress(const std::string& _saveKey) {
  stopAllTasks();
  PrefsStore& prefs = engine().prefs();
  prefs.setString(_saveKey, "");
  prefs.deleteKey(_saveKey + "_Positions");
  currentPiece = -1;
  currentObject = nullptr;
  state = PuzzleState::None;
  ungroupedPieces.clear();
  movedPieces.clear();
  overlappedPieces.clear();
  SceneNode& root = node();
  for (PuzzlePiece& p : pieces) {
    SceneNode* n = p.transform.get();
    if (!n) continue;
    if (n->parent() != &root) {
      // The emptied group objects stay; their lists must not claim pieces that are loose again.
      if (auto* group = n->parent() ? n->parent()->getComponent<PuzzlePieceGroup>() : nullptr)
        group->puzzlePieces.clear();
      n->setParent(&root, true);
    }
    n->setLocalPosition(p.startPosition);
    n->setLocalRotation(p.startRotation);
  }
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
  root.setPosition({c.x - 0.5f * s.x, 0.5f * s.y + c.y, root.position().z});
  Prepare();
  if (camera->orthographic && changeCameraSize) {
    const float width = puzzleBounds.size().x;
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
  if (decomposeToLeft) draw.solidBox({mn.x - o.x - 0.5f * d.x, c.y, z}, d, color);
  if (decomposeToTop) draw.solidBox({c.x, mx.y + 0.5f * d.y + o.y, z}, d, color);
  if (decomposeToRight) draw.solidBox({mx.x + o.x + 0.5f * d.x, c.y, z}, d, color);
  if (decomposeToBottom) draw.solidBox({c.x, mn.y - 0.5f * d.y - o.y, z}, d, color);
  draw.line({mn.x, mx.y, c.z}, {mx.x, mn.y, c.z}, color);
}

}  // namespace tess
