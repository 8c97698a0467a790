#pragma once

#include "platform/Component.h"
#include "platform/UIEvent.h"

namespace tess {

/// A horizontal slider reporting a float; dragging along it sets the value.
class UISlider : public Component {
 public:
  bool interactable = true;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float initialValue = 0;  ///< the value a scene file gives; applied when the slider is created
  UIEvent onValueChanged;  ///< widget value: the new value (float)

  float value() const { return value_; }
  /// Clamps (and rounds with `wholeNumbers`); invokes `onValueChanged` when the value changed.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  /// The fraction 0..1 of the track that the value stands at.
  float normalizedValue() const;

  void onCreate() override { setValueWithoutNotify(initialValue); }

 private:
  float value_ = 0;
};

}  // namespace tess
