#pragma once

#include <cstddef>
#include <functional>

namespace tess {

/// Work split into shares that run side by side: share t of n takes the items t, t + n, t + 2n, …
class ThreadShares {
 public:
  /// Runs `_work(t, _shares)` for every share t below `_shares`, each on a thread of its own; the calling
  /// thread runs share 0, and the shares of any threads that could not be started. Returns when all are
  /// done. A build without threads runs them all on the calling thread, one after the other.
  static void run(std::size_t _shares, const std::function<void(std::size_t, std::size_t)>& _work);
  /// How many processors this process may run on (at least 1): the system's count, or fewer where the
  /// process is kept to some of them. More threads than this only take turns.
  static std::size_t processors();
};

}  // namespace tess
