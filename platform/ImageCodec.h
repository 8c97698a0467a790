#pragma once

#include "platform/TextureImage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tess {

/// Bounds of one decode, so that a crafted file can neither exhaust memory nor keep a worker busy.
struct DecodeLimits {
  int maxWidth = 8192;
  int maxHeight = 8192;
  std::size_t maxBytes = 64u * 1024u * 1024u;  ///< size of the encoded file
  long maxMilliseconds = 10000;                ///< decoding time, from the call to the finished picture
  /// Set (by another thread) to stop a decode under way; it then fails with a "cancelled" text. May be null.
  const std::atomic<bool>* cancel = nullptr;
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
