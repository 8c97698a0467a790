#include "puzzle/PuzzleController.h"

#include "platform/SpriteRenderer.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr double kBevelBudget = 0.004;  ///< seconds a frame may spend lighting pieces afresh

}  // namespace

void PuzzleController::bevelLoose() {
  if (!bevel || !prepared) {
    bevelLook.Clear();
    return;
  }
  // The loose pieces that draw themselves, and the groups drawn as one picture (whose outline is the
  // group's, so the edges the pieces share stay flat); the piece in hand first, then the rest.
  std::vector<PieceBevel::Target> targets;
  targets.reserve(movedPieces.size() + mosaics.groups.size());
  const auto add = [&targets](SpriteRenderer* r, bool first) {
    if (!r || !r->isLive()) return;
    const PieceBevel::Target t{r};
    if (first)
      targets.insert(targets.begin(), t);
    else
      targets.push_back(t);
  };
  for (Mosaics::OfGroup& g : mosaics.groups) {
    SpriteRenderer* r = g.mosaic.GetRenderer();
    const bool held = r && currentGroup && g.group.get() == &currentGroup->node();
    add(r, held);
  }
  for (const std::int32_t id : movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= pieces.size()) continue;
    add(dynamic_cast<SpriteRenderer*>(pieces[static_cast<std::size_t>(id)].renderer.get()), id == currentPiece);
  }
  bevelLook.Update(targets, kBevelBudget);
}

}  // namespace tess
