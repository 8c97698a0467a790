#pragma once

#include "platform/TextureRequest.h"

#include <memory>
#include <string>

namespace tess {

/// Starts picture downloads: file:// reads a local file, http:// and https:// go over the network.
class RequestService {
 public:
  virtual ~RequestService() = default;
  /// Starts at once; never null (a bad address gives a request that is done with an error).
  virtual std::unique_ptr<TextureRequest> getTexture(const std::string& address) = 0;
};

}  // namespace tess
