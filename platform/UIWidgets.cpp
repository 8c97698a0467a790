// The engine's own UI widgets: event lists, placement, toggles and sliders.
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIEvent.h"
#include "platform/UILandscape.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIToggle.h"

#include <cmath>

namespace tess {

void UIEvent::invoke(const Argument& widgetValue) const {
  // Copies: a bound operation may change this list (a button that rebuilds its own panel).
  const auto bindingsNow = bindings;
  const auto listenersNow = listeners_;
  for (const auto& b : bindingsNow) {
    Component* target = b.target.get();
    if (!target) continue;
    ComponentRegistry::instance().invoke(*target, b.operation, b.useWidgetValue ? widgetValue : b.argument);
  }
  for (const auto& l : listenersNow) l(widgetValue);
}

UIRect::Placement UIRect::placement() const {
  if (attached() && !engine().screen().portrait())
    if (const auto* l = node().getComponent<UILandscape>(); l && l->enabled())
      return {l->anchorMin, l->anchorMax, l->offsetMin, l->offsetMax};
  return {anchorMin, anchorMax, offsetMin, offsetMax};
}

RectF UIRect::screenRect() const {
  RectF parentRect;
  const UIRect* parentUI = nullptr;
  // Nodes without a UIRect are passed over, so a rect below plain nodes is laid out in its nearest
  // UI ancestor, or in the whole screen when there is none.
  for (const SceneNode* n = node().parent(); n && !parentUI; n = n->parent()) parentUI = n->getComponent<UIRect>();
  if (parentUI) {
    parentRect = parentUI->screenRect();
  } else {
    const Screen& s = engine().screen();
    parentRect = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  }
  const float k = attached() ? engine().screen().uiScale : 1.0f;  // offsets are points
  const Placement p = placement();
  // With a parent at x 0 and 800 wide, both x anchors at 0.5, offsets of -50 and 50 and a scale of
  // 2, x0 is 400 - 100 = 300 and x1 is 500: a width of 200.
  const float x0 = parentRect.x + parentRect.width * p.anchorMin.x + p.offsetMin.x * k;
  const float y0 = parentRect.y + parentRect.height * p.anchorMin.y + p.offsetMin.y * k;
  const float x1 = parentRect.x + parentRect.width * p.anchorMax.x + p.offsetMax.x * k;
  const float y1 = parentRect.y + parentRect.height * p.anchorMax.y + p.offsetMax.y * k;
  return {x0, y0, x1 - x0, y1 - y0};
}

void UIRect::placeCentered(Vec2 anchor, Vec2 sizePixels, Vec2 offset) {
  // With both anchors on one point the parent's size cannot stretch the box; its size comes from
  // the offsets alone.
  anchorMin = anchorMax = anchor;
  offsetMin = offset - sizePixels * 0.5f;
  offsetMax = offset + sizePixels * 0.5f;
}

void UIToggle::setIsOn(bool on) {
  if (on == isOn_) return;
  // Stored before the event, so a listener reading isOn sees the new state, and one setting the
  // same state again returns early.
  isOn_ = on;
  onValueChanged.invoke(Argument{on});
}

void UISlider::setValueWithoutNotify(float v) {
  // The limits may come in either order: 10 and 0 clamp like 0 and 10.
  const float lo = minValue < maxValue ? minValue : maxValue;
  const float hi = minValue < maxValue ? maxValue : minValue;
  v = v < lo ? lo : (v > hi ? hi : v);
  if (wholeNumbers) v = std::round(v);
  value_ = v;
}

void UISlider::setValue(float v) {
  const float old = value_;
  setValueWithoutNotify(v);
  // Compares what was stored, not what was asked for: with a maximum of 1, going from 1 to 1.4
  // clamps to 1 and reports nothing.
  if (value_ != old) onValueChanged.invoke(Argument{value_});
}

float UISlider::normalizedValue() const {
  // Equal limits give 0 instead of a division by zero. Reversed limits work too: from 10 to 0, a
  // value of 2.5 gives -7.5 / -10 = 0.75.
  return maxValue != minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

}  // namespace tess
