/*
 * Opens a scene whose assets are partly absent from the data tree in two steps. At first `build`
 * starts a fetch per absent file and makes a loading screen instead of the level; the browser's
 * callbacks then write progress and results into shared `Download` records, which the screen reads
 * every frame. Disk is the measure of what is left: a stored file drops out of `missing`, so once
 * nothing is left `canLoad` turns false, and the screen's second load of the same path is no
 * longer claimed here. Each record must stay at its address until its fetch has been answered.
 */
#include "platform/hosts/web/AssetDownloads.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneNode.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"

#include <emscripten/fetch.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tess::web {

namespace {

// The loading screen's own step: shows the downloads' progress and loads the scene once they are in.
class SceneDownloadScreen : public Component {
 public:
  AssetDownloads* source = nullptr;
  std::string path;
  UIRect* bar = nullptr;
  UIText* text = nullptr;

  void onFrame() override {
    if (!source) return;
    const auto downloads = source->downloadsFor(path);
    std::uint64_t received = 0, total = 0;
    bool all = true;
    const AssetDownloads::Download* failed = nullptr;
    for (const auto* d : downloads) {
      received += d->received;
      // The total stays 0 until a size is reported, so the bytes received stand in for it and the
      // share cannot pass 1. With 250 of 1000 bytes and 300 of an unknown size, the bar shows 550
      // / 1300, about 0.42.
      total += std::max(d->total, d->received);
      all = all && d->done;
      if (d->failed && !failed) failed = d;
    }
    if (bar)
      bar->anchorMax.x = total > 0 ? static_cast<float>(static_cast<double>(received) / static_cast<double>(total)) : 0;
    if (failed) {
      if (text) text->text = failed->error + " (tap to try again)";
      const Input& input = engine().input();
      // A finished click or touch anywhere counts, and only while a failure is showing.
      if (input.mouseReleased() || (input.touchCount() > 0 && input.touch(0).phase == TouchPhase::Ended)) {
        source->retry(path);
        if (text) text->text = "Loading";
      }
      return;
    }
    // Stored files leave the list, so the usual end is an empty list, for which `all` is still
    // true. The flag keeps later frames from asking for the scene again.
    if (all && !loading_) {
      loading_ = true;
      engine().loadScene(path);
    }
  }

 private:
  bool loading_ = false;
};

UIRect& fill(SceneNode& n, Vec2 min, Vec2 max) {
  auto& r = n.addComponent<UIRect>();
  r.anchorMin = min;
  r.anchorMax = max;
  return r;
}

// The text after the last slash, or the whole path without one: "levels/level-001" gives
// "level-001".
std::string lastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void onSuccess(emscripten_fetch_t* fetch) {
  auto* d = static_cast<AssetDownloads::Download*>(fetch->userData);
  // Without an owner the data root is gone too, so the bytes are dropped and only the fetch is
  // closed.
  if (d->owner) {
    const std::filesystem::path file = d->owner->files().assetRoot / d->relative;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // `missing` goes by a file's existence alone, so a half-written file under the final name
    // would pass for a complete one. The bytes go to a side file that is renamed once it is whole.
    const std::filesystem::path part = file.string() + ".part";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(fetch->data, static_cast<std::streamsize>(fetch->numBytes));
    out.close();
    // The rename runs only if writing and closing succeeded; after the comma, `ec` decides whether
    // it worked.
    if (out && (std::filesystem::rename(part, file, ec), !ec)) {
      d->received = d->total = fetch->numBytes;
      d->done = true;
    } else {
      d->failed = true;
      d->error = "The file " + d->relative + " could not be stored";
    }
  }
  // This frees `fetch->data`, so it has to follow the write.
  emscripten_fetch_close(fetch);
}

void onError(emscripten_fetch_t* fetch) {
  auto* d = static_cast<AssetDownloads::Download*>(fetch->userData);
  if (d->owner && !d->done) {
    d->failed = true;
    // No answer at all: no connection (or no server), which is what the player can do something about.
    d->error = fetch->status >= 400
                   ? "The server answered HTTP " + std::to_string(fetch->status) + " for " + d->relative
                   : "This level needs a connection";
  }
}

void onProgress(emscripten_fetch_t* fetch) {
  auto* d = static_cast<AssetDownloads::Download*>(fetch->userData);
  d->received = fetch->dataOffset + fetch->numBytes;
  // A size of 0 means the server gave none; the last known total is then kept.
  if (fetch->totalBytes) d->total = fetch->totalBytes;
}

}  // namespace

// `files_` is copied before `reader_` takes the same settings by move, which relies on `files_`
// being declared first in the class.
AssetDownloads::AssetDownloads(Engine& engine, SceneFileSettings files, std::string baseAddress)
    : engine_(engine), files_(files), reader_(std::move(files)), base_(std::move(baseAddress)) {}

AssetDownloads::~AssetDownloads() {
  // The browser may still answer a download under way: it finds an owner-less record, kept for it.
  for (auto& d : downloads_) {
    // These have had their answer, so they can be freed with the list; the others are still the
    // `userData` of a running fetch.
    if (d->done || d->failed) continue;
    d->owner = nullptr;
    d.release();
  }
}

