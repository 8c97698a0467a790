#pragma once

#include "core/Quat.h"
#include "core/Rgba.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "platform/Argument.h"
#include "platform/AudioClip.h"
#include "platform/Component.h"
#include "platform/Font.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/TextureImage.h"
#include "platform/UIEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

namespace tess {

class SceneNode;

/// The kinds of public field a scene file can set.
enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Rgba,
  NodeRef,       ///< Ref<SceneNode>
  ComponentRef,  ///< Ref<T> for a component class T
  Texture,
  Sprite,
  AudioClip,
  Material,
  Font,    ///< shared assets
  Event,   ///< UIEvent: bindings to operations of components
  List,    ///< std::vector of one of the kinds above (or of a registered struct)
  Struct,  ///< a plain record with fields of its own
};

/// One public field, type-erased. `address` maps the owning object (a component, or a struct entry)
/// to the field's storage; the storage's C++ type follows from `kind`.
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  std::function<void*(void* owner)> address;

  // ComponentRef: the referenced class, and checked access to a Ref<T> at a field address.
  std::type_index componentType = typeid(void);
  std::function<bool(void* field, Component* value)> setComponent;  ///< false when of the wrong class
  std::function<Component*(void* field)> getComponent;
  std::function<Component*(void* field)> getComponentUnchecked;  ///< even if the target has died

  // List: element description (its `address` maps an element pointer to itself), size and access.
  std::shared_ptr<FieldInfo> element;
  std::function<std::size_t(void* field)> listSize;
  std::function<void(void* field, std::size_t)> listResize;
  std::function<void*(void* field, std::size_t)> listAt;

  // Struct: its fields, with `address` relative to the struct.
  std::vector<FieldInfo> members;
  std::string structName;
};

struct OperationInfo {
  std::string name;
  ArgKind argument = ArgKind::None;
  std::function<void(Component&, const Argument&)> invoke;
};

/// What is known about one component class.
struct ComponentTypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* field(std::string_view fieldName) const;
  const OperationInfo* operation(std::string_view opName) const;
};

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};

}  // namespace detail

/// Builds the field list of a component class or of a struct.
template <class Owner>
class FieldListBuilder {
 public:
  explicit FieldListBuilder(std::vector<FieldInfo>& out) : out_(out) {}

