#pragma once

#include "platform/Component.h"
#include "platform/UIEvent.h"

namespace tess {

/// An on/off switch; a click flips it. Setting its state from code also reports the change.
class UIToggle : public Component {
 public:
  bool interactable = true;
  UIEvent onValueChanged;  ///< widget value: the new state (bool)

  bool isOn() const { return isOn_; }
  /// Changes the state; invokes `onValueChanged` when it changed.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { isOn_ = on; }

  bool isOnField = true;  ///< the state a scene file gives; applied when the toggle is created

  void onCreate() override { isOn_ = isOnField; }

 private:
  bool isOn_ = true;
};

}  // namespace tess
