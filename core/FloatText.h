#pragma once

#include <string>
#include <string_view>

namespace tess {

/// Floats as the saved records write them, the same in every build and whatever the process locale:
/// the general format with at most 7 significant digits, exponent form when the decimal exponent is
/// below -4 or at least 7 (1E-05, 1.234568E+07), trailing zeros dropped, a point as the separator.
class FloatText {
 public:
  static std::string format(float value);
  /// Reads what `format` writes (and plain decimal text); false when the text is not a finite number.
  static bool parse(std::string_view text, float& value);
  /// The shortest decimal text that reads back as the same float (0.1f gives "0.1"), with a point.
  static std::string shortest(float value);
};

}  // namespace tess
