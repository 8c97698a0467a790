#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tess {

/// Integers read from text the game keeps or is given (saved records, the command line, input scripts).
class IntText {
 public:
  /// False, with `value` untouched, unless the whole text is one decimal integer that fits (an optional
  /// leading '-', no spaces, no '+').
  static bool parse(std::string_view text, std::int32_t& value) {
    std::int32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
  }
};

}  // namespace tess
