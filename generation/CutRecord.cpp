#include "generation/CutRecord.h"

#include "platform/PrefsStore.h"

#include <charconv>

namespace tess {

std::string CutRecord::text() const { return "seed=" + std::to_string(seed) + ";"; }

std::optional<CutRecord> CutRecord::parse(std::string_view text) {
  std::optional<CutRecord> out;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos || item.substr(0, eq) != "seed") continue;
    const std::string_view value = item.substr(eq + 1);
    std::int32_t seed = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
    if (ec != std::errc{} || p != value.data() + value.size() || value.empty()) return std::nullopt;
    out = CutRecord{seed};
  }
  return out;
}

std::optional<CutRecord> CutRecord::keptFor(const PrefsStore& prefs, const std::string& puzzleName) {
  const bool hasProgress = !prefs.getString(puzzleName).empty() || prefs.hasKey(puzzleName + "_Positions");
  if (!hasProgress) return std::nullopt;
  return parse(prefs.getString(puzzleName + std::string(kKeySuffix)));
}

}  // namespace tess
