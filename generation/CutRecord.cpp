/*
 * Writes a cut's seed and style as text, reads them back, and looks the text up among a puzzle's
 * saved values. What `text` leaves out, `parse` fills in as the classic style, so only the seed is
 * indispensable.
 */
#include "generation/CutRecord.h"

#include "platform/PrefsStore.h"

#include <charconv>

namespace tess {

std::string CutRecord::text() const {
  std::string out = "seed=" + std::to_string(seed) + ";";
  // A classic cut's record stays as it always was.
  if (style != CutStyle::Classic) out += "style=" + std::string(nameOf(style)) + ";";
  return out;
}

std::optional<CutRecord> CutRecord::parse(std::string_view text) {
  std::optional<std::int32_t> seed;
  CutStyle style = CutStyle::Classic;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view item = text.substr(0, end);
    // Cut off before the item is examined, so that each `continue` below moves on; a last item
    // without its ";" is still read.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
    if (name == "style") {
      // A style this game does not know is cut as the classic one, the nearest it can come.
      style = cutStyleNamed(value).value_or(CutStyle::Classic);
      continue;
    }
    if (name != "seed") continue;
    std::int32_t v = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole value must be a number that fits: "12x" or "3000000000" rejects the entire record,
    // even after a good seed, while "-7" passes.
    if (ec != std::errc{} || p != value.data() + value.size() || value.empty()) return std::nullopt;
    seed = v;
  }
  if (!seed) return std::nullopt;
  return CutRecord{*seed, style};
}

std::optional<CutRecord> CutRecord::keptFor(const PrefsStore& prefs, const std::string& puzzleName) {
  const bool hasProgress = !prefs.getString(puzzleName).empty() || prefs.hasKey(puzzleName + "_Positions");
  if (!hasProgress) return std::nullopt;
  return parse(prefs.getString(puzzleName + std::string(kKeySuffix)));
}

}  // namespace tess
