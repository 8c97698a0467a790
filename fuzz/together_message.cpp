// Play together: any frame a player's game or a room server may send is read by the protocol's decoder.
// Whatever it says, decoding must not fault; a message that decodes must be written back to a text that
// decodes to the same message (so a room passes on only what it could read).
//
// Input: one frame, read both as a game's message and as a server's.
#include "together/Protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tess::together::Protocol;

[[noreturn]] void fault(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "protocol fault: %s: '%.*s'\n", what.c_str(),
               static_cast<int>(std::min<std::size_t>(text.size(), 200)), text.data());
  std::abort();
}

template <class Decode>
void roundTrip(std::string_view text, Decode decode) {
  const auto first = decode(text);
  if (!first) {
    if (first.error.empty()) fault("refused without a reason", text);
    return;
  }
  const std::string again = Protocol::encode(*first.message);
  const auto second = decode(again);
  if (!second) fault("a decoded message does not read back: " + second.error, again);
  if (Protocol::encode(*second.message) != again) fault("a message changed on its way back", again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > Protocol::kMaxResultFrame + 16) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  roundTrip(text, [](std::string_view t) { return Protocol::decodeClient(t); });
  roundTrip(text, [](std::string_view t) { return Protocol::decodeServer(t); });
  return 0;
}
