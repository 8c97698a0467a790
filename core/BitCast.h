#pragma once

#include <cstring>
#include <type_traits>

namespace tess {

/// The bits of `from` read as a `To` of the same size (what std::bit_cast does, for the standard
/// libraries that lack it, such as the browser build's).
template <class To, class From>
To bitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bitCast needs types of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace tess
