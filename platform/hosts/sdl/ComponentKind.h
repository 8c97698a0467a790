#pragma once

#include <cstdint>

namespace tess {
class Component;
}

namespace tess::sdl {

/// What the host's passes over a scene draw or fingerprint of a component.
enum class ComponentKind : std::uint8_t {
  Other,
  Sprite,  ///< a SpriteRenderer
  Camera,
  UIRect,
  UILandscape,
  UIImage,
  UIText,
  UIButton,
  UIToggle,
  UISlider,
};

/// The kind of `component`, found by a type test once per class and then remembered by the class: a table
/// of 10,000 pieces is walked several times a frame, and a chain of type tests on each of its components
/// cost more than the drawing itself.
ComponentKind kindOf(const Component& component);

}  // namespace tess::sdl
