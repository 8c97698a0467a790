/*
 * Turns pointer presses on the table into a small state machine stepped once a frame: a press on
 * empty table leads to Waiting or, with Shift, straight to Drawing; letting go runs select(), and
 * a later press inside the band leads to Moving. Drawing and Moving take the table's input from
 * the game through hold(true), and their release or ClearSelection() gives it back. The band lives
 * in world units in bandWorld, which showBand() turns into UI offsets. The const helpers read
 * `game` directly, so controller() has to run first to fill it.
 */
#include "gameplay/TableSelection.h"

#include "gameplay/CameraController.h"
#include "gameplay/GameController.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/UIRect.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tess {

TESS_COMPONENT(TableSelection) {
  t.field("game", &TableSelection::game);
  t.field("band", &TableSelection::band);
  t.field("longPressSeconds", &TableSelection::longPressSeconds);
  t.field("stillPoints", &TableSelection::stillPoints);
  t.operation("ClearSelection", &TableSelection::ClearSelection);
}

namespace {

Vec2 pointerOnScreen(const Input& input) {
  return input.touchCount() > 0 ? input.touch(0).position : input.mousePosition();
}

RectF spanning(Vec2 a, Vec2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
}

}  // namespace

GameController* TableSelection::controller() {
  if (!game) game = scene().findComponent<GameController>();
  return game.get();
}

const Camera* TableSelection::camera() const {
  if (const GameController* g = game.get(); g && g->gameCamera) return g->gameCamera.get();
  return scene().mainCamera();
}

Vec2 TableSelection::pointerWorld() const {
  const Camera* c = camera();
  const Vec2 s = pointerOnScreen(engine().input());
  return c ? c->screenToWorldPoint({s.x, s.y, 0}).xy() : Vec2{};
}

bool TableSelection::emptyTableUnder(Vec2 world) const {
  const GameController* g = game.get();
  const PuzzleController* p = g ? g->puzzle.get() : nullptr;
  return p && p->GetPointedPieceId({world.x, world.y, 0}, true) < 0;
}

void TableSelection::onStart() {
  if (band) band->setActive(false);
}

void TableSelection::hold(bool held) {
  GameController* g = controller();
  if (!g) return;
  g->HoldTableInput(held);
  // The camera's step comes after this frame's steps: it must not pan under the band in this one either.
  if (held)
    if (CameraController* c = g->GetCameraScript()) c->setEnabled(false);
}

// The hold is given back before mode becomes Idle, because the test reads mode; the other way
// round the table's input would stay held after a clear in mid-drag.
void TableSelection::ClearSelection() {
  selected.clear();
  selectedObjects.clear();
  bandWorld = {};
  if (mode != Mode::Idle) hold(false);
  mode = Mode::Idle;
  showBand();
}

void TableSelection::onFrame() {
  GameController* g = controller();
  PuzzleController* p = g ? g->puzzle.get() : nullptr;
  Engine& e = engine();
  const Input& input = e.input();
  if (!p || !p->IsPrepared() || !g->isLive() || g->IsGameFinished() || e.time().timeScale() <= 0) {
    // A win or a pause in mid-gesture lands here, so the input hold cannot outlive the drag. With
    // nothing in progress or selected the clear is skipped.
    if (mode != Mode::Idle || !selected.empty()) ClearSelection();
    return;
  }
  const float scale = e.screen().uiScale > 0 ? e.screen().uiScale : 1;

  if (input.mousePressed() && !input.isPointerOverUI() && p->GetCurrentPieceId() < 0) {
    const Vec2 w = pointerWorld();
    const bool inBand = bandWorld.width > 0 && bandWorld.contains(w) && !selected.empty();
    if (inBand) {
      mode = Mode::Moving;
      // Starting from the press itself makes the first delta zero: the Moving case below already
      // runs in this same frame.
      lastWorld = w;
      hold(true);
    } else {
      if (!selected.empty() || bandWorld.width > 0) ClearSelection();
      // A long press on the puzzle's frame is a player holding the picture being built still to look at
      // it: only Shift draws a band there.
      const Vec3 lo = p->puzzleBounds.min(), hi = p->puzzleBounds.max();
      const bool onFrame = w.x >= lo.x && w.x <= hi.x && w.y >= lo.y && w.y <= hi.y;
      if (emptyTableUnder(w) && (input.shiftHeld() || !onFrame)) {
        // The press is kept twice: in world units as the band's fixed corner, and in screen units
        // to judge whether the pointer keeps still.
        anchor = w;
        pressScreen = pointerOnScreen(input);
        pressTime = e.time().realTime();
        pressFrames = 0;
        mode = input.shiftHeld() ? Mode::Drawing : Mode::Waiting;
        if (mode == Mode::Drawing) hold(true);
      }
    }
  }

  switch (mode) {
    case Mode::Idle:
      break;
    case Mode::Waiting:
      // A long press that keeps still turns into a band; one that wanders is a pan. On slow frames a slow
      // pan must not turn into a band: the press also takes some frames.
      ++pressFrames;
      // With the defaults at 10 frames a second, 0.5 s has passed after 5 frames, yet the band
      // starts on the 15th, about 1.4 s in. The pointer may wander by stillPoints times the UI
      // scale: 6 points at scale 2 allow 12.
      if (!input.mouseHeld() || (pointerOnScreen(input) - pressScreen).magnitude() > stillPoints * scale) {
        mode = Mode::Idle;
      } else if (e.time().realTime() - pressTime >= longPressSeconds && pressFrames >= kLongPressFrames) {
        mode = Mode::Drawing;
        hold(true);
      }
      break;
    case Mode::Drawing:
      bandWorld = spanning(anchor, pointerWorld());
      if (!input.mouseHeld()) {
        hold(false);
        mode = Mode::Idle;
        select();
      }
      break;
    case Mode::Moving: {
      const Vec2 w = pointerWorld();
      moveBy(w - lastWorld);
      lastWorld = w;
      if (!input.mouseHeld()) {
        hold(false);
        mode = Mode::Idle;
        g->TableChanged();
      }
      break;
    }
  }
  // Pieces that left the table another way (into a tray, home by a hint, a group's join) leave the band.
  if (!selected.empty() && mode != Mode::Moving)
    std::erase_if(selectedObjects, [&](const Ref<SceneNode>& n) { return !n || n->parent() != &p->node(); });
  showBand();
}

