#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess::together {

/// A room's code: 40 bits shown as 8 characters of an alphabet without look-alikes (no I, L, O, U).
class RoomCode {
 public:
  static constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  static constexpr std::size_t kLength = 8;
  static constexpr int kBits = 40;

  /// The code of the low 40 bits of `bits`.
  static std::string fromBits(std::uint64_t bits) {
    std::string code(kLength, '0');
    for (std::size_t i = kLength; i-- > 0; bits >>= 5) code[i] = kAlphabet[bits & 31];
    return code;
  }

  /// The canonical code of what a player typed: case ignored, spaces and dashes skipped, O read as 0 and
  /// I or L as 1. Nothing unless that leaves exactly 8 characters of the alphabet.
  static std::optional<std::string> normalise(std::string_view typed) {
    std::string code;
    for (char c : typed) {
      if (c == ' ' || c == '-') continue;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == 'O') c = '0';
      if (c == 'I' || c == 'L') c = '1';
      if (kAlphabet.find(c) == std::string_view::npos || code.size() == kLength) return std::nullopt;
      code += c;
    }
    if (code.size() != kLength) return std::nullopt;
    return code;
  }

  static bool isCanonical(std::string_view code) {
    if (code.size() != kLength) return false;
    for (char c : code)
      if (kAlphabet.find(c) == std::string_view::npos) return false;
    return true;
  }
};

}  // namespace tess::together
