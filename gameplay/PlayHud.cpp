/*
 * Connects the play screen's buttons, labels and preview to the scene's `GameController`, and can
 * hide loose inner pieces so that only edge pieces lie on the table. Button operations are
 * forwarded to the controller or change the HUD's own state, while `onFrame` polls the controller
 * and rewrites labels, button state and panel visibility. The edge filter keeps the ids it has
 * hidden for one puzzle, so it can show exactly those again when it is switched off, the puzzle
 * changes or the game ends.
 */
#include "gameplay/PlayHud.h"

#include "gameplay/GameController.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIText.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tess {

TESS_COMPONENT(PlayHud) {
  t.field("game", &PlayHud::game);
  t.field("hintButton", &PlayHud::hintButton);
  t.field("hintLabel", &PlayHud::hintLabel);
  t.field("piecesLeftLabel", &PlayHud::piecesLeftLabel);
  t.field("previewPanel", &PlayHud::previewPanel);
  t.field("previewImage", &PlayHud::previewImage);
  t.field("edgeFilterLabel", &PlayHud::edgeFilterLabel);
  t.field("whilePlaying", &PlayHud::whilePlaying);
  t.operation("UseHint", &PlayHud::UseHint);
  t.operation("FitToScreen", &PlayHud::FitToScreen);
  t.operation("ShowPreview", &PlayHud::ShowPreview);
  t.operation("TogglePreview", &PlayHud::TogglePreview);
  t.operation("SetEdgeFilter", &PlayHud::SetEdgeFilter);
  t.operation("ToggleEdgeFilter", &PlayHud::ToggleEdgeFilter);
}

// Looked up on first use and kept in `game`; a search that finds nothing is repeated at the next
// call. The result can be null, so callers check it.
GameController* PlayHud::controller() {
  if (!game) game = scene().findComponent<GameController>();
  return game.get();
}

// Works from home positions, not from where the pieces lie now, so the result does not change
// during play. Indices come back in ascending order.
std::vector<std::int32_t> PlayHud::EdgePieces(const PuzzleController& _puzzle) {
  // Each piece's box at home, in the puzzle's own space; the frame is what they cover together. A border
  // piece reaches the frame with its flat side; an inner piece's knobs stay well inside.
  struct Home {
    float minX, maxX, minY, maxY;
  };
  std::vector<Home> homes;
  homes.reserve(_puzzle.pieces.size());
  constexpr float kBig = std::numeric_limits<float>::max();
  // Starts inside out, so the first box replaces all four sides.
  Home frame{kBig, -kBig, kBig, -kBig};
  float smallest = kBig;
  for (const PuzzlePiece& p : _puzzle.pieces) {
    Vec2 centre{p.startPosition.x, p.startPosition.y};
    if (const auto* sr = dynamic_cast<const SpriteRenderer*>(p.renderer.get()); sr && sr->sprite) {
      // The sprite's middle relative to the piece's own position (its pivot).
      const Vec3 lo = sr->sprite->localMin(), hi = sr->sprite->localMax();
      const Vec3 s = p.transform ? p.transform->localScale() : Vec3{1, 1, 1};
      // With a sprite spanning 0 to 2 on both axes and a scale of 0.5, the centre moves by 0.5
      // each way. Without a sprite the start position counts as the centre.
      centre += Vec2{0.5f * (lo.x + hi.x) * s.x, 0.5f * (lo.y + hi.y) * s.y};
    }
    const Home h{centre.x - 0.5f * p.size.x, centre.x + 0.5f * p.size.x, centre.y - 0.5f * p.size.y,
                 centre.y + 0.5f * p.size.y};
    homes.push_back(h);
    frame = {std::min(frame.minX, h.minX), std::max(frame.maxX, h.maxX), std::min(frame.minY, h.minY),
             std::max(frame.maxY, h.maxY)};
    smallest = std::min({smallest, p.size.x, p.size.y});
  }
  std::vector<std::int32_t> result;
  if (homes.empty()) return result;
  // The tolerance scales with the smallest piece side: for pieces 1.0 by 1.2 it is 0.1, so a box
  // starting 0.05 from the frame counts as edge and one starting 0.8 away does not.
  const float near = 0.1f * smallest;
  for (std::size_t i = 0; i < homes.size(); ++i) {
    const Home& h = homes[i];
    if (h.minX - frame.minX <= near || frame.maxX - h.maxX <= near || h.minY - frame.minY <= near ||
        frame.maxY - h.maxY <= near)
      result.push_back(static_cast<std::int32_t>(i));
  }
  return result;
}

std::string PlayHud::PiecesLeftText(std::size_t _left) {
  if (_left == 0) return "";
  return std::to_string(_left) + (_left == 1 ? " piece left" : " pieces left");
}

void PlayHud::UseHint() {
  if (GameController* g = controller()) g->UseHint();
}

void PlayHud::FitToScreen() {
  if (GameController* g = controller()) g->FitToScreen();
}

