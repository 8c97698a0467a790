#pragma once

#include "platform/TextureImage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tess {

/// Bounds checked before a picture is decoded, so a crafted file cannot exhaust memory.
struct DecodeLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
  std::size_t maxBytes = 64u * 1024u * 1024u;  ///< size of the encoded file
};

struct DecodeResult {
  TexturePtr texture;  ///< null on failure
  std::string error;   ///< what went wrong, empty on success
};

/// Picture files in and out (PNG and JPEG in, PNG out).
class ImageCodec {
 public:
  /// Decodes PNG or JPEG bytes (told apart by their signature) into a texture, bottom row first.
  static DecodeResult decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
  /// Reads a whole picture file from disk and decodes it.
  static DecodeResult decodeFile(const std::string& path, const DecodeLimits& limits = {});
  /// Encodes the texture as a PNG file's bytes; empty on failure.
  static std::vector<std::uint8_t> encodePng(const TextureImage& texture);
};

}  // namespace tess
