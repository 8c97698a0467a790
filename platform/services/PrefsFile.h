#pragma once

#include "platform/PrefsStorage.h"
#include "platform/PrefsStore.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace tess {

/// The prefs store's file on disk. A save writes a temporary file beside it (its name plus ".tmp" and
/// the process id), flushes it and renames it over the file; a damaged file is kept as ".damaged",
/// ".damaged.1", ... A file that is a symbolic link (a synced copy) is read and replaced where the link
/// leads, and the link stays. The lock is on the folder that holds the file.
class PrefsFile : public PrefsStorage {
 public:
  /// Removes the temporary files that saves cut short by a crash left beside `file`.
  explicit PrefsFile(std::filesystem::path file);
  ~PrefsFile() override;
  PrefsFile(const PrefsFile&) = delete;
  PrefsFile& operator=(const PrefsFile&) = delete;
  /// A store kept in `file`, read now when the file exists.
  static PrefsStore store(std::filesystem::path file, Log* log = nullptr) {
    return PrefsStore(std::make_unique<PrefsFile>(std::move(file)), log);
  }

  const std::filesystem::path& path() const { return file_; }

  std::string name() const override { return file_.string(); }
  bool exists() const override;
  bool read(std::string& text, std::string& error) const override;
  bool replace(std::string_view text) override;
  std::string moveAside() override;
  void lock() override;
  void unlock() override;

 private:
  /// The file that is read and replaced: the path given, or where the symbolic link there leads.
  std::filesystem::path target() const;

  std::filesystem::path file_;
  int lockFd_ = -1;
};

}  // namespace tess
