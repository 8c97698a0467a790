#pragma once

#include "platform/PrefsStorage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace tess {

class Log;

/// The persistent key-value store: 32-bit integers, 32-bit floats and strings by case-sensitive key.
/// Changes live in memory until `save`, which replaces the stored file whole (on disk: temporary file,
/// flush, rename, flush of the folder; see `PrefsFile` in the services).
class PrefsStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  PrefsStore() = default;  ///< in memory only: `save` does nothing
  /// Reads the stored file if it exists. A file that cannot be parsed is reported in the log and moved
  /// aside (on disk to its name + ".damaged"), never overwritten. A file that cannot be read at all (locked, a storage
  /// fault) is reported and kept: the next `save` reads it again first and keeps what it holds beneath this run's
  /// changes, and while it stays unreadable `save` leaves it alone.
  explicit PrefsStore(std::unique_ptr<PrefsStorage> storage, Log* log = nullptr);

  bool hasKey(std::string_view key) const;
  /// Reading a missing key, or a key of another type, gives the default.
  std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  void setInt(std::string_view key, std::int32_t value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  void deleteAll();

  /// Writes the whole store to disk atomically. False when writing failed (the old file is intact).
  bool save();
  /// Whether the file existed but could not be read yet (see the constructor).
  bool fileUnread() const { return unread_; }

  const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }

  /// The file's text for the entries; `parse` reads it back. Floats round-trip bit for bit.
  static std::string serialize(const std::map<std::string, Value, std::less<>>& entries);
  static bool parse(std::string_view text, std::map<std::string, Value, std::less<>>& out, std::string& error);

 private:
  Log& log() const;
  /// Reads and parses the file; false with `readError` set when it cannot be read, or with `parseError`
  /// set when what it holds is damaged.
  bool load(std::map<std::string, Value, std::less<>>& out, std::string& readError, std::string& parseError) const;
  void moveAside(const std::string& why);

  std::unique_ptr<PrefsStorage> storage_;  ///< null: in memory only
  std::map<std::string, Value, std::less<>> entries_;
  Log* log_ = nullptr;
  // While the file is unread, this run's deletions are remembered so that merging the file back in
  // does not bring deleted entries back.
  bool unread_ = false;
  bool clearedWhileUnread_ = false;
  std::set<std::string, std::less<>> deletedWhileUnread_;
};

}  // namespace tess
