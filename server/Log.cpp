/*
 * Stamps a text with the UTC time to the second and writes it to standard error, flushed at once.
 */
#include "server/Log.h"

#include <cstdio>
#include <ctime>

namespace tess::server {

void Log::line(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
  std::fprintf(stderr, "%s %s\n", stamp, text.c_str());
  std::fflush(stderr);
}

}  // namespace tess::server
