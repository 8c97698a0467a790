/*
 * Makes room codes out of random bytes and turns a player's token into a fixed-length text,
 * keeping no state between calls.
 */
#include "server/RoomCodeSource.h"

#include "together/RoomCode.h"

#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tess::server {

std::string RoomCodeSource::next() {
  unsigned char bytes[5];
  std::size_t got = 0;
  // A signal can interrupt getrandom, and it may return fewer bytes than asked, so each pass
  // resumes at `got`.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Without the system's randomness a room code could be guessed: better no server.
      std::perror("getrandom");
      std::abort();
    }
    got += static_cast<std::size_t>(n);
  }
  std::uint64_t bits = 0;
  // The first byte ends up highest: 01 02 03 04 05 gives 0x0102030405, leaving the top 24 bits
  // zero.
  for (unsigned char b : bytes) bits = (bits << 8) | b;
  return together::RoomCode::fromBits(bits);
}

std::string RoomCodeSource::tokenHash(const std::string& token) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Half of the 32-byte digest is kept, high nibble first: byte 0x3f adds "3f".
  for (std::size_t i = 0; i < 16; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace tess::server
