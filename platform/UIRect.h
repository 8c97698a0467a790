#pragma once

#include "core/RectF.h"
#include "core/Vec2.h"
#include "platform/Component.h"

namespace tess {

/// Places a UI node on the screen: anchors are fractions of the parent's rectangle (or of the screen),
/// offsets are points from the anchored corners (one point is the screen's `uiScale` pixels). Screen pixels have
/// their origin at the bottom-left. A `UILandscape` on the same node places it instead on a landscape screen.
class UIRect : public Component {
 public:
  UIRect() { placesUI_ = true; }
  UIRect(const UIRect&) = default;

  Vec2 anchorMin{0, 0};
  Vec2 anchorMax{1, 1};
  Vec2 offsetMin{0, 0};
  Vec2 offsetMax{0, 0};

  struct Placement {
    Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
  };
  /// The anchors and offsets that hold on the screen now: the node's `UILandscape` ones on a landscape
  /// screen, these fields otherwise.
  Placement placement() const;
  /// The rectangle on the screen, in pixels.
  RectF screenRect() const;
  /// Convenience: a fixed-size box centred on an anchor point.
  void placeCentered(Vec2 anchor, Vec2 sizePixels, Vec2 offset = {});
};

}  // namespace tess