// Reads the scene file anew on each call, so the answer follows the disk. A scene without a
// readable file or an "assets" object gives an empty list, the same as one with nothing left to
// fetch.
std::vector<std::string> AssetDownloads::missing(const std::string& path) const {
  std::vector<std::string> out;
  const auto file = reader_.fileFor(path);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return out;
  std::ifstream in(*file, std::ios::binary);
  // With exceptions off, broken JSON gives a discarded value, which fails the object test below.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_object()) return out;
  for (const auto& [id, asset] : doc["assets"].items()) {
    if (!asset.is_object() || !asset.contains("path") || !asset["path"].is_string()) continue;
    const std::string relative = asset["path"].get<std::string>();
    // Only plain paths inside the data tree; the scene loader refuses the others with its own message.
    if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos) continue;
    // Two assets may share one file, which is listed once.
    if (!std::filesystem::exists(files_.assetRoot / relative, ec) &&
        std::find(out.begin(), out.end(), relative) == out.end())
      out.push_back(relative);
  }
  return out;
}

void AssetDownloads::setConnection(bool online, std::vector<std::string> kept) {
  // The lists are compared in order, so the same addresses in another order count as a change.
  if (online == online_ && kept == kept_) return;
  if (online != online_)
    engine_.log().message(online ? "The page is online" : "The page is offline: the levels it keeps still open");
  online_ = online;
  kept_ = std::move(kept);
  ++connectionVersion_;
}

bool AssetDownloads::needsConnection(const std::string& path) const {
  if (online_) return false;
  // Kept addresses include the base: "data/" and "levels/level-002.jpg" are looked up as
  // "data/levels/level-002.jpg".
  for (const std::string& relative : missing(path))
    if (std::find(kept_.begin(), kept_.end(), base_ + relative) == kept_.end()) return true;
  return false;
}

bool AssetDownloads::canLoad(const std::string& path) const { return !missing(path).empty(); }

// Keeps one record per file, even across scenes: a failed one is fetched again, while one under
// way or done is returned untouched.
AssetDownloads::Download& AssetDownloads::start(const std::string& relative) {
  for (auto& d : downloads_)
    if (d->relative == relative) {
      if (d->failed) fetch(*d);
      return *d;
    }
  // Held by pointer, so a growing list does not move the records that running fetches point to.
  downloads_.push_back(std::make_unique<Download>());
  Download& d = *downloads_.back();
  d.owner = this;
  d.relative = relative;
  fetch(d);
  return d;
}

void AssetDownloads::fetch(Download& d) {
  d.failed = false;
  d.done = false;
  d.error.clear();
  d.received = 0;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  // The whole file is gathered in memory, and `onSuccess` writes it in one go.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = onSuccess;
  attr.onerror = onError;
  attr.onprogress = onProgress;
  attr.userData = &d;
  // No callback follows a fetch that did not start, so the failure is recorded here for the screen
  // to show.
  if (!emscripten_fetch(&attr, (base_ + d.relative).c_str())) {
    d.failed = true;
    d.error = "The download of " + d.relative + " could not start";
  }
}

std::vector<AssetDownloads::Download*> AssetDownloads::downloadsFor(const std::string& path) const {
  std::vector<Download*> out;
  for (const std::string& relative : missing(path))
    for (const auto& d : downloads_)
      if (d->relative == relative) out.push_back(d.get());
  return out;
}

void AssetDownloads::retry(const std::string& path) {
  // `start` leaves running downloads alone, so only the failed ones begin again.
  for (const std::string& relative : missing(path)) start(relative);
}

bool AssetDownloads::build(const std::string& path, Scene& scene, std::string& error) {
  const std::vector<std::string> files = missing(path);
  if (files.empty()) {
    error = "Scene '" + path + "' has nothing to download";
    return false;
  }
  for (const std::string& relative : files) start(relative);
  engine_.log().message("Downloading " + std::to_string(files.size()) + " file(s) for the scene " + path);

  SceneNode& root = scene.createNode("Scene Download");
  fill(root, {0, 0}, {1, 1});
  root.addComponent<UIImage>().color = {0.11f, 0.13f, 0.19f, 1};
  SceneNode& title = scene.createNode("Scene Download Text", &root);
  title.addComponent<UIRect>().placeCentered({0.5f, 0.5f}, {320, 40}, {0, 30});
  auto& text = title.addComponent<UIText>();
  text.text = "Loading " + lastPart(path);
  text.fontSize = 22;
  SceneNode& back = scene.createNode("Scene Download Bar Back", &root);
  back.addComponent<UIRect>().placeCentered({0.5f, 0.5f}, {240, 8}, {0, -10});
  back.addComponent<UIImage>().color = {0.22f, 0.25f, 0.34f, 1};
  SceneNode& bar = scene.createNode("Scene Download Bar", &back);
  // Starts with no width and the full height of its back; the screen moves the right anchor from 0
  // towards 1.
  auto& barRect = fill(bar, {0, 0}, {0, 1});
  bar.addComponent<UIImage>().color = {0.31f, 0.61f, 0.94f, 1};

  auto& screen = root.addComponent<SceneDownloadScreen>();
  screen.source = this;
  screen.path = path;
  screen.bar = &barRect;
  screen.text = &text;
  return true;
}

}  // namespace tess::web
