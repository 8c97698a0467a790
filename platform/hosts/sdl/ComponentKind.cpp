#include "platform/hosts/sdl/ComponentKind.h"

#include "platform/Camera.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UILandscape.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"

#include <array>
#include <cstdint>
#include <typeinfo>

namespace tess::sdl {

namespace {

// The same order of tests as the passes made one by one: a class deriving from two of them counts as
// the first.
ComponentKind testKind(const Component& c) {
  if (dynamic_cast<const SpriteRenderer*>(&c)) return ComponentKind::Sprite;
  if (dynamic_cast<const Camera*>(&c)) return ComponentKind::Camera;
  if (dynamic_cast<const UIRect*>(&c)) return ComponentKind::UIRect;
  if (dynamic_cast<const UILandscape*>(&c)) return ComponentKind::UILandscape;
  if (dynamic_cast<const UIImage*>(&c)) return ComponentKind::UIImage;
  if (dynamic_cast<const UIText*>(&c)) return ComponentKind::UIText;
  if (dynamic_cast<const UIButton*>(&c)) return ComponentKind::UIButton;
  if (dynamic_cast<const UIToggle*>(&c)) return ComponentKind::UIToggle;
  if (dynamic_cast<const UISlider*>(&c)) return ComponentKind::UISlider;
  return ComponentKind::Other;
}

struct Slot {
  const std::type_info* type = nullptr;
  ComponentKind kind = ComponentKind::Other;
};

}  // namespace

ComponentKind kindOf(const Component& component) {
  // A small open table keyed by the class's type record (one a thread: hosts may draw on several); a full
  // table (more classes than a game has) falls back to the type tests.
  thread_local std::array<Slot, 256> table;
  const std::type_info* type = &typeid(component);
  std::size_t at = (reinterpret_cast<std::uintptr_t>(type) >> 4) % table.size();
  for (std::size_t probe = 0; probe < table.size(); ++probe, at = (at + 1) % table.size()) {
    Slot& slot = table[at];
    if (slot.type == type) return slot.kind;
    if (!slot.type) {
      slot.type = type;
      slot.kind = testKind(component);
      return slot.kind;
    }
  }
  return testKind(component);
}

}  // namespace tess::sdl
