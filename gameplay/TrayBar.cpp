/*
 * Keeps a row of named trays under the puzzle, into which the player puts loose pieces and from
 * which they drag them back to the table. Once a frame, onFrame follows the game controller's
 * current puzzle, loads its trays after a short wait, lays the bar out again when the screen size
 * or tray count has changed, and reads the pointer. The tray contents live in `trays`; the
 * buttons, title and cells are views rebuilt from it. An edit goes through changed(), which saves,
 * tells the game controller and marks the cells stale, and the end of the frame redraws them.
 * Editing waits for `loaded`, so that a save cannot replace stored trays before they have been
 * read.
 */
#include "gameplay/TrayBar.h"

#include "gameplay/GameController.h"
#include "gameplay/PlayHud.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UILandscape.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>

namespace tess {

// layOut binds the tray buttons by the string "OpenTray", so that name and the one registered here
// have to stay alike.
TESS_COMPONENT(TrayBar) {
  t.field("game", &TrayBar::game);
  t.field("shownWith", &TrayBar::shownWith);
  t.field("layer", &TrayBar::layer);
  t.field("bar", &TrayBar::bar);
  t.field("trayTemplate", &TrayBar::trayTemplate);
  t.field("actions", &TrayBar::actions);
  t.field("openPanel", &TrayBar::openPanel);
  t.field("openTitle", &TrayBar::openTitle);
  t.field("cellArea", &TrayBar::cellArea);
  t.field("cellTemplate", &TrayBar::cellTemplate);
  t.field("pageLabel", &TrayBar::pageLabel);
  t.field("pageBack", &TrayBar::pageBack);
  t.field("pageNext", &TrayBar::pageNext);
  t.field("rowHeight", &TrayBar::rowHeight);
  t.field("topMargin", &TrayBar::topMargin);
  t.field("cellSize", &TrayBar::cellSize);
  t.field("maxTrays", &TrayBar::maxTrays);
  t.operation("OpenTray", &TrayBar::OpenTray);
  t.operation("CloseTray", &TrayBar::CloseTray);
  t.operation("NewTray", &TrayBar::NewTray);
  t.operation("RenameOpenTray", &TrayBar::RenameOpenTray);
  t.operation("RenameOpenTrayTo", &TrayBar::RenameOpenTrayTo);
  t.operation("RemoveOpenTray", &TrayBar::RemoveOpenTray);
  t.operation("NextPage", &TrayBar::NextPage);
  t.operation("PreviousPage", &TrayBar::PreviousPage);
  t.operation("Arrange", &TrayBar::Arrange);
  t.operation("EdgesToTray", &TrayBar::EdgesToTray);
}

namespace {

// Names a player sorts by; a renamed tray takes the next one no other tray has.
constexpr const char* kSortingNames[] = {"Edges", "Sky",  "Corners", "Middle", "Light", "Dark",
                                         "Red",   "Blue", "Green",   "Water",  "Trees", "Faces"};

// The first touch wins over the mouse position for as long as a finger is down.
Vec2 pointerOnScreen(const Input& input) {
  return input.touchCount() > 0 ? input.touch(0).position : input.mousePosition();
}

UIRect* rectOf(const Ref<SceneNode>& n) { return n ? n->getComponent<UIRect>() : nullptr; }

// A template because UIRect and UILandscape are both placed through the same four members. Anchors
// are fractions of the parent, offsets are UI units from those anchors.
template <class Placed>
void place(Placed& r, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.offsetMin = offsetMin;
  r.offsetMax = offsetMax;
}

/// The node's landscape placement, made if the scene gave it none.
UILandscape* landscapeOf(const Ref<SceneNode>& n) {
  // Null for a node without a UIRect, so callers test the result before placing.
  if (!n || !n->getComponent<UIRect>()) return nullptr;
  if (auto* l = n->getComponent<UILandscape>()) return l;
  return &n->addComponent<UILandscape>();
}

}  // namespace

// Searched for in the scene when the field is unset, then kept. While none is found, the next call
// searches again.
GameController* TrayBar::controller() {
  if (!game) game = scene().findComponent<GameController>();
  return game.get();
}

// The puzzle the sorting operations may touch: prepared, the one `trays` is attached to, and with
// its trays loaded. It is null in the gap between a change of puzzle and the load, so Arrange and
// EdgesToTray do nothing then.
PuzzleController* TrayBar::activePuzzle() {
  GameController* g = controller();
  PuzzleController* p = g ? g->puzzle.get() : nullptr;
  return p && p->IsPrepared() && p == boundPuzzle.get() && loaded ? p : nullptr;
}

// The templates stay hidden and serve just to be instantiated. The layer stays hidden until
// onFrame finds a puzzle in play.
void TrayBar::onStart() {
  if (trayTemplate) trayTemplate->setActive(false);
  if (cellTemplate) cellTemplate->setActive(false);
  if (openPanel) openPanel->setActive(false);
  if (layer) layer->setActive(false);
  placeBar();
}

// Order matters: the open tray is closed while its index still belongs to the old puzzle's trays,
// and only then is `trays` attached to the new one.
void TrayBar::takeUpPuzzle(PuzzleController& puzzle) {
  CloseTray();
  boundPuzzle = &puzzle;
  trays.Attach(puzzle, {});
  // Restored pieces join their groups again a moment after the puzzle starts; the trays are taken up
  // after that, so that a group put away whole comes back whole.
  loaded = false;
  // Game time, in seconds; onFrame returns early until it is reached.
  loadAt = engine().time().gameTime() + 0.05f;
  // The largest size_t, which no tray count equals, so the next comparison in onFrame is sure to
  // call layOut.
  laidOutTrays = static_cast<std::size_t>(-1);
}

// To be called after each edit of `trays`. Before the load it does nothing, which keeps the
// freshly attached state from being saved over the stored trays.
void TrayBar::changed() {
  PuzzleController* p = boundPuzzle.get();
  if (!p || !loaded) return;
  // Stored under the puzzle node's name, the same key onFrame loads with.
  trays.Save(engine().prefs(), p->node().name());
  if (GameController* g = controller()) g->TableChanged();
  refreshButtons();
  cellsDirty = true;
}

// The steps build on each other: bind the puzzle, load, reconcile, lay out, read the pointer,
// refresh the cells. The refresh comes last so that what the pointer changed shows in the same
// frame.
void TrayBar::onFrame() {
  GameController* g = controller();
  PuzzleController* p = g ? g->puzzle.get() : nullptr;
  // Nothing to sort before a puzzle is in play, under the chooser or after the win.
  const bool inPlay =
      p && p->IsPrepared() && g->isLive() && !g->IsGameFinished() && (!shownWith || shownWith->activeInHierarchy());
  // Without a layer the bar itself is hidden. The state is compared first, so setActive runs just
  // when it changes.
  if (SceneNode* hides = layer ? layer.get() : bar.get(); hides && hides->activeSelf() != inPlay)
    hides->setActive(inPlay);
  if (!inPlay && openTray >= 0) CloseTray();
  // Tested apart from `inPlay`: a prepared puzzle gets its trays loaded even while the bar is
  // hidden.
  if (!p || !p->IsPrepared()) return;
  if (p != boundPuzzle.get()) takeUpPuzzle(*p);
  Engine& e = engine();
  if (!loaded) {
    if (e.time().gameTime() < loadAt) return;
    trays.Load(e.prefs(), p->node().name(), e.log());
    loaded = true;
    laidOutTrays = static_cast<std::size_t>(-1);
  }
  // The size of `movedPieces` serves as a cheap sign that the table has changed; Reconcile runs
  // when it differs from the last one seen, and a save follows only if Reconcile reports a change.
  if (p->movedPieces.size() != movedLast) {
    movedLast = p->movedPieces.size();
    if (trays.Reconcile()) changed();
  }
  if (e.screen().width != laidOutWidth || e.screen().height != laidOutHeight || trays.count() != laidOutTrays) layOut();
  handlePointer(*p);
  if (cellsDirty) refreshCells();
}

// ---- Layout ------------------------------------------------------------------------------------------

namespace {
constexpr float kPad = 4;
constexpr float kActionWidth = 76;
}  // namespace

// In UI units, with a gap below, between and above the rows. With a rowHeight of 40, portrait
// gives 2 * 40 + 3 * 4 = 92 and landscape 40 + 2 * 4 = 48.
float TrayBar::barHeight(bool portrait) const {
  const float rows = portrait ? 2.0f : 1.0f;
  return rows * rowHeight + (rows + 1) * kPad;
}

// Sets both placements at once, the upright one on UIRect and the wide one on UILandscape. With a
// rowHeight of 40 the portrait actions lie from 48 to 88, above tray buttons that lie from 4 to
// 44.
void TrayBar::placeBar() {
  const std::size_t actionCount = actions ? actions->childCount() : 0;
  const float actionsWidth = static_cast<float>(actionCount) * (kActionWidth + kPad);
  // A portrait bar has the actions in a row above the trays; a landscape one has them after the trays.
  if (UIRect* r = rectOf(bar)) place(*r, {0, 0}, {1, 0}, {0, 0}, {0, barHeight(true)});
  if (UILandscape* l = landscapeOf(bar)) place(*l, {0, 0}, {1, 0}, {0, 0}, {0, barHeight(false)});
  if (UIRect* r = rectOf(actions))
    place(*r, {0, 0}, {1, 0}, {kPad, 2 * kPad + rowHeight}, {-kPad, 2 * kPad + 2 * rowHeight});
  if (UILandscape* l = landscapeOf(actions))
    place(*l, {1, 0}, {1, 0}, {-actionsWidth, kPad}, {-kPad, kPad + rowHeight});
}

// Fits buttons and panel to the present screen and tray count, and notes both so that onFrame
// calls it again when either differs. NewTray, RemoveOpenTray and EdgesToTray call it directly to
// have the buttons match at once.
void TrayBar::layOut() {
  const Screen& s = engine().screen();
  laidOutWidth = s.width;
  laidOutHeight = s.height;
  laidOutTrays = trays.count();
  const bool portrait = s.aspect() < 1;
  const float scale = s.uiScale > 0 ? s.uiScale : 1;
  // Screen pixels divided by the UI scale give UI units, the measure of all offsets here: 1080
  // pixels at scale 2 are 540 units.
  const float width = static_cast<float>(s.width) / scale;
  const float pad = kPad;
  const std::size_t actionCount = actions ? actions->childCount() : 0;
  const float actionWidth = kActionWidth;
  const float actionsWidth = static_cast<float>(actionCount) * (actionWidth + pad);
  for (std::size_t k = 0; k < actionCount; ++k)
    if (auto* r = actions->child(k)->getComponent<UIRect>()) {
      const float x = static_cast<float>(k) * (actionWidth + pad);
      place(*r, {0, 0}, {0, 1}, {x, 0}, {x + actionWidth, 0});
    }

  // One button per tray and one to spare for the "+" of a new tray is in `actions`.
  while (trayButtons.size() > trays.count()) {
    // Buttons go from the back, so those left keep the index they were bound with; a button stands
    // for a position in the row and not for a particular tray.
    if (trayButtons.back()) trayButtons.back()->destroy();
    trayButtons.pop_back();
  }
  while (trayButtons.size() < trays.count() && trayTemplate && bar) {
    SceneNode& b = scene().instantiate(*trayTemplate, bar.get());
    b.setActive(true);
    const auto index = static_cast<std::int32_t>(trayButtons.size());
    if (auto* button = b.getComponent<UIButton>()) {
      // Bindings the new button came with are dropped, so that a click runs OpenTray with this
      // index and nothing else.
      button->onClick.bindings.clear();
      button->onClick.bind(*this, "OpenTray", Argument{index});
    }
    trayButtons.emplace_back(&b);
  }
  const float room = (portrait ? width : width - actionsWidth) - pad;
  // Buttons share the room equally, up to 104 units wide. In portrait at 540 units, five trays get
  // 536 / 5 - 4 = 103.2 each, and the last ends at 536, one gap from the edge.
  const float each = trays.count() > 0 ? std::min(104.0f, room / static_cast<float>(trays.count()) - pad) : 0.0f;
  for (std::size_t k = 0; k < trayButtons.size(); ++k)
    if (UIRect* r = rectOf(trayButtons[k])) {
      const float x = pad + static_cast<float>(k) * (each + pad);
      place(*r, {0, 0}, {0, 0}, {x, pad}, {x + each, pad + rowHeight});
    }
  // The panel fills the screen between the bar and the top margin.
  if (UIRect* r = rectOf(openPanel)) place(*r, {0, 0}, {1, 1}, {pad, barHeight(portrait) + pad}, {-pad, -topMargin});
  refreshButtons();
  cellsDirty = true;
}

// Both bounds are needed: NewTray and RemoveOpenTray reach this through changed() before layOut
// has brought the number of buttons in line with the trays.
void TrayBar::refreshButtons() {
  for (std::size_t k = 0; k < trayButtons.size() && k < trays.count(); ++k) {
    SceneNode* b = trayButtons[k].get();
    if (!b) continue;
    if (auto* label = b->getComponentInChildren<UIText>())
      label->text = trays.trays()[k].name + "\n" + std::to_string(trays.trays()[k].pieces.size());
    if (auto* image = b->getComponent<UIImage>()) {
      // The open tray's button stands out.
      const bool open = static_cast<std::int32_t>(k) == openTray;
      image->color = open ? Rgba{0.85f, 0.55f, 0.2f, 1} : Rgba{0.2f, 0.32f, 0.5f, 1};
    }
  }
  if (openTitle && openTray >= 0 && static_cast<std::size_t>(openTray) < trays.count()) {
    const PieceTrays::Tray& t = trays.trays()[static_cast<std::size_t>(openTray)];
    openTitle->text = t.name + " (" + std::to_string(t.pieces.size()) + ")";
  }
}

// An index without a button gives an empty rectangle.
RectF TrayBar::TrayRect(std::int32_t _tray) const {
  if (_tray < 0 || static_cast<std::size_t>(_tray) >= trayButtons.size()) return {};
  const UIRect* r = rectOf(trayButtons[static_cast<std::size_t>(_tray)]);
  return r ? r->screenRect() : RectF{};
}

// Empty while no tray is open, even though the panel node still has a placement.
RectF TrayBar::PanelRect() const {
  const UIRect* r = openTray >= 0 ? rectOf(openPanel) : nullptr;
  return r ? r->screenRect() : RectF{};
}

// Tested against `shown` too, because `cells` keeps spare nodes from fuller pages, whose old
// placement must not catch a press.
RectF TrayBar::CellRect(std::int32_t _cell) const {
  if (_cell < 0 || static_cast<std::size_t>(_cell) >= shown.size() || static_cast<std::size_t>(_cell) >= cells.size())
    return {};
  const UIRect* r = rectOf(cells[static_cast<std::size_t>(_cell)]);
  return r ? r->screenRect() : RectF{};
}

std::int32_t TrayBar::trayUnder(Vec2 screen) const {
  for (std::size_t k = 0; k < trayButtons.size(); ++k)
    if (TrayRect(static_cast<std::int32_t>(k)).contains(screen)) return static_cast<std::int32_t>(k);
  return -1;
}

// The part of the table, in world units, that shows between the bar and the top margin. Arrange
// spreads the loose pieces in it.
RectF TrayBar::FreeView() const {
  const Screen& s = engine().screen();
  const Camera* camera = scene().mainCamera();
  // The game's own camera takes precedence over the scene's main one, as it does in handlePointer.
  if (const GameController* g = game.get(); g && g->gameCamera) camera = g->gameCamera.get();
  if (!camera) return {};
  const float scale = s.uiScale > 0 ? s.uiScale : 1;
  const UIRect* b = rectOf(bar);
  const float bottom = b ? b->screenRect().yMax() : 0;
  // At least one pixel above the bar, so a very low screen still leaves some height. At 1000
  // pixels high, a margin of 50 and scale 2, the top is 1000 - 100 = 900.
  const float top = std::max(bottom + 1, static_cast<float>(s.height) - topMargin * scale);
  const Vec3 lo = camera->screenToWorldPoint({0, bottom, 0});
  const Vec3 hi = camera->screenToWorldPoint({static_cast<float>(s.width), top, 0});
  // The smaller corner and absolute sizes keep the rectangle upright whichever way the camera maps
  // the two corners.
  return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)};
}

