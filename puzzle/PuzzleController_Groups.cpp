#include "puzzle/PuzzleController.h"

#include "puzzle/detail/OverlapOnTable.h"

#include <algorithm>
#include <vector>

namespace tess {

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
      // A hidden piece (the edge filter) is not on the table: it joins nothing.
      parents[id] = n && n->activeInHierarchy() ? n->parent() : nullptr;
      boxes[id] = pieces[id].worldBounds();
    }
  };
  measure();
  for (std::size_t k = 0; k < movedPieces.size(); ++k) {
    const std::int32_t curId = movedPieces[k];
    PuzzlePiece& cur = pieces[curId];
    currentObjectTransform = cur.transform;
    if (!cur.transform || !parents[curId]) continue;
    SceneNode* curParent = parents[curId];
    const bool grouped = curParent != root;
    const Box3 curBox = boxes[curId];
    for (const std::int32_t j : movedPieces) {
      if (j == curId || !parents[j] || (grouped && parents[j] == curParent)) continue;
      // Two loose pieces that are not neighbours in the picture cannot join: no need to try.
      if (!grouped && parents[j] == root && !PuzzlePieceGroup::AreNeighbours(cur, pieces[j], allowedDistance)) continue;
      if (detail::overlapOnTable(curBox, boxes[j])) overlappedPieces.push_back(&pieces[j]);
    }
    bool moved = false;
    for (PuzzlePiece* e : overlappedPieces) moved = PuzzlePieceGroup::MergeGroupsOrPieces(cur, *e, *this) || moved;
    overlappedPieces.clear();
    if (moved) measure();
  }
  CreateUngroupedPiecesList();
}

}  // namespace tess
