// Scene files that would crash the game, exhaust its memory or reach outside its folders are refused
// with a message that says why, and nothing of them comes to life.
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/ImageCodec.h"
#include "platform/services/SceneFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tess {
namespace {

namespace fs = std::filesystem;

// Opens the JSON object and ends in a comma, so each text built on it must add at least one key
// and the closing brace.
const std::string kHead = R"({"format":"tessarine-scene","version":1,)";

// Pictures and scenes share one root inside the host's folder. build() makes a new SceneFileSource
// from `settings` on each call, so a test changes limits before calling it.
class SceneFileLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    root = host.folder() / "data";
    fs::create_directories(root / "pictures");
    fs::create_directories(root / "scenes");
    settings.sceneRoot = root;
    settings.assetRoot = root;
  }

  // Only the dimensions matter here. The stream is a temporary, so the file is closed and complete
  // when the function returns.
  void writePicture(const std::string& name, int width, int height) {
    const auto png = ImageCodec::encodePng(*TextureImage::create(width, height));
    std::ofstream(root / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  // Builds `text` into a fresh scene; the error when refused.
  bool build(const std::string& text, std::string& error) {
    // Each call replaces the previous scene, so what a test finds afterwards comes from the last
    // build alone. Pointers taken from an earlier one must not be kept.
    scene = std::make_unique<Scene>(host.engine(), "probe", -1);
    scene->setLoading(true);
    return SceneFileSource(settings).buildFromText(text, "probe.scene.json", *scene, error);
  }

  // A scene whose assets are `count` textures, each naming `path`; `named` gives each its own name.
  static std::string picturesScene(const std::string& path, int count, bool named) {
    // Texture ids run t0, t1 and so on, and node N<i> shows t<i>, so each asset is really used.
    // `path` is pasted in without JSON escaping and must hold no quotes or backslashes.
    std::string assets;
    for (int i = 0; i < count; ++i) {
      assets += (i ? "," : "") + std::string("\"t") + std::to_string(i) + "\":{\"type\":\"texture\",\"path\":\"" +
                path + "\"" + (named ? ",\"name\":\"n" + std::to_string(i) + "\"" : "") + "}";
    }
    std::string nodes;
    for (int i = 0; i < count; ++i)
      nodes += (i ? "," : "") + std::string("{\"name\":\"N") + std::to_string(i) +
               "\",\"components\":[{\"type\":\"SpriteRenderer\",\"fields\":{\"sprite\":\"t" + std::to_string(i) +
               "\"}}]}";
    return kHead + "\"assets\":{" + assets + "},\"nodes\":[" + nodes + "]}";
  }

  // Declared before `scene`, because members are destroyed in reverse order and the scene refers
  // to this host's engine.
  HeadlessHost host;
  fs::path root;
  SceneFileSettings settings;
  std::unique_ptr<Scene> scene;
};

TEST_F(SceneFileLimits, OnePictureNamedManyTimesIsDecodedOnceAndShared) {
  writePicture("pictures/big.png", 256, 256);
  // At 4 bytes a pixel one copy takes 262144 bytes, so the budget is 786432, while forty separate
  // copies would need 10485760.
  settings.maxTextureBytes = 4 * 256 * 256 * 3;  // three copies fit; forty would not
  std::string error;
  ASSERT_TRUE(build(picturesScene("pictures/big.png", 40, false), error)) << error;
  const TextureImage* first = nullptr;
  for (int i = 0; i < 40; ++i) {
    const auto* r = scene->find("N" + std::to_string(i))->getComponent<SpriteRenderer>();
    ASSERT_TRUE(r && r->sprite && r->sprite->texture);
    // The first texture's address is the reference; equal addresses prove sharing, where equal
    // pixels would not.
    if (!first) first = r->sprite->texture.get();
    EXPECT_EQ(r->sprite->texture.get(), first) << "asset " << i << " was decoded again";
  }
}

TEST_F(SceneFileLimits, PicturesBeyondTheScenesBudgetAreRefused) {
  writePicture("pictures/big.png", 512, 512);  // 1 MB as a texture
  // 512 x 512 x 4 is 1048576 bytes, so exactly three textures fill the 3 MB and the next one must
  // be refused.
  settings.maxTextureBytes = 3u << 20;
  std::string error;
  // Each has a name of its own, so each is a texture of its own: the fourth (by id: t0, t1, t10, t11)
  // goes over the budget.
  EXPECT_FALSE(build(picturesScene("pictures/big.png", 40, true), error));
  EXPECT_NE(error.find("texture 't11' cannot be used: the scene's textures would take more than its 3 MB of memory"),
            std::string::npos)
      << error;
  // Three pictures were within the budget, yet the scene must hold no nodes at all: a refusal
  // leaves nothing half built.
  EXPECT_EQ(scene->rootCount(), 0u);
}

TEST_F(SceneFileLimits, AMillionRecordsAreRefusedBeforeTheyTakeTheMemory) {
  std::string records;
  // The list comes to 2 + 999999 x 3 = 2999999 bytes, just under the 3145728 reserved, so the
  // string never has to grow.
  records.reserve(3u << 20);
  for (int i = 0; i < 1000000; ++i) records += i ? ",{}" : "{}";
  const std::string text =
      kHead + R"("nodes":[{"name":"P","components":[{"type":"SvcMover","fields":{"path":[)" + records + "]}}]}]}";
  // Confirms the input is as large as intended, so the refusal is not owed to a text that came out
  // short.
  ASSERT_GT(text.size(), 3000000u);
  std::string error;
  EXPECT_FALSE(build(text, error));
  EXPECT_NE(error.find("holds more than 250000 values"), std::string::npos) << error;
}

struct BadValue {
  const char* name;
  std::string text;
  const char* expected;  // a part of the error
};

// Joins the scene fixture with a parameter, so these cases go through the same build() as the
// other tests here.
class SceneFileBadValue : public SceneFileLimits, public ::testing::WithParamInterface<BadValue> {};

TEST_P(SceneFileBadValue, IsRefusedWithAMessageThatSaysWhy) {
  std::string error;
  EXPECT_FALSE(build(GetParam().text, error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error.substr(0, 300);
  // Bounds the message even for the case with a 10 MB key: a bad file must not be able to flood
  // the log through its own error.
  EXPECT_LT(error.size(), 1200u) << "the message echoes too much of the file";
}

// A 32-bit float ends near 3.4e38, so 1e39, 1e40 and -1e300 are valid doubles that would overflow
// when narrowed. The version is 2^64 - 1, the largest unsigned 64-bit value, and must be echoed
// without wrapping. The lambda turns each name into part of the test's name, so names must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Values, SceneFileBadValue,
    ::testing::Values(
        BadValue{"PositionBeyondFloat", kHead + R"("nodes":[{"name":"A","position":[1e39,0,0]}]})",
                 "node 'A', key 'position' is out of the range of a 32-bit float"},
        BadValue{"ScaleBeyondFloat", kHead + R"("nodes":[{"name":"A","scale":-1e300}]})",
                 "node 'A', key 'scale' is out of the range of a 32-bit float"},
        BadValue{"ScaleListBeyondFloat", kHead + R"("nodes":[{"name":"A","scale":[1,1e40,1]}]})",
                 "out of the range of a 32-bit float"},
        BadValue{"HugeVersion", R"({"format":"tessarine-scene","version":18446744073709551615,"nodes":[]})",
                 "format version 18446744073709551615; this game reads version 1"},
        BadValue{"LongUnknownKey", kHead + R"("nodes":[],")" + std::string(10u << 20, 'k') + R"(":1})",
                 "unknown key 'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk... (10485760 bytes)'"}),
    [](const ::testing::TestParamInfo<BadValue>& p) { return std::string(p.param.name); });

TEST_F(SceneFileLimits, LinksOutOfTheFoldersAreNotFollowed) {
  const fs::path outside = host.folder() / "outside";
  fs::create_directories(outside);
  writePicture("pictures/inside.png", 2, 2);
  // A real, decodable picture, so the refusal below can only be about where it lies and not about
  // its content.
  fs::copy_file(root / "pictures/inside.png", outside / "secret.png");
  std::ofstream(outside / "Other.scene.json") << kHead << R"("nodes":[{"name":"FromOutside"}]})";
  // The paths used below contain no "..", so their text looks harmless; only resolving the link
  // shows that they leave the root.
  fs::create_directory_symlink(outside, root / "pictures" / "linkdir");
  fs::create_directory_symlink(outside, root / "scenes" / "linkdir");
  fs::create_symlink(root / "pictures/inside.png", root / "pictures/alias.png");  // stays inside: fine

  std::string error;
  EXPECT_FALSE(build(picturesScene("pictures/linkdir/secret.png", 1, false), error));
  EXPECT_NE(error.find("stay inside it"), std::string::npos) << error;
  // The counterpart: a link whose target lies within the root must still load, so refusing links
  // altogether would fail here.
  EXPECT_TRUE(build(picturesScene("pictures/alias.png", 1, false), error)) << error;

  // From here on the scenes are loaded by the engine through a registered source, not through
  // build().
  SceneFileSource::addTo(host.engine(), settings);
  // Emptied before each attempt, so a matching message can only come from the load that follows.
  host.log().clear();
  EXPECT_FALSE(host.engine().loadSceneNow("scenes/linkdir/Other"));
  EXPECT_TRUE(host.log().contains(
      LogLevel::Error,
      "Scene 'scenes/linkdir/Other' couldn't be loaded: scene paths are relative and stay inside the scene folder"));
  host.log().clear();
  // `outside` is a sibling of the root, so this path would reach it by plain text, without a link.
  // The result is read from the log and from pendingScene(): a refused scene must not stay queued.
  host.engine().loadScene("../outside/Other");
  EXPECT_TRUE(host.log().contains(
      LogLevel::Error,
      "Scene '../outside/Other' couldn't be loaded: scene paths are relative and stay inside the scene folder"));
  EXPECT_TRUE(host.engine().pendingScene().empty());
}

}  // namespace
}  // namespace tess