// The picture is fetched at each opening, so a background installed since the last one is picked
// up. Without a controller or a sprite background the image is cleared.
void PlayHud::ShowPreview(bool _show) {
  previewShown = _show;
  if (_show && previewImage) {
    GameController* g = controller();
    auto* picture = g ? dynamic_cast<SpriteRenderer*>(g->background.get()) : nullptr;
    previewImage->sprite = picture ? picture->sprite : nullptr;
    previewImage->preserveAspect = true;
  }
  if (previewPanel) previewPanel->setActive(_show);
}

void PlayHud::TogglePreview() { ShowPreview(!previewShown); }

void PlayHud::SetEdgeFilter(bool _edgesOnly) {
  edgesOnly = _edgesOnly;
  if (edgesOnly)
    applyFilter();
  else
    showAll();
  // The label names what the next press gives, not the current state.
  if (edgeFilterLabel) edgeFilterLabel->text = edgesOnly ? "All pieces" : "Edges";
}

void PlayHud::ToggleEdgeFilter() { SetEdgeFilter(!edgesOnly); }

// Works on `filteredPuzzle`, the puzzle the ids in `hidden` belong to, which may no longer be the
// controller's. The list is emptied even when the pieces stay hidden.
void PlayHud::showAll() {
  PuzzleController* p = filteredPuzzle.get();
  GameController* g = controller();
  // Pieces the win has hidden to show the finished picture stay hidden.
  const bool keepHidden = g && g->IsGameFinished() && g->background && !g->invertRules;
  if (p && !keepHidden)
    for (const std::int32_t id : hidden)
      if (id >= 0 && static_cast<std::size_t>(id) < p->pieces.size())
        if (SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get()) n->setActive(true);
  hidden.clear();
}

// Recomputes the hidden set from the current table and applies the difference, so it can run every
// frame.
void PlayHud::applyFilter() {
  GameController* g = controller();
  PuzzleController* p = g ? g->puzzle.get() : nullptr;
  if (p != filteredPuzzle.get()) {
    // Must come before `filteredPuzzle` is replaced, as the hidden ids index the old puzzle's
    // pieces. The edge flags go too, since a new puzzle with the same piece count would otherwise
    // keep them.
    showAll();
    filteredPuzzle = p;
    edge.clear();
  }
  if (!p || !p->IsPrepared()) return;
  if (edge.size() != p->pieces.size()) {
    edge.assign(p->pieces.size(), 0);
    for (const std::int32_t id : EdgePieces(*p)) edge[static_cast<std::size_t>(id)] = 1;
  }
  if (g->IsGameFinished()) {
    showAll();
    return;
  }
  // Hidden: the loose inner pieces. Placed pieces, groups (the player has built them) and the held piece
  // always show; a piece a hint sent home shows again.
  std::vector<std::int32_t> now;
  const SceneNode* root = &p->node();
  for (const std::int32_t id : p->movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= p->pieces.size() || edge[static_cast<std::size_t>(id)]) continue;
    SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get();
    if (!n || n->parent() != root || id == p->GetCurrentPieceId()) continue;
    now.push_back(id);
  }
  // Sorted for the binary search below. With 2, 5, 7 hidden before and 5, 7, 9 now, piece 2 is
  // shown again and 5, 7, 9 are set inactive.
  std::sort(now.begin(), now.end());
  for (const std::int32_t id : hidden)
    if (!std::binary_search(now.begin(), now.end(), id))
      if (SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get()) n->setActive(true);
  for (const std::int32_t id : now)
    if (SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get()) n->setActive(false);
  hidden = std::move(now);
}

void PlayHud::onStart() {
  if (previewPanel) previewPanel->setActive(false);
  if (edgeFilterLabel) edgeFilterLabel->text = "Edges";
}

void PlayHud::onFrame() {
  GameController* g = controller();
  PuzzleController* p = g ? g->puzzle.get() : nullptr;
  // Also guards the later uses of `p`: when this is true, `p` is not null.
  const bool playing = g && p && g->isLive() && !g->IsGameFinished();
  const std::int32_t hints = g ? g->GetRemainingHints() : 0;
  if (hintButton) hintButton->interactable = playing && hints > 0 && !p->movedPieces.empty();
  if (hintLabel) hintLabel->text = hints > 0 ? "Hint (" + std::to_string(hints) + ")" : "No hints";
  if (piecesLeftLabel) piecesLeftLabel->text = playing ? PiecesLeftText(p->movedPieces.size()) : "";
  // Not the opposite of `playing`: while the controller is not live but the puzzle is unsolved,
  // the `whilePlaying` nodes stay shown.
  const bool finished = g && p && g->IsGameFinished();
  for (const Ref<SceneNode>& n : whilePlaying)
    if (n) n->setActive(!finished);
  // Repeated each frame because picking up, dropping, joining or placing a piece changes which
  // ones should be hidden.
  if (edgesOnly) applyFilter();
}

}  // namespace tess