// ---- The open tray ---------------------------------------------------------------------------------------

void TrayBar::refreshCells() {
  // Rebuilds the open page from `trays`: works out how many cells fit, picks that page's units
  // (groups of pieces kept together), then fills the cell nodes. With no tray open `shown` ends up
  // empty and the cells are hidden.
  cellsDirty = false;
  shown.clear();
  const bool open = openTray >= 0 && static_cast<std::size_t>(openTray) < trays.count();
  if (openPanel) openPanel->setActive(open);
  const UIRect* area = rectOf(cellArea);
  const float scale = engine().screen().uiScale > 0 ? engine().screen().uiScale : 1;
  std::size_t perPage = 0, columns = 1;
  if (open && area) {
    const RectF r = area->screenRect();
    // The area is measured in pixels, so the step is scaled as well. A cellSize of 60 at scale 2
    // steps 128 pixels; an area of 700 by 400 then holds 5 columns and 3 rows, 15 cells a page.
    const float step = (cellSize + 4) * scale;
    columns = static_cast<std::size_t>(std::max(1.0f, std::floor(r.width / step)));
    perPage = columns * static_cast<std::size_t>(std::max(1.0f, std::floor(r.height / step)));
  }
  const std::vector<std::vector<std::int32_t>> units =
      open ? trays.Units(static_cast<std::size_t>(openTray)) : std::vector<std::vector<std::int32_t>>{};
  // Rounded up: 32 units at 15 a page make (32 + 14) / 15 = 3 pages, the last with 2 units.
  const auto pages = perPage > 0 ? static_cast<std::int32_t>((units.size() + perPage - 1) / perPage) : 0;
  // NextPage relies on this clamp for its upper limit, and it also brings the page back when a
  // tray has shrunk.
  page = std::clamp(page, 0, std::max(0, pages - 1));
  const std::size_t first = static_cast<std::size_t>(page) * perPage;
  for (std::size_t k = first; k < units.size() && k < first + perPage; ++k) shown.push_back(units[k]);
  if (pageLabel) pageLabel->text = pages > 1 ? std::to_string(page + 1) + " / " + std::to_string(pages) : std::string();
  for (const Ref<SceneNode>& turn : {pageBack, pageNext})
    if (turn) turn->setActive(pages > 1);

  // Cell nodes are reused from page to page; more are made when a page needs them, and the surplus
  // is switched off below.
  while (cells.size() < shown.size() && cellTemplate && cellArea) {
    SceneNode& c = scene().instantiate(*cellTemplate, cellArea.get());
    cells.emplace_back(&c);
  }
  const PuzzleController* p = boundPuzzle.get();
  for (std::size_t k = 0; k < cells.size(); ++k) {
    SceneNode* c = cells[k].get();
    if (!c) continue;
    const bool used = k < shown.size() && p;
    c->setActive(used);
    if (!used) continue;
    // Placed in unscaled UI units from the area's top left corner, rows going down. With 5 columns
    // and a cellSize of 60, cell 7 is column 2, row 1: x is 128 and its top edge lies at -64.
    const float x = static_cast<float>(k % columns) * (cellSize + 4);
    const float y = static_cast<float>(k / columns) * (cellSize + 4);
    if (auto* r = c->getComponent<UIRect>()) place(*r, {0, 1}, {0, 1}, {x, -y - cellSize}, {x + cellSize, -y});
    // The unit's first piece gives the picture, and the label counts the others: a unit of four
    // shows "+3". A piece's id is its index in `pieces`.
    const std::int32_t id = shown[k].front();
    const auto* sr = dynamic_cast<const SpriteRenderer*>(p->pieces[static_cast<std::size_t>(id)].renderer.get());
    if (auto* image = c->getComponent<UIImage>()) {
      image->sprite = sr ? sr->sprite : nullptr;
      image->preserveAspect = true;
    }
    if (auto* count = c->getComponentInChildren<UIText>())
      count->text = shown[k].size() > 1 ? "+" + std::to_string(shown[k].size() - 1) : std::string();
  }
  refreshButtons();
}