  /// A field of a kind listed in FieldKind.
  template <class F, class C>
  FieldListBuilder& field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, Owner>, "the field belongs to the registered class or a base of it");
    FieldInfo info = describe<F>();
    info.name = std::move(name);
    info.address = [member](void* owner) -> void* { return &(static_cast<C&>(*static_cast<Owner*>(owner)).*member); };
    out_.push_back(std::move(info));
    return *this;
  }
  /// A field holding a plain record, or a list of them; `describeMembers` registers the record's fields.
  template <class F, class C, class D>
  FieldListBuilder& record(std::string name, F C::*member, std::string structName, D describeMembers) {
    FieldInfo info;
    if constexpr (detail::IsVector<F>::value) {
      using E = typename detail::IsVector<F>::Element;
      info = listOf<F>(structInfo<E>(structName, describeMembers));
    } else {
      info = structInfo<F>(structName, describeMembers);
    }
    info.name = std::move(name);
    info.address = [member](void* owner) -> void* { return &(static_cast<C&>(*static_cast<Owner*>(owner)).*member); };
    out_.push_back(std::move(info));
    return *this;
  }

  template <class F>
  static FieldInfo describe() {
    FieldInfo info;
    if constexpr (std::is_same_v<F, bool>)
      info.kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<F, std::int32_t>)
      info.kind = FieldKind::Int;
    else if constexpr (std::is_same_v<F, float>)
      info.kind = FieldKind::Float;
    else if constexpr (std::is_same_v<F, std::string>)
      info.kind = FieldKind::String;
    else if constexpr (std::is_same_v<F, Vec2>)
      info.kind = FieldKind::Vec2;
    else if constexpr (std::is_same_v<F, Vec3>)
      info.kind = FieldKind::Vec3;
    else if constexpr (std::is_same_v<F, Vec4>)
      info.kind = FieldKind::Vec4;
    else if constexpr (std::is_same_v<F, Quat>)
      info.kind = FieldKind::Quat;
    else if constexpr (std::is_same_v<F, Rgba>)
      info.kind = FieldKind::Rgba;
    else if constexpr (std::is_same_v<F, TexturePtr>)
      info.kind = FieldKind::Texture;
    else if constexpr (std::is_same_v<F, SpritePtr>)
      info.kind = FieldKind::Sprite;
    else if constexpr (std::is_same_v<F, AudioClipPtr>)
      info.kind = FieldKind::AudioClip;
    else if constexpr (std::is_same_v<F, MaterialPtr>)
      info.kind = FieldKind::Material;
    else if constexpr (std::is_same_v<F, FontPtr>)
      info.kind = FieldKind::Font;
    else if constexpr (std::is_same_v<F, Ref<SceneNode>>)
      info.kind = FieldKind::NodeRef;
    else if constexpr (std::is_same_v<F, UIEvent>)
      info.kind = FieldKind::Event;
    else if constexpr (detail::IsRef<F>::value) {
      using T = typename detail::IsRef<F>::Target;
      static_assert(std::is_base_of_v<Component, T>, "a Ref field refers to a node or a component");
      info.kind = FieldKind::ComponentRef;
      info.componentType = typeid(T);
      info.setComponent = [](void* field, Component* value) {
        auto* ref = static_cast<Ref<T>*>(field);
        if (!value) {
          ref->reset();
          return true;
        }
        T* t = dynamic_cast<T*>(value);
        if (!t) return false;
        *ref = Ref<T>(t);
        return true;
      };
      info.getComponent = [](void* field) -> Component* { return static_cast<Ref<T>*>(field)->get(); };
      info.getComponentUnchecked = [](void* field) -> Component* {
        return static_cast<Ref<T>*>(field)->rawUnchecked();
      };
    } else if constexpr (detail::IsVector<F>::value) {
      using E = typename detail::IsVector<F>::Element;
      return listOf<F>(describe<E>());
    } else {
      static_assert(sizeof(F) == 0, "this field type cannot be registered; use record() for structs");
    }
    return info;
  }

 private:
  template <class V>
  static FieldInfo listOf(FieldInfo element) {
    FieldInfo info;
    info.kind = FieldKind::List;
    element.address = [](void* e) -> void* { return e; };
    info.element = std::make_shared<FieldInfo>(std::move(element));
    info.listSize = [](void* f) { return static_cast<V*>(f)->size(); };
    info.listResize = [](void* f, std::size_t n) { static_cast<V*>(f)->resize(n); };
    info.listAt = [](void* f, std::size_t i) -> void* { return &(*static_cast<V*>(f))[i]; };
    return info;
  }
  template <class S, class D>
  static FieldInfo structInfo(std::string structName, D describeMembers) {
    FieldInfo info;
    info.kind = FieldKind::Struct;
    info.structName = std::move(structName);
    FieldListBuilder<S> b(info.members);
    describeMembers(b);
    return info;
  }

  std::vector<FieldInfo>& out_;
};

/// Registers one component class: its type name, public fields and UI-reachable operations.
/// Use it once, next to the class, in its source file:
///
///   TESS_COMPONENT(PuzzleController) {
///     t.field("allowedDistance", &PuzzleController::allowedDistance);
///     t.operation("ShufflePuzzle", &PuzzleController::ShufflePuzzle);
///   }
template <class T>
class ComponentTypeBuilder : public FieldListBuilder<T> {
 public:
  explicit ComponentTypeBuilder(ComponentTypeInfo& info) : FieldListBuilder<T>(info.fields), info_(info) {}

