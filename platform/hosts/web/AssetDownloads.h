#pragma once

#include "platform/Engine.h"
#include "platform/services/SceneFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tess::web {

/// Scene files whose assets are not all in the page's file system yet: the first download leaves the
/// level pictures out, and each is fetched from the page's server when its level opens. Such a scene
/// is first built as a loading screen (a bar and the level's name) while its missing files download
/// into the data tree; then the scene loads again, now from the scene file itself, with the same path
/// and build index. The browser's cache keeps the pictures for the next visit.
///
/// Put it before the scene-file source, so that it answers for the scenes that lack files.
class AssetDownloads : public SceneSource {
 public:
  /// `files`: where the scene files and their assets are; `baseAddress`: the address of the asset
  /// folder on the server ("data/": data/levels/level-001.jpg).
  AssetDownloads(Engine& engine, SceneFileSettings files, std::string baseAddress);
  ~AssetDownloads() override;
  AssetDownloads(const AssetDownloads&) = delete;
  AssetDownloads& operator=(const AssetDownloads&) = delete;

  bool canLoad(const std::string& path) const override;
  bool build(const std::string& path, Scene& scene, std::string& error) override;

  /// One file under way or done.
  struct Download {
    AssetDownloads* owner = nullptr;
    std::string relative;  ///< asset path inside the data tree
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    bool done = false;
    bool failed = false;
    std::string error;
  };
  /// The downloads a scene waits for (started by `build`).
  std::vector<Download*> downloadsFor(const std::string& path) const;
  /// Starts again the downloads of `path` that failed.
  void retry(const std::string& path);
  /// Asset paths of the scene file `path` that are not in the data tree yet (none for another scene).
  std::vector<std::string> missing(const std::string& path) const;

  const SceneFileSettings& files() const { return files_; }

  /// What the page knows of the connection: whether the browser is online, and the addresses (relative
  /// to the page, e.g. "data/levels/level-002.jpg") of the files the page keeps for offline play.
  void setConnection(bool online, std::vector<std::string> kept);
  bool online() const { return online_; }
  /// Offline, the scene `path` cannot open: one of its missing files is not kept on the device.
  bool needsConnection(const std::string& path) const;
  /// Changes each time the connection or the kept files change, for whoever shows what needs one.
  int connectionVersion() const { return connectionVersion_; }

 private:
  Download& start(const std::string& relative);
  void fetch(Download& d);

  Engine& engine_;
  SceneFileSettings files_;
  SceneFileSource reader_;
  std::string base_;
  std::vector<std::unique_ptr<Download>> downloads_;
  bool online_ = true;
  std::vector<std::string> kept_;
  int connectionVersion_ = 0;
};

}  // namespace tess::web
