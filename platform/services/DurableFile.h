#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tess {

/// Replaces `target` with `bytes` so that a crash or a kill at any moment leaves either the old or the new
/// file whole: the bytes go to `temporary` (made afresh, never through a symbolic link), are flushed to
/// storage and renamed over `target`, and the folder's entry is flushed too. False with `error` set when
/// a step fails; the temporary file is then removed and `target` is as it was.
bool replaceFileDurably(const std::filesystem::path& target, const std::filesystem::path& temporary,
                        std::span<const std::uint8_t> bytes, std::string& error);

/// Removes the temporary files that writes cut short by a crash or a kill left in `folder` (and below
/// it when `recursive`): files whose names hold `marker` followed by the id of a process that no longer
/// runs. With `atStart` the name must begin with `marker`. Files of a process still writing are kept.
/// Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder, std::string_view marker, bool atStart, bool recursive);

}  // namespace tess
