#pragma once

#include "platform/Component.h"
#include "platform/UIEvent.h"

namespace tess {

/// A button: a press and release over it, while `interactable`, invokes `onClick`.
class UIButton : public Component {
 public:
  bool interactable = true;
  UIEvent onClick;
  /// Held down by the pointer right now (for the pressed look).
  bool pressed() const { return pressed_; }
  void setPressed(bool p) { pressed_ = p; }

 private:
  bool pressed_ = false;
};

}  // namespace tess
