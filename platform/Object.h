#pragma once

#include <memory>
#include <type_traits>

namespace tess {

/// Base of engine-owned objects (scene nodes, components) that may die mid-game.
/// A `Ref` to one reads as empty once the object is gone.
class Object {
 public:
  Object() = default;
  Object(const Object&) : life_(std::make_shared<char>(0)) {}  // a copy is a new object
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  const std::shared_ptr<char>& life() const { return life_; }

 private:
  std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

/// Checked observer of an engine-owned object: empty when unset or when the object was destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Object*>(p)->life();
  }
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : ptr_(o.get()) {
    if (ptr_) life_ = static_cast<const Object*>(ptr_)->life();
  }

  T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  /// The raw pointer even if the object has died; only for identity checks and remapping.
  T* rawUnchecked() const { return ptr_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> life_;
};

}  // namespace tess
