#pragma once

#include "core/Vec2.h"
#include "platform/Component.h"

namespace tess {

/// Where a UI node sits on a landscape screen (as wide as it is tall, or wider): anchors and offsets as
/// in the node's `UIRect`, whose own fields then hold on a portrait screen only. The node takes the
/// placement of the screen's shape at once, in the frame the screen turns, for drawing and for taps.
class UILandscape : public Component {
 public:
  UILandscape() = default;
  UILandscape(const UILandscape&) = default;

  Vec2 anchorMin{0, 0};
  Vec2 anchorMax{1, 1};
  Vec2 offsetMin{0, 0};
  Vec2 offsetMax{0, 0};
};

}  // namespace tess
