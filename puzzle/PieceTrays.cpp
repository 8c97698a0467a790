/*
 * Tracks which tray holds which loose piece in two tables that mirror each other: each tray's
 * ordered id list and a per-piece tray index. Putting a unit away moves its scene object from the
 * puzzle root to an inactive holder node; taking it out moves it back, and both tables change with
 * it. The puzzle's list of ungrouped pieces is rebuilt after such moves, once per batch. The trays
 * go to and from a one-line text record, and loading needs the puzzle's moved pieces restored
 * first. Separate functions pack the units still on the table into rows around the puzzle's frame.
 */
#include "puzzle/PieceTrays.h"

#include "core/IntText.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/Scene.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tess {

namespace {

// A linear search, good for single pieces; `Load` builds a lookup table instead because it tests a
// whole record.
bool isLoose(const PuzzleController& p, std::int32_t id) {
  return std::find(p.movedPieces.begin(), p.movedPieces.end(), id) != p.movedPieces.end();
}

/// The ids of the pieces the unit of `top` holds: a group's members, or the piece itself.
std::vector<std::int32_t> membersOf(const PuzzleController& p, SceneNode& top, std::int32_t id) {
  std::vector<std::int32_t> ids;
  if (const auto* g = top.getComponent<PuzzlePieceGroup>()) {
    // Members the puzzle does not recognise as its own give −1 and are left out, so the returned
    // ids can index the per-piece tables.
    for (const PuzzlePiece* m : g->puzzlePieces)
      if (const std::int32_t k = p.GetPieceId(*m); k >= 0) ids.push_back(k);
  } else {
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

// The index gets one slot per piece, so the puzzle must have its pieces by now. Dropping the
// holder reference makes `holder` look it up again under the new puzzle's root.
void PieceTrays::Attach(PuzzleController& _puzzle, const std::vector<std::string>& _names) {
  puzzle_ = &_puzzle;
  holder_ = nullptr;
  trays_.clear();
  trayOf_.assign(_puzzle.pieces.size(), -1);
  for (const std::string& n : _names) Create(n);
}

// Finds the holder on first use and remembers it. One already under the root by that name is
// reused, so attaching again does not add a second.
SceneNode* PieceTrays::holder() {
  PuzzleController* p = puzzle_.get();
  if (!p) return nullptr;
  if (!holder_) {
    SceneNode& root = p->node();
    SceneNode* h = root.findChild(kHolderName);
    if (!h) {
      h = &root.scene().createNode(std::string(kHolderName), &root);
      // Being inactive hides whatever lies under it, and also keeps trayed pieces from being
      // picked up, since the puzzle's pointer search skips pieces not active in the hierarchy.
      h->setActive(false);
    }
    holder_ = h;
  }
  return holder_.get();
}

std::int32_t PieceTrays::Find(std::string_view _name) const {
  for (std::size_t i = 0; i < trays_.size(); ++i)
    if (trays_[i].name == _name) return static_cast<std::int32_t>(i);
  return -1;
}

// Accepts any id: one out of range reads as being in no tray, which lets callers use a result of 0
// or more as proof that the id is a valid index.
std::int32_t PieceTrays::TrayOf(std::int32_t _id) const {
  if (_id < 0 || static_cast<std::size_t>(_id) >= trayOf_.size()) return -1;
  return trayOf_[static_cast<std::size_t>(_id)];
}

// Filters first and trims afterwards, so spaces laid bare by a removed separator go too: ": Sky "
// becomes " Sky " and then "Sky".
std::string PieceTrays::CleanName(std::string_view _name) {
  std::string out;
  for (const char c : _name) {
    const auto u = static_cast<unsigned char>(c);
    // The record's separators, and control characters, never reach a name.
    if (u < 0x20 || c == ':' || c == '|' || c == ',' || u == 0x7f) continue;
    out += c;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.size() > kMaxNameLength) {
    // Not cut inside a character of several bytes: a cut before a continuation byte takes the whole
    // character away.
    std::size_t cut = kMaxNameLength;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    // With a two-byte character in bytes 19 and 20, the cut steps back from 20 to 19 and drops it
    // whole. The cut can leave a space at the end; it must go, or cleaning the name again would
    // change it and `ParseRecord` would refuse the record.
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

std::size_t PieceTrays::Create(std::string_view _name) {
  std::string name = CleanName(_name);
  // The number is the new tray's position, so the third tray is "Tray 3". Names are not kept
  // unique; `Find` returns the first match.
  if (name.empty()) name = "Tray " + std::to_string(trays_.size() + 1);
  trays_.push_back({std::move(name), {}});
  return trays_.size() - 1;
}

bool PieceTrays::Rename(std::size_t _tray, std::string_view _name) {
  if (_tray >= trays_.size()) return false;
  std::string name = CleanName(_name);
  // An empty name is refused here, not replaced as in `Create`, and the old name stays.
  if (name.empty()) return false;
  trays_[_tray].name = std::move(name);
  return true;
}

bool PieceTrays::Remove(std::size_t _tray) {
  if (_tray >= trays_.size()) return false;
  // A copy, because `takeOut` erases from the tray's own list while the loop runs.
  const std::vector<std::int32_t> ids = trays_[_tray].pieces;
  // A tray of thousands: the puzzle's list of loose pieces is made again once, not for every piece.
  bool any = false;
  // The call stands left of the `||` so that it runs for every id. Later members of a group give
  // null, having come out with the first.
  for (const std::int32_t id : ids) any = takeOut(id) != nullptr || any;
  if (PuzzleController* p = puzzle_.get(); p && any) p->CreateUngroupedPiecesList();
  trays_.erase(trays_.begin() + static_cast<std::ptrdiff_t>(_tray));
  // Trays behind the removed one move down an index: after removing tray 1, a piece in tray 2 is
  // in tray 1. Pieces in no tray keep −1.
  for (std::int32_t& t : trayOf_)
    if (t > static_cast<std::int32_t>(_tray)) --t;
  return true;
}

SceneNode* PieceTrays::UnitObject(std::int32_t _id) const {
  PuzzleController* p = puzzle_.get();
  if (!p || _id < 0 || static_cast<std::size_t>(_id) >= p->pieces.size()) return nullptr;
  SceneNode* n = p->pieces[static_cast<std::size_t>(_id)].transform.get();
  return n ? PuzzlePieceGroup::GetGroupObjectIfPossible(n) : nullptr;
}

bool PieceTrays::Put(std::size_t _tray, std::int32_t _id) {
  PuzzleController* p = puzzle_.get();
  if (!p || _id < 0 || static_cast<std::size_t>(_id) >= trayOf_.size() || !isLoose(*p, _id)) return false;
  if (!putAway(_tray, _id)) return false;
  // The list takes only pieces lying directly under the root, so the rebuild drops the unit, and a
  // random return or a shuffle that draws on that list passes it over.
  p->CreateUngroupedPiecesList();
  return true;
}

// Does not check that the piece is away from home; the caller must. Every refusal comes before the
// object is moved or a table is written, so a failed call leaves the trays as they were.
bool PieceTrays::putAway(std::size_t _tray, std::int32_t _id) {
  PuzzleController* p = puzzle_.get();
  if (!p || _tray >= trays_.size() || TrayOf(_id) >= 0 || _id == p->GetCurrentPieceId()) return false;
  if (_id < 0 || static_cast<std::size_t>(_id) >= trayOf_.size()) return false;
  SceneNode* top = UnitObject(_id);
  SceneNode* h = holder();
  // Only what lies on the table goes in: a piece under another object is on its way somewhere else.
  if (!top || !h || top->parent() != &p->node()) return false;
  const std::vector<std::int32_t> ids = membersOf(*p, *top, _id);
  // One held or trayed member refuses the whole group, since the group's object can only move as
  // one.
  for (const std::int32_t k : ids)
    if (k == p->GetCurrentPieceId() || TrayOf(k) >= 0) return false;
  top->setParent(h, true);
  for (const std::int32_t k : ids) {
    trays_[_tray].pieces.push_back(k);
    trayOf_[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(_tray);
  }
  return true;
}

// Clears both tables together; the order of the tray's other pieces stays.
void PieceTrays::forgetPiece(std::int32_t _id) {
  const std::int32_t t = TrayOf(_id);
  if (t < 0) return;
  std::erase(trays_[static_cast<std::size_t>(t)].pieces, _id);
  trayOf_[static_cast<std::size_t>(_id)] = -1;
}

SceneNode* PieceTrays::TakeOut(std::int32_t _id) {
  SceneNode* top = takeOut(_id);
  // A non-null result means the puzzle exists, so it is used here without a test.
  if (top) puzzle_->CreateUngroupedPiecesList();
  return top;
}

SceneNode* PieceTrays::takeOut(std::int32_t _id) {
  PuzzleController* p = puzzle_.get();
  if (!p || TrayOf(_id) < 0) return nullptr;
  SceneNode* top = UnitObject(_id);
  // With the object gone its group cannot be asked for, so just this id is forgotten.
  if (!top) {
    forgetPiece(_id);
    return nullptr;
  }
  for (const std::int32_t k : membersOf(*p, *top, _id)) forgetPiece(k);
  // Does nothing when the member list already named the piece; otherwise it keeps the asked-for id
  // from staying in the tray.
  forgetPiece(_id);
  if (top->parent() != &p->node()) top->setParent(&p->node(), true);
  return top;
}

// `tops` and `units` grow in step, so a position in one is valid in the other. A tray of 4, 7, 9
// with 4 and 9 grouped gives {4, 9}, {7}.
std::vector<std::vector<std::int32_t>> PieceTrays::Units(std::size_t _tray) const {
  std::vector<std::vector<std::int32_t>> units;
  PuzzleController* p = puzzle_.get();
  if (!p || _tray >= trays_.size()) return units;
  std::vector<const SceneNode*> tops;
  for (const std::int32_t id : trays_[_tray].pieces) {
    const SceneNode* top = UnitObject(id);
    const auto at = std::find(tops.begin(), tops.end(), top);
    // Pieces without an object all have a null top, so the null test keeps them from being merged
    // into one unit.
    if (at != tops.end() && top) {
      units[static_cast<std::size_t>(at - tops.begin())].push_back(id);
      continue;
    }
    tops.push_back(top);
    units.push_back({id});
  }
  return units;
}

// Only the order can change: ids from elsewhere and repeats are ignored, and unnamed ones follow.
// With 1, 2, 3, 4 in the tray, units {3}, {1} give 3, 1, 2, 4.
void PieceTrays::Reorder(std::size_t _tray, const std::vector<std::vector<std::int32_t>>& _units) {
  if (_tray >= trays_.size()) return;
  std::vector<std::int32_t>& now = trays_[_tray].pieces;
  std::vector<std::int32_t> order;
  order.reserve(now.size());
  std::vector<char> taken(trayOf_.size(), 0);
  for (const auto& u : _units)
    for (const std::int32_t id : u)
      if (TrayOf(id) == static_cast<std::int32_t>(_tray) && !taken[static_cast<std::size_t>(id)]) {
        taken[static_cast<std::size_t>(id)] = 1;
        order.push_back(id);
      }
  for (const std::int32_t id : now)
    if (!taken[static_cast<std::size_t>(id)]) order.push_back(id);
  now = std::move(order);
}

bool PieceTrays::Reconcile() {
  PuzzleController* p = puzzle_.get();
  if (!p) return false;
  // Reads the reference directly so that checking never creates a holder. Without one, no piece
  // counts as put away and all are forgotten.
  SceneNode* h = holder_.get();
  bool changed = false;
  for (std::size_t t = 0; t < trays_.size(); ++t) {
    const std::vector<std::int32_t> ids = trays_[t].pieces;
    for (const std::int32_t id : ids) {
      if (TrayOf(id) != static_cast<std::int32_t>(t)) continue;  // went with its group already
      SceneNode* n = p->pieces[static_cast<std::size_t>(id)].transform.get();
      const bool underTrays = n && h && n->isDescendantOf(*h);
      // Stays in its tray only while both hold: its object lies under the holder, at any depth,
      // and the puzzle still lists it as moved.
      if (underTrays && isLoose(*p, id)) continue;
      if (underTrays) {
        // Sent home while put away: home is on the table.
        n->setParent(&p->node(), true);
      }
      forgetPiece(id);
      changed = true;
    }
  }
  if (changed) p->CreateUngroupedPiecesList();
  return changed;
}

// Two trays might read "Edges:3,8|Sky:|". Nothing needs escaping because `CleanName` keeps the
// separators out of names.
std::string PieceTrays::Record() const {
  std::string r;
  for (const Tray& t : trays_) {
    r += t.name;
    r += ':';
    for (std::size_t k = 0; k < t.pieces.size(); ++k) {
      if (k > 0) r += ',';
      r += std::to_string(t.pieces[k]);
    }
    r += '|';
  }
  return r;
}

// Accepts "Edges:3,8|" but refuses "Edges:3" (no closing bar) and "Edges:3,|" (comma with no id
// after it). Empty text is a valid record of no trays. Whether ids exist or repeat is left to
// `Load`.
bool PieceTrays::ParseRecord(std::string_view _text, std::vector<Tray>& out) {
  out.clear();
  std::vector<Tray> trays;
  std::size_t start = 0;
  while (start < _text.size()) {
    const std::size_t end = _text.find('|', start);
    if (end == std::string_view::npos) return false;
    const std::string_view item = _text.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) return false;
    Tray t;
    t.name = std::string(item.substr(0, colon));
    // A name that cleaning would change, one too long included, cannot have come from `Record`.
    if (t.name.empty() || CleanName(t.name) != t.name) return false;
    std::string_view ids = item.substr(colon + 1);
    while (!ids.empty()) {
      const std::size_t comma = ids.find(',');
      std::int32_t id = 0;
      if (!IntText::parse(ids.substr(0, comma), id) || id < 0) return false;
      t.pieces.push_back(id);
      if (comma == std::string_view::npos) break;
      ids.remove_prefix(comma + 1);
      if (ids.empty()) return false;
    }
    trays.push_back(std::move(t));
  }
  out = std::move(trays);
  return true;
}

void PieceTrays::Save(PrefsStore& _prefs, const std::string& _saveKey) const {
  _prefs.setString(_saveKey + std::string(kKeySuffix), Record());
}

void PieceTrays::Forget(PrefsStore& _prefs, const std::string& _saveKey) {
  _prefs.deleteKey(_saveKey + std::string(kKeySuffix));
}

bool PieceTrays::Load(PrefsStore& _prefs, const std::string& _saveKey, Log& _log) {
  PuzzleController* p = puzzle_.get();
  if (!p) return false;
  const std::string key = _saveKey + std::string(kKeySuffix);
  // Existing trays are dropped before the record is looked at, whatever it turns out to hold.
  Attach(*p, {});
  if (!_prefs.hasKey(key)) {
    for (const std::string& n : DefaultNames()) Create(n);
    return true;
  }
  std::vector<Tray> saved;
  if (!ParseRecord(_prefs.getString(key), saved)) {
    _log.warning("Skipped the damaged trays of the saved progress " + key);
    for (const std::string& n : DefaultNames()) Create(n);
    return false;
  }
  // Thousands of pieces may come back into their trays: which are away is looked up once, and the
  // puzzle's list of loose pieces made again once at the end.
  std::vector<char> away(p->pieces.size(), 0);
  for (const std::int32_t id : p->movedPieces)
    if (id >= 0 && static_cast<std::size_t>(id) < away.size()) away[static_cast<std::size_t>(id)] = 1;
  bool any = false;
  for (const Tray& t : saved) {
    const std::size_t index = Create(t.name);
    for (const std::int32_t id : t.pieces) {
      // A piece that is home, or in a tray already (with its group), stays where it is.
      if (id < 0 || static_cast<std::size_t>(id) >= away.size() || !away[static_cast<std::size_t>(id)] ||
          TrayOf(id) >= 0)
        continue;
      any = putAway(index, id) || any;
    }
  }
  if (any) p->CreateUngroupedPiecesList();
  return true;
}

std::vector<Vec2> LayOutInRows(const std::vector<Vec2>& _sizes, RectF _area, RectF _keepClear, float _gap,
                               RectF* _used) {
  std::vector<Vec2> at(_sizes.size());
  if (_sizes.empty()) {
    if (_used) *_used = {_area.center().x, _area.center().y, 0, 0};
    return at;
  }
  // The frame counts as widened by the gap on all sides, and the comparisons are strict: with the
  // frame ending at x = 10 and a gap of 1, a box starting at 11 is clear.
  auto clashes = [&](float x, float y, Vec2 s) {
    return x < _keepClear.xMax() + _gap && x + s.x + _gap > _keepClear.x && y < _keepClear.yMax() + _gap &&
           y + s.y + _gap > _keepClear.y;
  };
  // Packs row by row from the top; false when the area's bottom is passed.
  auto pack = [&](RectF area) {
    float x = area.x, top = area.yMax(), rowHeight = 0;
    for (std::size_t i = 0; i < _sizes.size(); ++i) {
      const Vec2 s = _sizes[i];
      for (int tries = 0;; ++tries) {
        // The first test lets a box wider than the area stand alone at a row's start instead of
        // wrapping again and again.
        if (x > area.x && x + s.x > area.xMax()) {
          top -= rowHeight + _gap;
          x = area.x;
          rowHeight = 0;
        }
        const float y = top - s.y;
        // The limit on tries ends a search that keeps meeting the frame; the caller then grows the
        // area, as when the bottom is passed.
        if (y < area.y || tries > 4 * static_cast<int>(_sizes.size()) + 8) return false;
        if (clashes(x, y, s)) {
          // Past the frame, on this row, or the next row when the frame fills it.
          x = std::max(x + _gap, _keepClear.xMax() + _gap);
          if (x + s.x > area.xMax()) {
            // A row the frame blocks from its start has no height yet, so a quarter of the box's
            // height is used: height 4 and gap 1 move down by 2.
            top -= std::max(rowHeight, s.y * 0.25f) + _gap;
            x = area.x;
            rowHeight = 0;
          }
          continue;
        }
        at[i] = {x, y};
        x += s.x + _gap;
        rowHeight = std::max(rowHeight, s.y);
        break;
      }
    }
    return true;
  };
  // From the smallest area of the view's shape about its centre that could hold them, grown until they
  // fit: the layout stands in the middle of the view, as compact as the frame in it allows.
  float needed = 0;
  for (const Vec2 s : _sizes) needed += (s.x + _gap) * (s.y + _gap);
  const float room = std::max(1e-6f, _area.width * _area.height);
  // The root turns an area ratio into a side ratio: boxes needing 25 of 100 start at half the
  // width and height.
  float scale = std::clamp(std::sqrt(needed / room), 0.05f, 1.0f);
  auto scaled = [&](float k) {
    const Vec2 c = _area.center();
    return RectF{c.x - _area.width * k / 2, c.y - _area.height * k / 2, _area.width * k, _area.height * k};
  };
  // Each try places the boxes again from the first, overwriting the failed one. The scale may pass
  // 1, and the layout then reaches beyond `_area`.
  for (int grow = 0; grow < 80 && !pack(scaled(scale)); ++grow) scale *= 1.06f;
  if (_used) {
    float x0 = at[0].x, y0 = at[0].y, x1 = x0, y1 = y0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      x0 = std::min(x0, at[i].x);
      y0 = std::min(y0, at[i].y);
      x1 = std::max(x1, at[i].x + _sizes[i].x);
      y1 = std::max(y1, at[i].y + _sizes[i].y);
    }
    *_used = {x0, y0, x1 - x0, y1 - y0};
  }
  return at;
}

RectF ArrangeLoose(PuzzleController& _puzzle, RectF _area) {
  struct Unit {
    SceneNode* top;
    Box3 box;
    std::int32_t first;
  };
  std::vector<Unit> units;
  SceneNode& root = _puzzle.node();
  std::unordered_map<SceneNode*, std::size_t> unitOf;  // a group's entry, by its object
  for (const std::int32_t id : _puzzle.movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= _puzzle.pieces.size() || id == _puzzle.GetCurrentPieceId()) continue;
    const PuzzlePiece& piece = _puzzle.pieces[static_cast<std::size_t>(id)];
    SceneNode* n = piece.transform.get();
    if (!n) continue;
    SceneNode* top = PuzzlePieceGroup::GetGroupObjectIfPossible(n);
    // On the table only: not in a tray, not on its way home.
    if (top->parent() != &root || !n->activeInHierarchy()) continue;
    const Box3 b = piece.worldBounds();
    if (top == n) {
      units.push_back({top, b, id});
      continue;
    }
    // On first sight of a group the map stores the index its entry is about to get, so this must
    // come before the `push_back`.
    const auto [entry, fresh] = unitOf.try_emplace(top, units.size());
    if (fresh) {
      units.push_back({top, b, id});
      continue;
    }
    Unit& u = units[entry->second];
    u.box.encapsulate(b.min());
    u.box.encapsulate(b.max());
    // The moved list is in no picture order, so the group's smallest id is kept as its sort key.
    u.first = std::min(u.first, id);
  }
  // Rows of the picture come out in rows of the layout: neighbours in the picture lie near each other.
  std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.first < b.first; });
  std::vector<Vec2> sizes;
  sizes.reserve(units.size());
  for (const Unit& u : units) sizes.push_back({u.box.size().x, u.box.size().y});
  const Vec3 lo = _puzzle.puzzleBounds.min(), hi = _puzzle.puzzleBounds.max();
  const RectF frame{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  // Eight percent of the largest piece's shorter side: pieces of 1.5 by 1.25 lie 0.1 apart.
  const float gap = 0.08f * std::max(0.01f, std::min(_puzzle.maxPieceSize.x, _puzzle.maxPieceSize.y));
  RectF used;
  const std::vector<Vec2> at = LayOutInRows(sizes, _area, frame, gap, &used);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Vec3 min = units[i].box.min();
    const Vec3 p = units[i].top->position();
    // An object's origin need not be its box's corner, so it moves by the corner's shift: origin
    // 3, corner 2 and target 10 give 11.
    units[i].top->setPosition({p.x + at[i].x - min.x, p.y + at[i].y - min.y, p.z});
  }
  return used;
}

}  // namespace tess