  template <class R, class C>
  ComponentTypeBuilder& operation(std::string name, R (C::*fn)()) {
    add(std::move(name), ArgKind::None, [fn](Component& c, const Argument&) { (static_cast<T&>(c).*fn)(); });
    return *this;
  }
  template <class R, class C, class A>
  ComponentTypeBuilder& operation(std::string name, R (C::*fn)(A)) {
    using P = std::remove_cvref_t<A>;
    constexpr ArgKind kind = std::is_same_v<P, bool>           ? ArgKind::Bool
                             : std::is_same_v<P, std::int32_t> ? ArgKind::Int
                             : std::is_same_v<P, float>        ? ArgKind::Float
                             : std::is_same_v<P, std::string>  ? ArgKind::String
                                                               : ArgKind::None;
    static_assert(kind != ArgKind::None, "UI operations take no argument, or a bool, int, float or string");
    add(std::move(name), kind, [fn](Component& c, const Argument& a) { (static_cast<T&>(c).*fn)(convert<P>(a)); });
    return *this;
  }

 private:
  template <class P>
  static P convert(const Argument& a) {
    if (const P* p = std::get_if<P>(&a)) return *p;
    if constexpr (std::is_arithmetic_v<P>) {
      if (auto* b = std::get_if<bool>(&a)) return static_cast<P>(*b);
      if (auto* i = std::get_if<std::int32_t>(&a)) return static_cast<P>(*i);
      if (auto* f = std::get_if<float>(&a)) return static_cast<P>(*f);
    }
    return P{};
  }
  void add(std::string name, ArgKind kind, std::function<void(Component&, const Argument&)> fn) {
    info_.operations.push_back({std::move(name), kind, std::move(fn)});
  }
  ComponentTypeInfo& info_;
};

/// Every registered component class, by name and by C++ type.
class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  template <class T, class D>
  bool add(std::string name, D describe) {
    ComponentTypeInfo info;
    info.name = std::move(name);
    info.type = typeid(T);
    if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T>)
      info.clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
    ComponentTypeBuilder<T> b(info);
    describe(b);
    return insert(std::move(info));
  }

  const ComponentTypeInfo* find(std::string_view name) const;
  const ComponentTypeInfo* find(std::type_index type) const;
  const ComponentTypeInfo* typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }
  std::vector<const ComponentTypeInfo*> all() const;

  /// Calls the named operation of `target` with `argument` (converted to what the operation takes).
  /// False, with an error in the log, when the class has no such operation.
  bool invoke(Component& target, std::string_view operation, const Argument& argument) const;

 private:
  bool insert(ComponentTypeInfo info);
  std::map<std::string, ComponentTypeInfo, std::less<>> byName_;
  std::map<std::type_index, std::string> byType_;
};

#define TESS_DETAIL_CAT2(a, b) a##b
#define TESS_DETAIL_CAT(a, b) TESS_DETAIL_CAT2(a, b)

/// Registers component class `Type` under its own name; the block that follows describes it through `t`.
#define TESS_COMPONENT(Type) TESS_COMPONENT_NAMED(Type, #Type)
#define TESS_COMPONENT_NAMED(Type, Name)                                                                \
  static void TESS_DETAIL_CAT(tessDescribe_, __LINE__)(::tess::ComponentTypeBuilder<Type> & t);         \
  [[maybe_unused]] static const bool TESS_DETAIL_CAT(tessRegistered_, __LINE__) =                       \
      ::tess::ComponentRegistry::instance().add<Type>(Name, [](::tess::ComponentTypeBuilder<Type>& b) { \
        TESS_DETAIL_CAT(tessDescribe_, __LINE__)(b);                                                    \
      });                                                                                               \
  static void TESS_DETAIL_CAT(tessDescribe_, __LINE__)([[maybe_unused]] ::tess::ComponentTypeBuilder<Type> & t)

}  // namespace tess
