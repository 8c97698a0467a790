// Picture decoding from arbitrary bytes: every format the build reads, under the bounds the game uses.
#include "platform/services/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tess::DecodeLimits limits;
  // Smaller than the game's bounds, so that a run finds faults rather than large valid pictures.
  limits.maxWidth = 2048;
  limits.maxHeight = 2048;
  limits.maxMilliseconds = 3000;
  const tess::DecodeResult r = tess::ImageCodec::decode({data, size}, limits);
  // A picture within the bounds, or a reason: never both, never neither.
  if (r.texture) {
    if (!r.error.empty() || r.texture->width() < 1 || r.texture->height() < 1 || r.texture->width() > limits.maxWidth ||
        r.texture->height() > limits.maxHeight ||
        r.texture->pixelCount() != static_cast<std::size_t>(r.texture->width()) * r.texture->height())
      std::abort();
  } else if (r.error.empty()) {
    std::abort();
  }
  return 0;
}
