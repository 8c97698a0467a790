#pragma once

// The coroutine types that frame tasks are made of. An older standard library (the browser build's)
// still keeps them under std::experimental; the rest of the engine names them through tess::co.
#if __has_include(<coroutine>)
#include <coroutine>
namespace tess::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace tess::co
#else
#include <experimental/coroutine>
// The compiler would rather see std::coroutine_traits, which this library does not have yet.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace tess::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace tess::co
#endif
