#pragma once

#include <string>
#include <string_view>

namespace tess {

/// Where a prefs store keeps its entries between runs: one file's text, read whole, replaced whole and
/// moved aside when damaged. The engine knows it only through this; the services keep it on disk
/// (`PrefsFile`).
class PrefsStorage {
 public:
  virtual ~PrefsStorage() = default;

  /// The file's name as the log messages give it.
  virtual std::string name() const = 0;
  /// False only when there surely is no file (a failure to ask counts as a file that cannot be read).
  virtual bool exists() const = 0;
  /// The whole file; false with `error` set when it cannot be read.
  virtual bool read(std::string& text, std::string& error) const = 0;
  /// Replaces the file with `text` so that a crash leaves the old or the new file whole; false on failure.
  virtual bool replace(std::string_view text) = 0;
  /// Moves the damaged file out of the way under a name of its own (never over an earlier one) and
  /// returns that name.
  virtual std::string moveAside() = 0;
  /// Holds other games off the file from a save's reading to its writing, so that two games sharing
  /// it take turns; waits for a game that holds it. Without a way to lock, saves go on unguarded.
  virtual void lock() {}
  virtual void unlock() {}
};

}  // namespace tess
