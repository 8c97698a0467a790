#pragma once

#include <string>

namespace tess::server {

/// New room codes: 40 bits from the system's cryptographic source, so that a room cannot be guessed.
class RoomCodeSource {
 public:
  static std::string next();
  /// 32 lowercase hex digits of the hash of a player's token: rooms keep this, never the token.
  static std::string tokenHash(const std::string& token);
};

}  // namespace tess::server
