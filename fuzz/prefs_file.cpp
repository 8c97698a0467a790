// The prefs file: whatever a damaged or hostile file holds, reading it either refuses it or gives entries
// that are written and read back unchanged, bit for bit.
#include "platform/PrefsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

using Entries = std::map<std::string, tess::PrefsStore::Value, std::less<>>;

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "prefs file fault: %s\n", what);
  std::abort();
}

bool sameValue(const tess::PrefsStore::Value& a, const tess::PrefsStore::Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    // Floats are kept by their bits, so a stored NaN stays the same NaN.
    const float g = std::get<float>(b);
    return std::memcmp(f, &g, sizeof g) == 0;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Entries first;
  std::string error;
  if (!tess::PrefsStore::parse(text, first, error)) {
    if (error.empty()) fault("a refused file gives no reason");
    return 0;
  }
  const std::string written = tess::PrefsStore::serialize(first);
  Entries second;
  if (!tess::PrefsStore::parse(written, second, error)) fault(("a written store does not read back: " + error).c_str());
  if (first.size() != second.size()) fault("the entry count changed");
  for (auto a = first.begin(), b = second.begin(); a != first.end(); ++a, ++b)
    if (a->first != b->first || !sameValue(a->second, b->second)) fault("an entry changed");
  if (tess::PrefsStore::serialize(second) != written) fault("writing the read-back store gives another text");
  return 0;
}
