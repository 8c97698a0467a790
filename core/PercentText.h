#pragma once

#include <string>
#include <string_view>

namespace tess {

/// `text` with every byte that `keep` refuses written as %XX (upper-case hex), as links and the play-together
/// protocol carry text.
template <class Keep>
std::string percentEncode(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace tess
