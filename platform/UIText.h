#pragma once

#include "core/Rgba.h"
#include "platform/Component.h"
#include "platform/Font.h"

#include <string>

namespace tess {

enum class TextAlignment { Left, Center, Right };

/// A text label inside its node's rectangle.
class UIText : public Component {
 public:
  std::string text;
  float fontSize = 24;  ///< points (one point is the screen's `uiScale` pixels)
  Rgba color = Rgba::white();
  TextAlignment alignment = TextAlignment::Center;
  FontPtr font;  ///< optional: the host's default font otherwise
  bool raycastTarget = false;
};

}  // namespace tess
