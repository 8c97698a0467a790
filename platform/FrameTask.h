#pragma once

#include "platform/Coroutine.h"

#include <exception>
#include <functional>
#include <utility>

namespace tess {

/// A resumable routine that the engine resumes once per frame, or when its wait ends, until it finishes.
/// A task does nothing until it is started with `Component::startTask`, which runs it at once up to its
/// first wait, inside the starting call. Write one as a coroutine returning `FrameTask`:
///
///   FrameTask Glide() { while (far()) { step(); co_await NextFrame{}; } }
class FrameTask {
 public:
  struct promise_type {
    /// Null: resume in the next frame. Set: resume in the first frame in which it holds.
    std::function<bool()> until;

    FrameTask get_return_object() { return FrameTask{co::coroutine_handle<promise_type>::from_promise(*this)}; }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = co::coroutine_handle<promise_type>;

  FrameTask() = default;
  explicit FrameTask(Handle h) : handle_(h) {}
  FrameTask(FrameTask&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  FrameTask& operator=(FrameTask&& o) noexcept {
    if (this != &o) {
      destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  FrameTask(const FrameTask&) = delete;
  FrameTask& operator=(const FrameTask&) = delete;
  ~FrameTask() { destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  /// Hands the coroutine over to the scheduler.
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Waits until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h) noexcept { h.promise().until = nullptr; }
  void await_resume() const noexcept {}
};

/// Waits until `condition` holds; checked at once and then once per frame.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(FrameTask::Handle h) { h.promise().until = condition; }
  void await_resume() const noexcept {}
};

/// Waits until a request (anything with `isDone()`) has completed.
template <class Request>
WaitUntil waitFor(const Request& request) {
  return WaitUntil{[&request] { return request.isDone(); }};
}

}  // namespace tess