// Opening the tray that is open already closes it, so a tray's button works as a switch.
void TrayBar::OpenTray(std::int32_t _tray) {
  if (!loaded || _tray < 0 || static_cast<std::size_t>(_tray) >= trays.count()) return;
  if (_tray == openTray) {
    CloseTray();
    return;
  }
  openTray = _tray;
  page = 0;
  cellsDirty = true;
  refreshCells();
}

void TrayBar::CloseTray() {
  openTray = -1;
  // Forgets a press under way, which refers to a cell of the page now going away.
  pressedCell = -1;
  cellsDirty = true;
  refreshCells();
}

void TrayBar::NextPage() {
  // Not limited here; refreshCells brings a page past the end back to the last one.
  ++page;
  refreshCells();
}

void TrayBar::PreviousPage() {
  page = std::max(0, page - 1);
  refreshCells();
}

void TrayBar::NewTray() {
  if (!loaded || static_cast<std::int32_t>(trays.count()) >= maxTrays) return;
  // The first sorting name no tray has, else "Tray N".
  std::string name;
  for (const char* n : kSortingNames)
    if (trays.Find(n) < 0) {
      name = n;
      break;
    }
  trays.Create(name);
  changed();
  layOut();
}

void TrayBar::RenameOpenTray() {
  if (openTray < 0 || static_cast<std::size_t>(openTray) >= trays.count()) return;
  const std::string& now = trays.trays()[static_cast<std::size_t>(openTray)].name;
  constexpr std::size_t count = std::size(kSortingNames);
  // A name that is not in the list counts as the last entry, so the search starts at the first.
  // From "Corners" it tries "Middle", then "Light" and so on, wrapping round; if every name is
  // taken the tray keeps its own.
  std::size_t at = count - 1;
  for (std::size_t k = 0; k < count; ++k)
    if (now == kSortingNames[k]) at = k;
  for (std::size_t step = 1; step <= count; ++step) {
    const char* next = kSortingNames[(at + step) % count];
    if (trays.Find(next) < 0) {
      RenameOpenTrayTo(next);
      return;
    }
  }
}

