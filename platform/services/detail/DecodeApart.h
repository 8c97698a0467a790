#pragma once

#include "platform/services/ImageCodec.h"

#include <cstdint>
#include <span>

namespace tess::detail {

/// Decodes a HEIC or AVIF picture (`kind` names which) in the decoder program's own process, bounded by
/// every limit of `limits`: over the time, at a cancel or over the memory budget the process is killed.
DecodeResult decodeApart(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, const char* kind);

}  // namespace tess::detail
