/*
 * Lets many pieces be drawn as a few larger pictures: one for the pieces resting at home, one for
 * each intact group. Each pass after the updates rebuilds the per-piece flags, hands the chosen
 * pieces to the mosaics, and only then pauses the renderers and shadows those pictures replace.
 * The bevel step follows, since it takes the group pictures as input. What was paused is
 * remembered across passes, so that a piece leaving a picture, or the controller going out of use,
 * gets its own renderer back.
 */
#include "puzzle/PuzzleController.h"

#include "core/MathUtil.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tess {

void PuzzleController::onAfterUpdates() {
  drawAsOne();
  bevelLoose();
}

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
    // The comparisons are exact, so a piece still gliding stays out until it has its precise home
    // position and rotation. Whether the renderer is enabled is deliberately not tested: a piece
    // already in the picture is paused and would otherwise drop out again on the next pass.
    m.shown[i] = n && r && n->activeInHierarchy() && n->parent() == &root && n->localPosition() == p.startPosition &&
                 n->localRotation() == p.startRotation && r->sharedMaterial() == pieceMaterial_assembled;
  }
  m.placed.spanEveryPiece = true;
  m.placed.Show(m.grid, pieces, m.shown, pieceMaterial_assembled, root, {}, "Placed Pieces");
  // Copied rather than referenced because `shown` is reused as scratch space for each group below.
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
      // Members were gathered in ascending index order, so the anchor is the group's lowest index;
      // the other members are measured against it.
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
        // The home offset is carried through the anchor's current transform, so a moved or turned
        // group still matches. With homes at (1, 0) and (2, 0), the offset is (1, 0); an unscaled
        // anchor at (5, 5) turned 90° counterclockwise expects the member at (5, 6). Depth is not
        // compared.
        const Vec3 want = a->transformPoint(p.startPosition - anchor.startPosition), at = n ? n->position() : Vec3{};
        together = n && r && n->activeInHierarchy() && r->sharedMaterial() == ar->sharedMaterial() &&
                   std::fabs(at.x - want.x) < 1e-3f && std::fabs(at.y - want.y) < 1e-3f &&
                   angleBetween(n->rotation(), a->rotation()) < 0.01f;
        m.shown[id] = 1;
      }
      if (!together) {
        // The entry stays, being marked as seen, so the same mosaic can be shown again once the
        // members line up.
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
        // After one mismatch this yields null for every later member, so the result stays false.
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
    // With `enablePiecesGroups` off no entry is marked, so all group pictures are removed here.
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
      // Only a renderer that was on is flagged, so one switched off elsewhere is not turned on
      // later.
      if (r->enabled()) {
        r->setEnabled(false);
        switchedOff = 1;
      }
    } else if (switchedOff) {
      r->setEnabled(true);
      switchedOff = 0;
    }
  };
  // `resize` keeps the existing flags, whereas `assign` would forget which renderers are paused
  // and leave them off.
  m.switchedOff.resize(count, 0);
  m.shadowSwitchedOff.resize(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    pause(pieces[i].renderer.get(), m.drawnAsOne[i], m.switchedOff[i]);
    // Hidden shadows are included so that one whose object was deactivated while paused still gets
    // its renderer back.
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
  // Sharing the piece's texture is what marks the first child as a shadow; another sprite there is
  // ignored.
  return (_hiddenToo || s->activeSelf()) && r && r->sprite && r->sprite->texture == own->sprite->texture ? r : nullptr;
}

// Flags are cleared once the renderers are restored, so a second call restores nothing and the
// next pass starts afresh.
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

// Hiding keeps the mosaics for reuse if updates resume; destruction removes them.
void PuzzleController::onNotLive() { stopDrawingAsOne(false); }

void PuzzleController::onDestroy() { stopDrawingAsOne(true); }

}  // namespace tess
