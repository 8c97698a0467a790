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
///
/// Several game processes may share one file: a save reads the file again, under the storage's lock,
/// and writes back only the keys this run changed since its last save, over what the file holds now. A
/// key and the keys that begin with it and "_" (a puzzle's record with its positions, hints and clock)
/// go together: when the file holds another version of such a group than this run last read, another
/// writer has changed it (or this run could never read it), and this run's changes to it are not
/// written; its entries here take the file's values until this run reads the group's key again (opens
/// that puzzle anew). Keys raised with `raiseInt` keep the larger of the file's value and this run's.
class PrefsStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  PrefsStore() = default;  ///< in memory only: `save` does nothing
  /// Reads the stored file if it exists. A file that cannot be parsed is reported in the log and moved
  /// aside (on disk to its name + ".damaged"), never overwritten; the entries read whole before the
  /// damage are kept. A file that cannot be read at all (locked, a storage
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
  /// Sets `key` to `value` unless it holds a larger integer already; saves keep the larger of the file's
  /// value and this one. For progress that only grows, such as the reached level.
  void raiseInt(std::string_view key, std::int32_t value);
  void deleteKey(std::string_view key);
  void deleteAll();

  /// Merges this run's changes into the file (see the class) and replaces it atomically. False when
  /// writing failed (the old file is intact).
  bool save();
  /// Whether the file existed but could not be read yet (see the constructor).
  bool fileUnread() const { return unread_; }
  /// Whether saved entries were lost to a damaged file in this run (the file was kept aside); true once,
  /// so that the player is told once.
  bool takeDamageNotice();

  const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }

  /// The file's text for the entries; `parse` reads it back. Floats round-trip bit for bit.
  static std::string serialize(const std::map<std::string, Value, std::less<>>& entries);
  /// False with `error` set when `text` is not a whole file; `out` then holds the entries read whole
  /// before the damage.
  static bool parse(std::string_view text, std::map<std::string, Value, std::less<>>& out, std::string& error);

 private:
  using Entries = std::map<std::string, Value, std::less<>>;

  Log& log() const;
  /// Reads and parses the file; false with `readError` set when it cannot be read, or with `parseError`
  /// set when what it holds is damaged (`out` then holds the entries before the damage).
  bool load(Entries& out, std::string& readError, std::string& parseError) const;
  void moveAside(const std::string& why, bool entriesKept);
  void forgetForeign(std::string_view key) const;
  /// The file's `onDisk` entries with this run's changes over them, group by group.
  Entries merge(const Entries& onDisk);

  std::unique_ptr<PrefsStorage> storage_;  ///< null: in memory only
  Entries entries_;
  Log* log_ = nullptr;
  // What this run last read from or wrote to the file (nothing while the file is unread), and what it
  // changed since.
  Entries base_;
  std::set<std::string, std::less<>> changed_;
  bool cleared_ = false;
  std::set<std::string, std::less<>> raised_;
  // Groups another writer changed: this run's changes to them are not written until it reads them again.
  mutable std::set<std::string, std::less<>> foreign_;
  bool unread_ = false;
  bool damageNotice_ = false;
};

}  // namespace tess
