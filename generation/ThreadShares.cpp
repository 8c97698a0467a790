/*
 * Runs one function over numbered shares, on helper threads where the build has them and otherwise
 * on the calling thread, and counts the processors available for that.
 */
#include "generation/ThreadShares.h"

#include <system_error>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif
#include <thread>
#include <vector>

namespace tess {

void ThreadShares::run(std::size_t _shares, const std::function<void(std::size_t, std::size_t)>& _work) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < _shares; ++t) helpers.emplace_back(_work, t, _shares);
  } catch (const std::system_error&) {
    // No more threads to be had: this thread also runs the shares of those that did not start.
  }
  // Share t went to helper t - 1, so the vector's size is the last share started. With 4 shares
  // and only 2 helpers, this thread runs shares 0 and 3.
  for (std::size_t t = 0; t < _shares; ++t)
    if (t == 0 || t > helpers.size()) _work(t, _shares);
  for (std::thread& h : helpers) h.join();
#else
  for (std::size_t t = 0; t < _shares; ++t) _work(t, _shares);
#endif
}

std::size_t ThreadShares::processors() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int n = CPU_COUNT(&allowed);
    if (n > 0) return static_cast<std::size_t>(n);
  }
#endif
  // The standard lets this be 0 when the count is unknown.
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace tess
