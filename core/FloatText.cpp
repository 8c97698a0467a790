/*
 * Turns floats into decimal text and back. A shared helper prints a value in scientific or fixed
 * form; format calls it once to learn the decimal exponent, and again when plain notation suits
 * the value. parse is a hand-written reader that gathers digits into an integer and a power of
 * ten, then scales once at the end. No state is kept between calls.
 */
#include "core/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The browser build's standard library writes integers with to_chars but not floats.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define TESS_FLOAT_TO_CHARS 0
#else
#define TESS_FLOAT_TO_CHARS 1
#endif

namespace tess {

namespace {

enum class Style { Scientific, Fixed };

// `value` with `precision` digits after the point, into `out`; the length written.
std::size_t print(char (&out)[64], float value, Style style, int precision) {
#if TESS_FLOAT_TO_CHARS
  const auto r =
      std::to_chars(out, out + sizeof out, value,
                    style == Style::Scientific ? std::chars_format::scientific : std::chars_format::fixed, precision);
  return static_cast<std::size_t>(r.ptr - out);
#else
  const int n = std::snprintf(out, sizeof out, style == Style::Scientific ? "%.*e" : "%.*f", precision,
                              static_cast<double>(value));
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // failure.
  const std::size_t length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof out - 1);
  // Whatever the locale's separator, the saved records use a point.
  for (std::size_t i = 0; i < length; ++i)
    if ((out[i] < '0' || out[i] > '9') && out[i] != '-' && out[i] != '+' && out[i] != 'e') out[i] = '.';
  return length;
#endif
}

}  // namespace

std::string FloatText::format(float value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  char sci[64];
  // The exponent is read after rounding to seven digits: 0.01f is stored just below 0.01 but
  // prints as 1.000000e-02, so it counts as -2, not -3.
  const std::string_view text(sci, print(sci, value, Style::Scientific, 6));
  const std::size_t e = text.find('e');
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);

  auto stripZeros = [](std::string s) {
    // Without a point the zeros carry value: 1200000 is printed with no decimals and must stay
    // whole.
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  if (exponent < -4 || exponent >= 7) {
    std::string out = stripZeros(std::string(text.substr(0, e)));
    const int magnitude = exponent < 0 ? -exponent : exponent;
    out += exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
    return out;
  }
  char fixed[64];
  // This many decimals keeps seven significant digits: 1234.5 has exponent 3, prints as 1234.500
  // and ends as 1234.5.
  return stripZeros(std::string(fixed, print(fixed, value, Style::Fixed, 6 - exponent)));
}

std::string FloatText::shortest(float value) {
  char out[64];
#if TESS_FLOAT_TO_CHARS
  const auto r = std::to_chars(out, out + sizeof out, value);
  return std::string(out, r.ptr);
#else
  // Nine significant digits always read back as the same float; fewer often do.
  for (int digits = 6;; ++digits) {
    const int n = std::snprintf(out, sizeof out, "%.*g", digits, static_cast<double>(value));
    const std::string text(out, n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof out - 1));
    if (digits >= 9 || std::strtof(text.c_str(), nullptr) == value) return text;
  }
#endif
}

// `value` is written only on success; a caller's default survives a false return.
bool FloatText::parse(std::string_view text, float& value) {
  // Reads what format writes (a point, never the locale's separator); own parser, because not
  // every standard library reads floats with from_chars.
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0, exponent = 0, significant = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Eighteen digits fit in 64 bits, and leading zeros do not count. Further integer digits are
    // dropped but raise the exponent; further decimals are just dropped. 0.05 gives mantissa 5,
    // exponent -2.
    if (significant < 18) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (mantissa) ++significant;
    } else {
      ++exponent;
    }
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      if (significant < 18) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (mantissa) ++significant;
        --exponent;
      }
    }
  }
  // Refuses empty text, a lone sign or point, and the NAN and INF that format writes; "5." and
  // ".5" pass.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    // The value stops growing once it reaches 10000, so a long exponent cannot overflow the int,
    // yet its digits are still consumed.
    int written = 0, expDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits)
      if (written < 10000) written = written * 10 + (text[i] - '0');
    if (expDigits == 0) return false;
    exponent += expNegative ? -written : written;
  }
  if (i != text.size()) return false;
  double v = static_cast<double>(mantissa);
  // Zero skips the scaling, since zero times an infinite power would be NaN: 0E9999 reads as 0.
  if (mantissa != 0) {
    if (exponent < -360) return false;  // far below the smallest float: not something we write
    v = exponent >= 0 ? v * std::pow(10.0, exponent) : v / std::pow(10.0, -exponent);
  }
  // Negating the double, not the integer, keeps the sign of "-0".
  const auto f = static_cast<float>(negative ? -v : v);
  if (!std::isfinite(f)) return false;
  value = f;
  return true;
}

}  // namespace tess
