// Scene files: where they are, the build list, and building a scene from one.
#include "platform/services/SceneFile.h"

#include "platform/services/PathInside.h"
#include "platform/services/detail/LineTable.h"
#include "platform/services/detail/SceneJson.h"
#include "platform/services/detail/SceneReader.h"

namespace tess {

using scenefile::isSafeRelative;
using scenefile::json;
using scenefile::LineTable;

// ---- SceneFileSource -------------------------------------------------------------------------------

SceneFileSource::SceneFileSource(SceneFileSettings settings) : settings_(std::move(settings)) {}

// The reference is taken before the move. Moving the unique_ptr passes on ownership but leaves the
// object where it is, so the reference stays valid for as long as the engine keeps the source.
SceneFileSource& SceneFileSource::addTo(Engine& engine, SceneFileSettings settings) {
  auto source = std::make_unique<SceneFileSource>(std::move(settings));
  SceneFileSource& added = *source;
  engine.addSceneSource(std::move(source));
  return added;
}

namespace {

constexpr const char* kOutsideSceneFolder = "scene paths are relative and stay inside the scene folder";

}  // namespace

std::optional<std::filesystem::path> SceneFileSource::fileFor(const std::string& path) const {
  if (!isSafeRelative(path)) return std::nullopt;
  // A path that already ends in ".json" is used as it stands; the test is case-sensitive. With the
  // default extension "Menu" becomes "Menu.scene.json", while "Menu.json" stays "Menu.json".
  const bool hasExtension = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  std::filesystem::path file = settings_.sceneRoot / (hasExtension ? path : path + settings_.extension);
  // isSafeRelative judges the text of the path alone; this second check works on the file below
  // the root, where a symbolic link can lead elsewhere.
  if (!resolvesInside(settings_.sceneRoot, file)) return std::nullopt;
  return file;
}

// An empty string means that the path is acceptable, not that its file exists; canLoad answers
// that.
std::string SceneFileSource::refusal(const std::string& path) const {
  return fileFor(path) ? std::string() : std::string(kOutsideSceneFolder);
}

// A refused path and a file system error both give false, without an exception or a message.
bool SceneFileSource::canLoad(const std::string& path) const {
  const auto file = fileFor(path);
  std::error_code ec;
  return file && std::filesystem::is_regular_file(*file, ec);
}

bool SceneFileSource::build(const std::string& path, Scene& scene, std::string& error) {
  const auto file = fileFor(path);
  if (!file) {
    error = "Scene '" + path + "' couldn't be loaded: " + kOutsideSceneFolder;
    return false;
  }
  std::string text;
  if (!scenefile::readText(*file, settings_.maxFileBytes, text, error)) return false;
  return buildFromText(text, file->string(), scene, error);
}

// `doc` and `lines` must outlive the loader's work: the reader keeps pointers to the "fields"
// objects inside `doc` until all nodes are made, and looks up line numbers while it walks.
bool SceneFileSource::buildFromText(const std::string& text, const std::string& fileName, Scene& scene,
                                    std::string& error) {
  json doc;
  LineTable lines;
  if (!scenefile::parseWithLines(text, fileName, settings_.maxValues, doc, lines, error)) return false;
  scenefile::SceneReader loader(settings_, fileName, lines, scene);
  bool ok = false;
  try {
    ok = loader.load(doc);
  } catch (const std::exception& e) {  // out of memory in a huge list, or a value the checks let through
    error = fileName + ": the file cannot be used: " + e.what();
    return false;
  }
  if (!ok) error = loader.error();
  return ok;
}

// ---- Build list ------------------------------------------------------------------------------------

bool readBuildList(const std::filesystem::path& file, std::vector<std::string>& paths, std::string& error) {
  std::string text;
  // A build list may take 1 MiB of text, and below 100000 values; both bounds are fixed here and
  // do not come from SceneFileSettings.
  if (!scenefile::readText(file, 1u << 20, text, error)) return false;
  json doc;
  LineTable lines;
  if (!scenefile::parseWithLines(text, file.string(), 100000, doc, lines, error)) return false;
  if (!doc.is_array()) {
    error = file.string() + ":1: a build list is a JSON list of scene paths";
    return false;
  }
  // Entries are gathered in a local list, so `paths` keeps its former content when an entry is
  // refused. Entry numbers in the message count from 0, and an empty list is accepted.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (!doc[i].is_string() || !isSafeRelative(doc[i].get<std::string>())) {
      error = file.string() + ": entry " + std::to_string(i) +
              " of the build list is not a relative scene path inside the scene folder";
      return false;
    }
    out.push_back(doc[i].get<std::string>());
  }
  paths = std::move(out);
  return true;
}

// The engine's build list is replaced only after the whole file has been read, so a failure leaves
// the former list in place.
bool loadBuildList(Engine& engine, const std::filesystem::path& file) {
  std::vector<std::string> paths;
  std::string error;
  if (!readBuildList(file, paths, error)) {
    engine.log().error("The build list couldn't be read: " + error);
    return false;
  }
  engine.setBuildList(std::move(paths));
  return true;
}

}  // namespace tess