void TrayBar::RenameOpenTrayTo(const std::string& _name) {
  if (openTray < 0 || !trays.Rename(static_cast<std::size_t>(openTray), _name)) return;
  changed();
}

void TrayBar::RemoveOpenTray() {
  if (openTray < 0) return;
  // The index is copied first because CloseTray resets `openTray`. Closing before the removal
  // keeps `openTray` from pointing at a different tray, or past the end, once the later ones move
  // up.
  const std::int32_t t = openTray;
  CloseTray();
  trays.Remove(static_cast<std::size_t>(t));
  changed();
  layOut();
}

// ---- Sorting -------------------------------------------------------------------------------------------

void TrayBar::Arrange() {
  PuzzleController* p = activePuzzle();
  GameController* g = controller();
  // Not while a piece is in hand, since its place is the player's to decide.
  if (!p || !g || g->IsGameFinished() || p->GetCurrentPieceId() >= 0) return;
  if (openTray >= 0) {
    // The open tray in the order of the picture: pieces that belong together come up together.
    std::vector<std::vector<std::int32_t>> units = trays.Units(static_cast<std::size_t>(openTray));
    // Units are ordered by their lowest piece id: {9, 4}, {5}, {12, 2} have the keys 4, 5, 2 and
    // become {12, 2}, {9, 4}, {5}. The comparison needs units with at least one piece.
    std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) {
      return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
    });
    trays.Reorder(static_cast<std::size_t>(openTray), units);
    changed();
    return;
  }
  const RectF view = FreeView();
  if (view.width <= 0 || view.height <= 0) return;
  const RectF used = ArrangeLoose(*p, view);
  // Allows for rounding, so the view is refitted only when the arranged pieces really reach beyond
  // it.
  const float slack = 1e-3f;
  if (used.x < view.x - slack || used.y < view.y - slack || used.xMax() > view.xMax() + slack ||
      used.yMax() > view.yMax() + slack)
    g->FitToScreen();
  g->TableChanged();
}

