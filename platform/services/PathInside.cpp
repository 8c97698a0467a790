/*
 * Resolves both paths and compares them part by part, not as text, so "/data/maps2" is not inside
 * "/data/maps"; a path that cannot be resolved counts as outside.
 */
#include "platform/services/PathInside.h"

#include <system_error>

namespace tess {

bool resolvesInside(const std::filesystem::path& root, const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  auto r = resolved.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++r) {
    if (b->empty()) break;  // a trailing separator
    if (r == resolved.end() || *r != *b) return false;
  }
  return true;
}

}  // namespace tess
