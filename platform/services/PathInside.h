#pragma once

#include <filesystem>

namespace tess {

/// Whether `path`, with every symbolic link on its way followed, lies inside the folder `root` (or is it).
/// Parts that do not exist yet are taken as written. A folder's files may be links; what counts is where
/// a read or a write really lands.
bool resolvesInside(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace tess
