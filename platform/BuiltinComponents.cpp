// The engine's own components, registered for scene files and copies like the game's.
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIAnimation.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UILandscape.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"

namespace tess {

// Each block runs during static initialisation. The quoted names are separate from the C++
// members: renaming a member changes nothing for scene files, but renaming a string breaks those
// that use it.
TESS_COMPONENT(Camera) {
  // The field's kind follows from the member's type, here Bool and on the next line Float; a type
  // that describe() does not cover fails to compile.
  t.field("orthographic", &Camera::orthographic);
  t.field("orthographicSize", &Camera::orthographicSize);
  t.field("nearClipPlane", &Camera::nearClipPlane);
  t.field("farClipPlane", &Camera::farClipPlane);
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("isMainCamera", &Camera::isMainCamera);
  t.field("backgroundColor", &Camera::backgroundColor);
}

TESS_COMPONENT(SpriteRenderer) {
  t.field("sprite", &SpriteRenderer::sprite);
  t.field("color", &SpriteRenderer::color);
  t.field("sortingOrder", &SpriteRenderer::sortingOrder);
}

TESS_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("volume", &AudioSource::volume);
  // Operations take no argument or a bool, int, float or string, so playOneShot, which takes a
  // clip, could not be registered here. "Play" also exists on UIAnimation without a clash, as
  // operations are looked up within the target's class.
  t.operation("Play", &AudioSource::play);
  t.operation("Stop", &AudioSource::stop);
}

TESS_COMPONENT(UIRect) {
  t.field("anchorMin", &UIRect::anchorMin);
  t.field("anchorMax", &UIRect::anchorMax);
  t.field("offsetMin", &UIRect::offsetMin);
  t.field("offsetMax", &UIRect::offsetMax);
}

TESS_COMPONENT(UILandscape) {
  t.field("anchorMin", &UILandscape::anchorMin);
  t.field("anchorMax", &UILandscape::anchorMax);
  t.field("offsetMin", &UILandscape::offsetMin);
  t.field("offsetMax", &UILandscape::offsetMax);
}

TESS_COMPONENT(UIImage) {
  t.field("color", &UIImage::color);
  t.field("sprite", &UIImage::sprite);
  t.field("raycastTarget", &UIImage::raycastTarget);
  t.field("preserveAspect", &UIImage::preserveAspect);
}

TESS_COMPONENT(UIText) {
  t.field("text", &UIText::text);
  t.field("fontSize", &UIText::fontSize);
  t.field("color", &UIText::color);
  t.field("font", &UIText::font);
  t.field("raycastTarget", &UIText::raycastTarget);
}

TESS_COMPONENT(UIButton) {
  t.field("interactable", &UIButton::interactable);
  t.field("onClick", &UIButton::onClick);
}

TESS_COMPONENT(UIToggle) {
  t.field("interactable", &UIToggle::interactable);
  // Field access goes straight to the member's storage, so setting "isOn" this way does not call
  // setIsOn; the "SetIsOn" operation does.
  t.field("isOn", &UIToggle::isOnField);
  t.field("onValueChanged", &UIToggle::onValueChanged);
  t.operation("SetIsOn", &UIToggle::setIsOn);
}

TESS_COMPONENT(UISlider) {
  t.field("interactable", &UISlider::interactable);
  t.field("minValue", &UISlider::minValue);
  t.field("maxValue", &UISlider::maxValue);
  t.field("wholeNumbers", &UISlider::wholeNumbers);
  // The name "value" stands for the member `initialValue`; a bound event goes through setValue
  // instead.
  t.field("value", &UISlider::initialValue);
  t.field("onValueChanged", &UISlider::onValueChanged);
  // The argument is converted to setValue's parameter type, and a binding that passes none gives
  // that type's default value.
  t.operation("SetValue", &UISlider::setValue);
}

TESS_COMPONENT(UIAnimation) {
  t.field("clip", &UIAnimation::clip);
  t.operation("Play", &UIAnimation::play);
}

}  // namespace tess
