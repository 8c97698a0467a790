#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tess {

enum class LogLevel { Message, Warning, Error };

struct LogEntry {
  LogLevel level = LogLevel::Message;
  std::string text;
};

/// The engine's log: message, warning and error, kept in order so that tests can read it.
class Log {
 public:
  void message(std::string_view text) { add(LogLevel::Message, text); }
  void warning(std::string_view text) { add(LogLevel::Warning, text); }
  void error(std::string_view text) { add(LogLevel::Error, text); }
  void add(LogLevel level, std::string_view text);

  const std::vector<LogEntry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }
  /// How many entries of `level` have exactly this text.
  int count(LogLevel level, std::string_view text) const;
  bool contains(LogLevel level, std::string_view text) const { return count(level, text) > 0; }
  /// True when some entry of `level` contains `part` anywhere in its text.
  bool containsPart(LogLevel level, std::string_view part) const;

  /// Also print each entry to standard error (the device host and the demo switch it on).
  void setEcho(bool echo) { echo_ = echo; }

  /// The log of the running engine, or a process-wide one when no engine runs.
  static Log& current();
  static void setCurrent(Log* log);

 private:
  std::vector<LogEntry> entries_;
  bool echo_ = false;
};

}  // namespace tess