// Works in two passes: the first gathers the loose pieces under their top object and notes whether
// each fits, the second keeps the objects whose pieces all fit. In a group of three with one piece
// sticking out, none is selected. `order` holds the objects as first met, since the map has no
// order of its own.
void TableSelection::select() {
  selected.clear();
  selectedObjects.clear();
  const GameController* g = game.get();
  PuzzleController* p = g ? g->puzzle.get() : nullptr;
  if (!p || bandWorld.width <= 0 || bandWorld.height <= 0) {
    bandWorld = {};
    return;
  }
  // A group is selected when every one of its pieces lies inside the band.
  struct Candidate {
    bool inside = true;
    std::vector<std::int32_t> ids;
  };
  std::unordered_map<SceneNode*, Candidate> byObject;
  std::vector<SceneNode*> order;
  SceneNode& root = p->node();
  for (const std::int32_t id : p->movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= p->pieces.size()) continue;
    const PuzzlePiece& piece = p->pieces[static_cast<std::size_t>(id)];
    SceneNode* n = piece.transform.get();
    // A hidden piece is passed over: alone it is not selected, and in a group it does not count
    // against the others.
    if (!n || !n->activeInHierarchy()) continue;
    SceneNode* top = PuzzlePieceGroup::GetGroupObjectIfPossible(n);
    if (top->parent() != &root) continue;
    const Box3 b = piece.worldBounds();
    const bool in = bandWorld.contains(b.min().xy()) && bandWorld.contains(b.max().xy());
    auto [at, fresh] = byObject.try_emplace(top);
    if (fresh) order.push_back(top);
    at->second.inside = at->second.inside && in;
    at->second.ids.push_back(id);
  }
  for (SceneNode* top : order) {
    const Candidate& c = byObject[top];
    if (!c.inside) continue;
    selectedObjects.emplace_back(top);
    selected.insert(selected.end(), c.ids.begin(), c.ids.end());
  }
  if (selected.empty()) bandWorld = {};
}

// z stays as it is, so the pieces keep their depth. The band travels with them, which keeps it the
// place where the next drag can start.
void TableSelection::moveBy(Vec2 delta) {
  if (delta.x == 0 && delta.y == 0) return;
  for (const Ref<SceneNode>& n : selectedObjects)
    if (SceneNode* s = n.get()) {
      const Vec3 w = s->position();
      s->setPosition({w.x + delta.x, w.y + delta.y, w.z});
    }
  bandWorld.x += delta.x;
  bandWorld.y += delta.y;
}

void TableSelection::showBand() {
  SceneNode* b = band.get();
  if (!b) return;
  const bool shown = bandWorld.width > 0 && bandWorld.height > 0;
  if (b->activeSelf() != shown) b->setActive(shown);
  const Camera* c = camera();
  auto* r = b->getComponent<UIRect>();
  if (!shown || !c || !r) return;
  const float scale = engine().screen().uiScale > 0 ? engine().screen().uiScale : 1;
  // Screen positions are divided by the UI scale to give offsets: a corner at 300 lies at 150 with
  // scale 2. The min and max below keep the rectangle upright whichever corner comes out lower.
  const Vec3 lo = c->worldToScreenPoint({bandWorld.x, bandWorld.y, 0});
  const Vec3 hi = c->worldToScreenPoint({bandWorld.xMax(), bandWorld.yMax(), 0});
  r->anchorMin = {0, 0};
  r->anchorMax = {0, 0};
  r->offsetMin = {std::min(lo.x, hi.x) / scale, std::min(lo.y, hi.y) / scale};
  r->offsetMax = {std::max(lo.x, hi.x) / scale, std::max(lo.y, hi.y) / scale};
}

}  // namespace tess
