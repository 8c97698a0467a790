#pragma once

#include "platform/RequestService.h"
#include "platform/services/ImageCodec.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace tess {

/// What a cut uses of a player's photo: a 12-megapixel picture (4000 × 3000) gives a 10 × 8 puzzle pieces
/// of 400 pixels, more than a screen shows of them even at the closest zoom. Larger JPEGs (a 48- or
/// 200-megapixel photo) are decoded straight at a reduced size that still has these pixels. The file of
/// such a photo may be large: up to 256 MB of it are read from the device (downloads have their own limit).
inline DecodeLimits photoLimits() {
  DecodeLimits limits;
  limits.keepPixels = 12'000'000;
  limits.maxBytes = std::size_t{256} << 20;
  return limits;
}

/// Bounds of one picture download.
struct NetRequestSettings {
  int maxRedirects = 5;
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;                ///< the whole transfer, body included
  std::size_t maxBytes = 32u << 20;           ///< of the answer's body (a local file: `decodeLimits.maxBytes`)
  DecodeLimits decodeLimits = photoLimits();  ///< the decoded picture, and the size of a local file
  std::string userAgent = "Tessarine";
};

/// Downloads for the desktop and headless hosts: file:// reads a local file, http:// and https:// go
/// through libcurl. Each request runs on a worker thread of its own, which also decodes the picture;
/// the game only polls. Redirects may lead to http:// and https:// only.
///
/// A file:// address names an absolute path ("file:///home/me/cat.png", also "file://localhost/…");
/// anything else after "file://" is taken as a path relative to the working folder. "%xx" escapes are
/// decoded.
class NetRequestService : public RequestService {
 public:
  explicit NetRequestService(NetRequestSettings settings = {});
  std::unique_ptr<TextureRequest> getTexture(const std::string& address) override;

  const NetRequestSettings& settings() const { return settings_; }
  void setSettings(const NetRequestSettings& settings) { settings_ = settings; }

  /// Requests of this service whose worker has not finished (a cancelled one counts until it stops).
  int inFlight() const { return inFlight_->load(std::memory_order_acquire); }
  /// Blocks until no request is in flight or `limit` has passed; true when none is.
  bool waitUntilIdle(std::chrono::milliseconds limit) const;

 private:
  NetRequestSettings settings_;
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace tess
