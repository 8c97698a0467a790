/*
 * Lays a dropped piece, or the whole group it belongs to, on top of the pile that the moved pieces
 * form on the table.
 */
#include "puzzle/PuzzleController.h"

#include "puzzle/detail/PileScan.h"

namespace tess {

void PuzzleController::bringToFront(PuzzlePiece& dropped) {
  SceneNode* obj = PuzzlePieceGroup::GetGroupObjectIfPossible(dropped.transform.get());
  if (!obj) return;
  detail::PileScan pile(node(), *obj, pieces.size(), movedPieces.size());
  for (const std::int32_t id : movedPieces)
    if (SceneNode* n = pieces[id].transform.get()) pile.add(id, *n);
  pile.layOnTop(dragOffsetZ);
}

}  // namespace tess
