/*
 * Appends entries to a list kept in memory, echoes them to standard error on request, and hands
 * out a process-wide current log.
 */
#include "platform/Log.h"

#include <cstdio>

namespace tess {

namespace {
Log* gCurrent = nullptr;
}

void Log::add(LogLevel level, std::string_view text) {
  entries_.push_back({level, std::string(text)});
  if (echo_) {
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "message";
    // The precision carries the length, since a string_view need not end in a null byte.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
}

int Log::count(LogLevel level, std::string_view text) const {
  int n = 0;
  for (const auto& e : entries_)
    if (e.level == level && e.text == text) ++n;
  return n;
}

bool Log::containsPart(LogLevel level, std::string_view part) const {
  for (const auto& e : entries_)
    if (e.level == level && e.text.find(part) != std::string::npos) return true;
  return false;
}

Log& Log::current() {
  // Made on the first call and returned whenever gCurrent is null.
  static Log fallback;
  return gCurrent ? *gCurrent : fallback;
}

void Log::setCurrent(Log* log) { gCurrent = log; }

}  // namespace tess
