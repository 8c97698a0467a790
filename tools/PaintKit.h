#pragma once
// What the tools that paint the game's pictures and icons share: blending colours and writing the result.

#include "core/Rgba.h"
#include "platform/TextureImage.h"
#include "platform/services/ImageCodec.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tess::paint {

/// a to b by t, t clamped to 0..1.
inline Rgba mix(Rgba a, Rgba b, double t) {
  const float k = static_cast<float>(std::clamp(t, 0.0, 1.0));
  return a + (b - a) * k;
}

/// Encodes `texture` as PNG into `file`; false when it cannot be encoded or written.
inline bool writePng(const std::filesystem::path& file, const TextureImage& texture) {
  const std::vector<std::uint8_t> png = ImageCodec::encodePng(texture);
  if (png.empty()) return false;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

}  // namespace tess::paint
