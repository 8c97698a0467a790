/*
 * Checks a picture's size against the caller's DecodeLimits and words the refusals; tooLargeText
 * reports the same two limits that withinLimits compares, so the message matches the test.
 */
#pragma once

#include "platform/services/ImageCodec.h"

#include <cstdint>
#include <string>

// What every decoder path says when a picture is refused, word for word the same from each.
namespace tess::detail {

inline constexpr const char* kNoMemory = "There is not enough memory for the picture";
inline constexpr const char* kCancelled = "The decoding of the picture was cancelled";

inline std::string sizeText(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

inline std::string tooLargeText(std::uint64_t w, std::uint64_t h, const DecodeLimits& limits) {
  return "The picture is too large: " + sizeText(w, h) + " pixels (the limit is " +
         sizeText(static_cast<std::uint64_t>(limits.maxWidth), static_cast<std::uint64_t>(limits.maxHeight)) + ")";
}

inline std::string tooLongText(long milliseconds) {
  return "The picture takes too long to decode (the limit is " + std::to_string(milliseconds) + " ms)";
}

// Both limits are inclusive and each side is tested alone, not the area: with limits of 100 x 100,
// a 100 x 100 picture passes and a 101 x 1 one does not.
inline bool withinLimits(std::uint64_t w, std::uint64_t h, const DecodeLimits& limits) {
  return w <= static_cast<std::uint64_t>(limits.maxWidth) && h <= static_cast<std::uint64_t>(limits.maxHeight);
}

}  // namespace tess::detail
