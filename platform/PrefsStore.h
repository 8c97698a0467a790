#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace tess {

class Log;

/// The persistent key-value store: 32-bit integers, 32-bit floats and strings by case-sensitive key.
/// Changes live in memory until `save`, which replaces the file atomically (temporary file, flush, rename).
class PrefsStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  PrefsStore() = default;  ///< in memory only: `save` does nothing
  /// Reads `file` if it exists. A file that cannot be parsed is reported in the log and moved aside
  /// (to `file` + ".damaged"), never overwritten.
  explicit PrefsStore(std::filesystem::path file, Log* log = nullptr);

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

  const std::filesystem::path& file() const { return file_; }
  const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }

  /// The file's text for the entries; `parse` reads it back. Floats round-trip bit for bit.
  static std::string serialize(const std::map<std::string, Value, std::less<>>& entries);
  static bool parse(std::string_view text, std::map<std::string, Value, std::less<>>& out, std::string& error);

 private:
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> entries_;
  Log* log_ = nullptr;
};

}  // namespace tess