void TrayBar::EdgesToTray() {
  PuzzleController* p = activePuzzle();
  GameController* g = controller();
  if (!p || !g || g->IsGameFinished()) return;
  // Found by name: once that tray is renamed, the next call makes a new "Edges", as long as
  // maxTrays allows one more.
  std::int32_t t = trays.Find("Edges");
  if (t < 0) {
    if (static_cast<std::int32_t>(trays.count()) >= maxTrays) return;
    t = static_cast<std::int32_t>(trays.Create("Edges"));
    layOut();
  }
  const SceneNode* root = &p->node();
  bool any = false;
  for (const std::int32_t id : PlayHud::EdgePieces(*p)) {
    // A piece whose parent is not the puzzle's own node is in a group, and an inactive one is not
    // on the table; both are passed over.
    const SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get();
    // Alone on the table: a border piece the player has joined to others stays with them.
    if (!n || n->parent() != root || !n->activeInHierarchy()) continue;
    // Put stands before `|| any` on purpose: the other way round, the first success would skip the
    // call for the remaining pieces.
    any = trays.Put(static_cast<std::size_t>(t), id) || any;
  }
  if (any) changed();
}

// ---- Pointer -------------------------------------------------------------------------------------------

void TrayBar::handlePointer(PuzzleController& puzzle) {
  const Input& input = engine().input();
  const std::int32_t held = puzzle.GetCurrentPieceId();
  const bool down = input.mouseHeld();
  // With nothing pressed or touching, the last known position stands in, because a lifted finger
  // has none.
  const Vec2 at = down || input.touchCount() > 0 ? pointerOnScreen(input) : pointerLast;

  // A piece let go over a tray goes in, unless it went home.
  if (heldLast >= 0 && held < 0) {
    // The drop is judged by where the pointer was while still down.
    const std::int32_t target = trayUnder(pointerLast);
    if (target >= 0 && trays.Put(static_cast<std::size_t>(target), heldLast)) changed();
  }

  // A shown piece dragged off its cell comes out into the player's hand, and the tray closes so that the
  // table shows where it is to go.
  if (input.mousePressed()) {
    pressedCell = -1;
    for (std::size_t k = 0; k < shown.size(); ++k)
      if (CellRect(static_cast<std::int32_t>(k)).contains(at)) {
        pressedCell = static_cast<std::int32_t>(k);
        pressedAt = at;
      }
  }
  if (!down) pressedCell = -1;
  const float scale = engine().screen().uiScale > 0 ? engine().screen().uiScale : 1;
  // A drag counts from half a cell's size: with a cellSize of 60 at scale 2, more than 60 pixels
  // from where the press began. A shorter movement leaves the piece in the tray.
  if (pressedCell >= 0 && held < 0 && (at - pressedAt).magnitude() > 0.5f * cellSize * scale &&
      static_cast<std::size_t>(pressedCell) < shown.size()) {
    // Read before CloseTray, which empties `shown`.
    const std::int32_t id = shown[static_cast<std::size_t>(pressedCell)].front();
    pressedCell = -1;
    CloseTray();
    const Camera* camera = scene().mainCamera();
    if (const GameController* g = game.get(); g && g->gameCamera) camera = g->gameCamera.get();
    if (SceneNode* top = camera ? trays.TakeOut(id) : nullptr) {
      // Out under the finger: the grabbed piece's middle at the pointer, at table height.
      const Vec3 world = camera->screenToWorldPoint({at.x, at.y, 0});
      const Vec3 c = puzzle.pieces[static_cast<std::size_t>(id)].worldBounds().center;
      const Vec3 w = top->position();
      // Moves the node TakeOut returned by the distance from the piece's middle to the pointer, so
      // joined pieces under it come along. With the node at x 2, the middle at 2.5 and the pointer
      // at 10, the node goes to 9.5.
      top->setPosition({w.x + world.x - c.x, w.y + world.y - c.y, 0});
      puzzle.TakeInHand(id, {world.x, world.y, 0});
      changed();
    }
  }
  // Asked again instead of using `held`, as TakeInHand may just have changed it; otherwise letting
  // go of a piece fresh from a tray could be missed.
  heldLast = puzzle.GetCurrentPieceId();
  if (down || input.touchCount() > 0) pointerLast = at;
}

}  // namespace tess
