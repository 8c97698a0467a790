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
  /// Pixels the caller needs at most (0: all within the limits). A JPEG with many more is decoded straight
  /// at 1/2, 1/4 or 1/8 of its size: the smallest of those that still has this many pixels. The limits
  /// above hold for the decoded picture, not for the file's own size.
  std::uint64_t keepPixels = 0;
  /// Set (by another thread) to stop a decode under way; it then fails with a "cancelled" text. May be null.
  const std::atomic<bool>* cancel = nullptr;
  /// Memory the decoder may use besides the decoded picture: the coefficient store of a progressive JPEG,
  /// the whole working memory of the HEIC and AVIF decoder. Over it the decode fails for want of memory.
  std::size_t maxWorkBytes = std::size_t{1} << 30;
};

struct DecodeResult {
  TexturePtr texture;  ///< null on failure
  std::string error;   ///< what went wrong, empty on success
};

/// Picture files in and out (PNG, JPEG and, where the build has them, WebP, HEIC and AVIF in; PNG out).
class ImageCodec {
 public:
  /// Decodes picture bytes (the format told by their signature) into a texture, bottom row first, turned
  /// and mirrored as the file's orientation says (EXIF in JPEGs, the HEIF transformations).
  static DecodeResult decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
  /// Reads a whole picture file from disk and decodes it.
  static DecodeResult decodeFile(const std::string& path, const DecodeLimits& limits = {});
  /// The names of the formats this build reads, as its messages give them ("PNG", "JPEG", "WebP", ...).
  static std::vector<std::string> formats();
  /// HEIC and AVIF pictures are decoded by a program of their own, tessarine-decode, in a process that can
  /// be killed: by default the one beside the running program (or in the bin folder beside its folder,
  /// as in the build tree). Settable for every decode that starts afterwards; empty goes back to the default.
  static void setDecoderProgram(const std::string& path);
  static std::string decoderProgram();
  /// Encodes the texture as a PNG file's bytes; empty on failure.
  static std::vector<std::uint8_t> encodePng(const TextureImage& texture);
};

}  // namespace tess
