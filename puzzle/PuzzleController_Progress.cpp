#include "puzzle/PuzzleController.h"

#include "core/FloatText.h"
#include "core/IntText.h"
#include "platform/Engine.h"
#include "puzzle/PieceTrays.h"
#include "puzzle/detail/MovedIndexScope.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace tess {

namespace {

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

}  // namespace

std::string PuzzleController::FormatFloat(float value) { return FloatText::format(value); }

bool PuzzleController::ParseFloat(std::string_view text, float& value) { return FloatText::parse(text, value); }

bool PuzzleController::ParseInt(std::string_view text, std::int32_t& value) { return IntText::parse(text, value); }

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
  // Every piece comes out of the trays with the reset: a tray record would name pieces now scattered anew.
  PieceTrays::Forget(prefs, _saveKey);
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

}  // namespace tess
