/*
 * Mirrors a generator's cutting state into the UI: show() reads it afresh on every pass, so
 * nothing is remembered between frames and no call has to announce that a cut begins or ends.
 */
#include "generation/CutProgressBar.h"

#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/ComponentRegistry.h"
#include "platform/SceneNode.h"
#include "platform/UIRect.h"

#include <algorithm>

namespace tess {

TESS_COMPONENT(CutProgressBar) {
  t.field("generator", &CutProgressBar::generator);
  t.field("panel", &CutProgressBar::panel);
  t.field("fill", &CutProgressBar::fill);
}

void CutProgressBar::onStart() { show(); }

// After the frame's tasks have cut their share, so that the frame drawn next shows it.
void CutProgressBar::onAfterUpdates() { show(); }

void CutProgressBar::show() {
  SceneNode* shown = panel.get();
  if (!shown) return;
  const PuzzleGenerator_Runtime* cutter = generator.get();
  const bool cutting = cutter && cutter->cutting();
  if (shown->activeSelf() != cutting) shown->setActive(cutting);
  if (!cutting) return;
  if (UIRect* bar = fill.get()) {
    bar->anchorMin.x = 0;
    // A progress of 0.25 puts the right anchor a quarter of the way across the parent.
    bar->anchorMax.x = std::clamp(cutter->cutProgress(), 0.0f, 1.0f);
  }
}

}  // namespace tess
