#pragma once

#include "platform/TextureImage.h"

#include <string>

namespace tess {

/// A picture download under way: the game polls it; the transfer and decoding happen inside the platform.
/// Destroying the request cancels a transfer still under way.
class TextureRequest {
 public:
  virtual ~TextureRequest() = default;

  virtual bool isDone() const = 0;
  /// The address could not be reached or read (also: empty or malformed address, missing file, time-out).
  virtual bool networkError() const = 0;
  /// The server answered with a status of 400 or more, or the body was not an acceptable picture.
  virtual bool httpError() const = 0;
  virtual const std::string& errorText() const = 0;
  /// The decoded picture once done without error; null otherwise.
  virtual TexturePtr texture() const = 0;
  /// Blocks the caller until the request is done.
  virtual void wait() = 0;
};

}  // namespace tess
