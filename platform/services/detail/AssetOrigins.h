#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tess::scenefile {

/// Where the file assets that scene files loaded came from, so that a saved scene can name them again.

class AssetOrigins {
 public:
  static AssetOrigins& instance() {
    static AssetOrigins origins;
    return origins;
  }
  void remember(const std::shared_ptr<void>& asset, std::string relativePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = paths_.begin(); it != paths_.end();) it = it->second.first.expired() ? paths_.erase(it) : ++it;
    paths_[asset.get()] = {asset, std::move(relativePath)};
  }
  /// The asset-folder path of a live asset that a scene file loaded, or empty.
  std::string pathOf(const void* asset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = paths_.find(asset);
    return it == paths_.end() || it->second.first.expired() ? std::string() : it->second.second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<const void*, std::pair<std::weak_ptr<void>, std::string>> paths_;
};

}  // namespace tess::scenefile
