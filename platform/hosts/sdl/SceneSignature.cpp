/*
 * Walks the active part of the scene depth first and folds what it finds into one 64-bit number.
 * SceneSignature::of starts a fresh Hash with the screen's size, then visit adds each active node,
 * its enabled components and its children. Since addresses go in too, a fingerprint can be
 * compared only with others from the same run of the program. A drawn property that visit doesn't
 * add can change without changing the result.
 */
#include "platform/hosts/sdl/SceneSignature.h"

#include "platform/hosts/sdl/ComponentKind.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UILandscape.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"

#include <cmath>
#include <string>

namespace tess::sdl {

namespace {

class Hash {
 public:
  // Order counts, because the state is rotated before each word goes in. The multiplier is odd, so
  // two different words added to the same state leave different states.
  void add(std::uint64_t v) {
    // A whole word a step (a rotate, an xor and a multiply): a table of 10,000 pieces is hashed every
    // frame, and a byte a step cost milliseconds of it.
    h_ = (((h_ << 5) | (h_ >> 59)) ^ v) * 0x9E3779B97F4A7C15ull;
  }
  // Without this overload a pointer would convert to bool, and every non-null one would hash
  // alike.
  void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
  void add(bool b) { add(static_cast<std::uint64_t>(b ? 1 : 0)); }
  void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  /// Placements and sizes, to a ten-thousandth.
  void add(float v) {
    const double steps = std::nearbyint(static_cast<double>(v) * 1e4);
    // 1.23456 and 1.23462 both arrive here as 12346. NaN, infinities and values too large for 64
    // bits count as 0, since converting them to an integer is undefined.
    add(static_cast<std::uint64_t>(std::fabs(steps) < 9e18 ? static_cast<std::int64_t>(steps) : 0));
  }
  void add(Vec2 v) {
    add(v.x);
    add(v.y);
  }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(Quat q) {
    add(q.x);
    add(q.y);
    add(q.z);
    add(q.w);
  }
  /// Colours, in the steps a screen shows.
  void add(Rgba c) {
    // A component of 0.5 becomes 127.5 + 0.5 = 128. One that isn't finite counts as 0, as
    // converting NaN to int is undefined.
    for (const float f : {c.r, c.g, c.b, c.a})
      add(static_cast<int>((std::isfinite(f) ? std::fmin(std::fmax(f, 0.0f), 1.0f) : 0.0f) * 255.0f + 0.5f));
  }
  void add(const std::string& s) {
    // The length goes first so that "ab" then "c" differs from "a" then "bc".
    add(static_cast<std::uint64_t>(s.size()));
    for (const char ch : s) add(static_cast<std::uint64_t>(static_cast<unsigned char>(ch)));
  }
  void add(const SpritePtr& sprite) {
    add(sprite.get());
    if (!sprite) return;
    add(sprite->texture.get());
    // The address alone would stay the same when only the texture's version changes.
    if (sprite->texture) add(sprite->texture->version());
    add(Vec2{sprite->rect.x, sprite->rect.y});
    add(Vec2{sprite->rect.width, sprite->rect.height});
    add(sprite->pivot);
    add(sprite->pixelsPerUnit);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ull;
};

void visit(const SceneNode& node, Hash& h) {
  // An inactive node hides its whole subtree, so its children are not visited either.
  if (!node.activeSelf()) return;
  h.add(&node);
  // Local values are enough: a parent's are hashed before its children's, so moving the parent
  // alone already changes the result.
  h.add(node.localPosition());
  h.add(node.localRotation());
  h.add(node.localScale());
  for (const auto& c : node.components()) {
    const Component* component = c.get();
    if (!component->enabled()) continue;
    h.add(static_cast<const void*>(component));
    // The casts below need no check, because kindOf names a kind only after a dynamic_cast to that
    // class has succeeded for the component's type.
    switch (kindOf(*component)) {
      case ComponentKind::Sprite: {
        const auto* sr = static_cast<const SpriteRenderer*>(component);
        h.add(sr->drawn());
        h.add(sr->color);
        h.add(sr->sharedMaterial() ? sr->sharedMaterial()->color : Rgba{});
        h.add(sr->sortingOrder);
        break;
      }
      case ComponentKind::Camera: {
        const auto* cam = static_cast<const Camera*>(component);
        h.add(cam->orthographic);
        h.add(cam->orthographicSize);
        h.add(cam->fieldOfView);
        h.add(cam->isMainCamera);
        h.add(cam->backgroundColor);
        break;
      }
      case ComponentKind::UIRect: {
        const auto* rect = static_cast<const UIRect*>(component);
        h.add(rect->anchorMin);
        h.add(rect->anchorMax);
        h.add(rect->offsetMin);
        h.add(rect->offsetMax);
        break;
      }
      case ComponentKind::UILandscape: {
        const auto* landscape = static_cast<const UILandscape*>(component);
        h.add(landscape->anchorMin);
        h.add(landscape->anchorMax);
        h.add(landscape->offsetMin);
        h.add(landscape->offsetMax);
        break;
      }
      case ComponentKind::UIImage: {
        const auto* image = static_cast<const UIImage*>(component);
        h.add(image->color);
        h.add(image->sprite);
        h.add(image->preserveAspect);
        break;
      }
      case ComponentKind::UIText: {
        const auto* text = static_cast<const UIText*>(component);
        h.add(text->text);
        h.add(text->fontSize);
        h.add(text->color);
        h.add(static_cast<int>(text->alignment));
        h.add(text->font.get());
        break;
      }
      case ComponentKind::UIButton: {
        const auto* button = static_cast<const UIButton*>(component);
        h.add(button->interactable);
        h.add(button->pressed());
        break;
      }
      case ComponentKind::UIToggle: {
        const auto* toggle = static_cast<const UIToggle*>(component);
        h.add(toggle->interactable);
        h.add(toggle->isOn());
        break;
      }
      case ComponentKind::UISlider: {
        const auto* slider = static_cast<const UISlider*>(component);
        h.add(slider->interactable);
        h.add(slider->value());
        break;
      }
      // Such a component still counts through its address, so enabling or disabling it changes the
      // fingerprint.
      case ComponentKind::Other:
        break;
    }
  }
  for (std::size_t i = 0; i < node.childCount(); ++i) visit(*node.child(i), h);
}

}  // namespace

std::uint64_t SceneSignature::of(Engine& engine) {
  Hash h;
  h.add(engine.screen().width);
  h.add(engine.screen().height);
  const Scene& scene = engine.scene();
  for (std::size_t i = 0; i < scene.rootCount(); ++i) visit(*scene.root(i), h);
  return h.value();
}

}  // namespace tess::sdl
