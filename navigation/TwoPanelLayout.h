#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

namespace tess {

class UIRect;

/// Two panels that share the screen: one above the other on an upright screen, side by side on a turned
/// one, laid out again whenever the screen changes shape. Each panel's contents sit inside it.
class TwoPanelLayout : public Component {
 public:
  Ref<UIRect> first;    ///< the top panel upright, the left one turned
  Ref<UIRect> second;   ///< the bottom panel upright, the right one turned
  float share = 0.45f;  ///< the first panel's share of the screen's longer side

  TwoPanelLayout() = default;
  TwoPanelLayout(const TwoPanelLayout&) = default;

  void onStart() override;
  void onFrame() override;

 private:
  void layOut();
  int laidOutFor_ = -1;  ///< 1 upright, 0 turned, -1 not yet
};

}  // namespace tess
