/*
 * Splits the screen between two panels, one above the other when it is upright and side by side
 * otherwise. The check runs every frame, but the panels are placed again only when the orientation
 * flips, so a changed share shows only after the next flip.
 */
#include "navigation/TwoPanelLayout.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/UIRect.h"

#include <algorithm>

namespace tess {

TESS_COMPONENT(TwoPanelLayout) {
  t.field("first", &TwoPanelLayout::first);
  t.field("second", &TwoPanelLayout::second);
  t.field("share", &TwoPanelLayout::share);
}

void TwoPanelLayout::onStart() { layOut(); }

void TwoPanelLayout::onFrame() { layOut(); }

void TwoPanelLayout::layOut() {
  const Screen& screen = engine().screen();
  // A square screen counts as not upright.
  const int upright = screen.height > screen.width ? 1 : 0;
  if (upright == laidOutFor_) return;
  laidOutFor_ = upright;
  const float s = std::clamp(share, 0.0f, 1.0f);
  auto place = [](UIRect* rect, Vec2 min, Vec2 max) {
    if (!rect) return;
    rect->anchorMin = min;
    rect->anchorMax = max;
    // Zero offsets put the panel's edges exactly on its anchors.
    rect->offsetMin = rect->offsetMax = Vec2{};
  };
  if (upright) {
    place(first.get(), {0, 1 - s}, {1, 1});
    place(second.get(), {0, 0}, {1, 1 - s});
  } else {
    place(first.get(), {0, 0}, {s, 1});
    place(second.get(), {s, 0}, {1, 1});
  }
}

}  // namespace tess
