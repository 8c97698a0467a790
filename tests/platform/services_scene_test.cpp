// Scene files: loading, field values, moments, UI bindings, the build list and every refusal.
#include "platform/ComponentRegistry.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/UIToggle.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/SceneFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace tess {
namespace {

// Receives the calls that the UI bindings make. Its three operations take an integer, a bool and a
// string, so each argument kind is checked once. Of its members only total is registered as a
// field, so flag and said change through operations or directly from a test, not from a scene
// file.
class SvcCounter : public Component {
 public:
  std::int32_t total = 0;
  bool flag = false;
  std::string said;

  void Add(std::int32_t n) { total += n; }
  void SetFlag(bool on) { flag = on; }
  // Appends instead of assigning, so a binding that fired twice for one click would show up as a
  // doubled text.
  void Say(const std::string& text) { said += text; }
};

// Carries many kinds of value a scene file can set: plain values, references to nodes and
// components, assets, a list and a list of records. The plain defaults such as 1.5, 3 and
// "default" differ from zero and empty, so a field that was left out can be told from one that was
// cleared.
class SvcMover : public Component {
 public:
  struct Waypoint {
    Vec2 at;
    float wait = 0.25f;
  };

  float speed = 1.5f;
  std::int32_t count = 3;
  bool flag = false;
  std::string label = "default";
  Vec3 offset;
  Rgba tint = Rgba::white();
  Quat turn;
  Ref<SceneNode> target;
  Ref<SvcCounter> counter;
  // Refers to a component of its own class, so a loaded scene can point a component at itself.
  Ref<SvcMover> self;
  SpritePtr sprite;
  SpritePtr wholeTile;
  TexturePtr texture;
  AudioClipPtr clip;
  FontPtr font;
  MaterialPtr material;
  std::vector<std::int32_t> numbers;
  std::vector<Waypoint> path;

  // Working state, not registered.
  std::vector<std::string> moments;
  // Copy of speed taken inside onCreate. It reads 4.25 if the loader filled the fields first and
  // would read 1.5 if it filled them afterwards.
  float speedWhenCreated = 0;
  // Shared by all instances and never reset, so it keeps counting across tests in one run. Compare
  // differences, not absolute values.
  inline static int created = 0;

  void onCreate() override {
    ++created;
    speedWhenCreated = speed;
    moments.push_back("create");
  }
  void onLive() override { moments.push_back("live"); }
  void onStart() override { moments.push_back("start"); }
  void onFrame() override { moments.push_back("frame"); }
};

// The quoted names are what scene files and bindings refer to, so renaming one breaks the data
// files even when the member keeps its name.
TESS_COMPONENT(SvcCounter) {
  t.field("total", &SvcCounter::total);
  t.operation("Add", &SvcCounter::Add);
  t.operation("SetFlag", &SvcCounter::SetFlag);
  t.operation("Say", &SvcCounter::Say);
}

// A member missing from this list is neither loaded nor saved. That is why moments and
// speedWhenCreated start fresh in a scene that was saved and loaded back.
TESS_COMPONENT(SvcMover) {
  t.field("speed", &SvcMover::speed);
  t.field("count", &SvcMover::count);
  t.field("flag", &SvcMover::flag);
  t.field("label", &SvcMover::label);
  t.field("offset", &SvcMover::offset);
  t.field("tint", &SvcMover::tint);
  t.field("turn", &SvcMover::turn);
  t.field("target", &SvcMover::target);
  t.field("counter", &SvcMover::counter);
  t.field("self", &SvcMover::self);
  t.field("sprite", &SvcMover::sprite);
  t.field("wholeTile", &SvcMover::wholeTile);
  t.field("texture", &SvcMover::texture);
  t.field("clip", &SvcMover::clip);
  t.field("font", &SvcMover::font);
  t.field("material", &SvcMover::material);
  t.field("numbers", &SvcMover::numbers);
  // Describes the members of one list element. Each element starts as a default Waypoint, so an
  // entry that gives only "at" ends up with a wait of 0.25.
  t.record("path", &SvcMover::path, "Waypoint", [](auto& w) {
    w.field("at", &SvcMover::Waypoint::at);
    w.field("wait", &SvcMover::Waypoint::wait);
  });
}

// Built from the source directory given at compile time, so the tests do not depend on the working
// directory they are started from.
const std::filesystem::path kData = std::filesystem::path(TESSARINE_SOURCE_DIR) / "tests/platform/data";

class ServicesSceneFile : public ::testing::Test {
 protected:
  // Gives the engine a source of scene files before each test body runs; without it loadSceneNow
  // would have no folder to read these scenes from. Scenes and assets share one root, so both
  // kinds of path are relative to the data folder.
  void SetUp() override {
    SceneFileSettings settings;
    settings.sceneRoot = kData;
    settings.assetRoot = kData;
    SceneFileSource::addTo(host.engine(), settings);
  }

  // Returns null both when the node is missing and when it has no mover, so callers assert on the
  // result before reading it. Inactive nodes are found too, which the tests on "Hidden" rely on.
  SvcMover* moverOn(const char* node) {
    SceneNode* n = host.scene().find(node);
    return n ? n->getComponent<SvcMover>() : nullptr;
  }

  // Presses and releases in separate frames, so the UI sees the button down in one step and up in
  // the next. One call therefore advances the game by two frames.
  void click(Vec2 at) {
    host.mouseMove(at);
    host.mouseDown();
    host.step();
    host.mouseUp();
    host.step();
  }

  HeadlessHost host;
};

TEST_F(ServicesSceneFile, LoadsNodesComponentsFieldsAndAssets) {
  // The message is built only on failure, and it checks for an empty log first because back() on
  // an empty list is undefined.
  ASSERT_TRUE(host.engine().loadSceneNow("scenes/First"))
      << (host.log().entries().empty() ? "" : host.log().entries().back().text);
  Scene& scene = host.scene();
  EXPECT_EQ(scene.path(), "scenes/First");
  ASSERT_EQ(scene.rootCount(), 5u);

  SceneNode* world = scene.find("World");
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->localPosition(), Vec3(1, 2, 3));
  // The angle goes through a quaternion and back, so it is compared with a tolerance, while
  // position and scale must match exactly.
  EXPECT_NEAR(world->localRotation().eulerAngles().z, 90.0f, 1e-3f);
  EXPECT_EQ(world->localScale(), Vec3(2, 2, 2));
  ASSERT_EQ(world->childCount(), 2u);
  EXPECT_EQ(world->child(0)->name(), "MoverNode");
  EXPECT_FALSE(world->child(1)->activeSelf());

  SvcMover* m = moverOn("MoverNode");
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->speed, 4.25f);
  EXPECT_EQ(m->count, -7);
  EXPECT_TRUE(m->flag);
  EXPECT_EQ(m->label, "hello");
  EXPECT_EQ(m->offset, Vec3(1, 2, 3));
  EXPECT_EQ(m->tint, Rgba(0.5f, 0.25f, 1, 1));
  EXPECT_NEAR(m->turn.eulerAngles().z, 90.0f, 1e-3f);
  // One field names a node and the next a component on that same node, so both ways of resolving a
  // reference are covered.
  EXPECT_EQ(m->target.get(), scene.find("Counter"));
  EXPECT_EQ(m->counter.get(), scene.find("Counter")->getComponent<SvcCounter>());
  EXPECT_EQ(m->self.get(), m);
  EXPECT_EQ(m->numbers, (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_EQ(m->path.size(), 2u);
  EXPECT_EQ(m->path[0].at, Vec2(1, 1));
  EXPECT_FLOAT_EQ(m->path[0].wait, 0.5f);
  EXPECT_FLOAT_EQ(m->path[1].wait, 0.25f) << "a member left out keeps its default";

  // Assets: the texture is decoded bottom row first; the sprite cuts its right half.
  ASSERT_TRUE(m->texture);
  EXPECT_EQ(m->texture->width(), 4);
  EXPECT_EQ(m->texture->height(), 2);
  EXPECT_EQ(m->texture->name, "tile");
  EXPECT_EQ(m->texture->wrapMode, WrapMode::Repeat);
  EXPECT_EQ(m->texture->filterMode, FilterMode::Point);
  // Rows are 4 texels wide, so index 0 is the start of the lowest row and index 4 the start of the
  // one above it.
  EXPECT_EQ(m->texture->data()[0], (Rgba8{0, 0, 0, 255}));    // bottom-left
  EXPECT_EQ(m->texture->data()[4], (Rgba8{255, 0, 0, 255}));  // top-left
  ASSERT_TRUE(m->sprite);
  // Compares pointers: the sprite and the texture field must share one loaded texture, not hold
  // two equal ones.
  EXPECT_EQ(m->sprite->texture, m->texture);
  EXPECT_EQ(m->sprite->rect.x, 2);
  EXPECT_EQ(m->sprite->rect.width, 2);
  EXPECT_EQ(m->sprite->pivot, Vec2(0, 1));
  EXPECT_FLOAT_EQ(m->sprite->pixelsPerUnit, 50);
  ASSERT_TRUE(m->wholeTile);
  EXPECT_EQ(m->wholeTile->rect.width, 4) << "a texture given for a sprite stands for the whole texture";
  ASSERT_TRUE(m->clip);
  EXPECT_EQ(m->clip->name, "click");
  EXPECT_TRUE(std::filesystem::exists(m->clip->path));
  ASSERT_TRUE(m->font);
  EXPECT_EQ(m->font->name, "Interface");
  ASSERT_TRUE(m->material);
  EXPECT_EQ(m->material->mainTexture, m->texture);
  // The expected value is 128 / 255, about 0.50196. Writing 0.5 here would miss the tolerance by
  // far.
  EXPECT_NEAR(m->material->color.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(m->material->color.a, 128.0f / 255.0f, 1e-6f);

  // Left out: defaults stay.
  SvcMover* hidden = moverOn("Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FLOAT_EQ(hidden->speed, 1.5f);
  EXPECT_EQ(hidden->label, "default");
  EXPECT_FALSE(hidden->target);
}

TEST_F(ServicesSceneFile, ComponentsGetTheirMomentsWithTheirValuesInPlace) {
  // Loading alone brings create and live; start and frame wait for the first step. A component on
  // an inactive node, or a disabled one, gets create and nothing more.
  ASSERT_TRUE(host.engine().loadSceneNow("scenes/First"));
  SvcMover* m = moverOn("MoverNode");
  SvcMover* hidden = moverOn("Hidden");
  SvcMover* disabled = moverOn("Disabled");
  ASSERT_TRUE(m && hidden && disabled);
  EXPECT_FLOAT_EQ(m->speedWhenCreated, 4.25f) << "fields are set before the first moment";
  EXPECT_EQ(m->moments, (std::vector<std::string>{"create", "live"}));
  EXPECT_EQ(hidden->moments, (std::vector<std::string>{"create"}));
  EXPECT_FALSE(disabled->enabled());
  EXPECT_EQ(disabled->moments, (std::vector<std::string>{"create"}));
  // Start comes once, ahead of the first frame, so two steps add three entries: start, frame,
  // frame.
  host.step(2);
  EXPECT_EQ(m->moments, (std::vector<std::string>{"create", "live", "start", "frame", "frame"}));
  EXPECT_EQ(hidden->moments.size(), 1u);
}

TEST_F(ServicesSceneFile, UIBindingsCallOperationsWithTheirArguments) {
  // Click points are pixels, so the screen size is fixed. At this size {50, 50} hits the button
  // and {250, 50} the toggle.
  host.setScreenSize(800, 600);
  ASSERT_TRUE(host.engine().loadSceneNow("scenes/First"));
  auto* counter = host.scene().find("Counter")->getComponent<SvcCounter>();
  ASSERT_NE(counter, nullptr);

  // One click runs two bindings on the counter, one adding 5 and one passing the text.
  click({50, 50});
  EXPECT_EQ(counter->total, 5);
  EXPECT_EQ(counter->said, "clicked");
  click({50, 50});
  EXPECT_EQ(counter->total, 10);

  // The toggle passes its own new state.
  counter->flag = true;
  click({250, 50});
  EXPECT_FALSE(host.scene().find("Toggle")->getComponent<UIToggle>()->isOn());
  EXPECT_FALSE(counter->flag);
  click({250, 50});
  EXPECT_TRUE(counter->flag);
  EXPECT_EQ(counter->total, 10) << "the toggle is not the button";
}

TEST_F(ServicesSceneFile, BuildListPicksTheFileByIndex) {
  ASSERT_TRUE(loadBuildList(host.engine(), kData / "build.json"));
  EXPECT_EQ(host.engine().buildList(), (std::vector<std::string>{"scenes/First", "scenes/Second"}));
  // Loads at once, so the scene can be read on the next line without a step.
  ASSERT_TRUE(host.engine().loadSceneNow(1));
  EXPECT_EQ(host.scene().buildIndex(), 1);
  ASSERT_NE(host.scene().find("SecondRoot"), nullptr);
  EXPECT_EQ(host.scene().find("SecondRoot")->getComponent<SvcCounter>()->total, 2);

  host.engine().loadScene(0);  // carried out at the end of the frame
  host.step();
  EXPECT_EQ(host.scene().buildIndex(), 0);
  EXPECT_NE(host.scene().find("MoverNode"), nullptr);
}

TEST_F(ServicesSceneFile, BrokenBuildListsAreRefused) {
  const std::filesystem::path dir = host.folder() / "lists";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* text;
    const char* part;
  };
  // In order: a list cut short, an object in place of a list, a number among the names, and a path
  // that climbs out of the folder. Entries are counted from 0, so the number in the third case is
  // entry 1.
  const Case cases[] = {
      {"[\"scenes/First\",", "not valid JSON"},
      {"{\"scenes\": []}", "a JSON list"},
      {"[\"scenes/First\", 3]", "entry 1"},
      {"[\"../outside\"]", "entry 0"},
  };
  // A refused list must leave this one as it was. The name needs no file behind it, since no scene
  // is loaded here.
  host.engine().setBuildList({"kept"});
  for (const Case& c : cases) {
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before it is read. Opening it again replaces the text of the previous case.
    std::ofstream(dir / "build.json") << c.text;
    // Without clearing, an error left by an earlier case could satisfy the search below.
    host.log().clear();
    EXPECT_FALSE(loadBuildList(host.engine(), dir / "build.json")) << c.text;
    EXPECT_TRUE(host.log().containsPart(LogLevel::Error, c.part)) << c.text;
    EXPECT_EQ(host.engine().buildList(), std::vector<std::string>{"kept"});
  }
}

// What a live scene saves loads back as the same scene, and saving that gives the same text.
TEST_F(ServicesSceneFile, SavedScenesLoadBackTheSame) {
  host.setScreenSize(800, 600);
  ASSERT_TRUE(host.engine().loadSceneNow("scenes/First"));
  host.step();
  SvcMover* m = moverOn("MoverNode");
  m->speed = 0.1f;
  m->label = "changed while playing";
  // The third waypoint exists only in the live scene, so finding it later proves that the text
  // came from memory and not from the first file.
  m->path.push_back({Vec2(7, 8), 1});
  const std::string text = saveSceneText(host.scene());

  const nlohmann::json doc = nlohmann::json::parse(text);
  EXPECT_FALSE(doc["nodes"][0]["children"][1]["components"][0].contains("fields"))
      << "a component at its defaults writes no fields";

  const std::filesystem::path saved = host.folder() / "saved";
  std::filesystem::create_directories(saved);
  // Closed at the end of the statement, so the text is on disk before the load. The load below
  // asks for "saved/Copy" without the ending, which the source adds.
  std::ofstream(saved / "Copy.scene.json") << text;
  SceneFileSettings settings;
  // Scenes now come from the temporary folder while assets still come from the test data, because
  // the saved text names its assets relative to that root.
  settings.sceneRoot = host.folder();
  settings.assetRoot = kData;
  SceneFileSource::addTo(host.engine(), settings);
  ASSERT_TRUE(host.engine().loadSceneNow("saved/Copy")) << host.log().entries().back().text;

  Scene& scene = host.scene();
  ASSERT_EQ(scene.rootCount(), 5u);
  SceneNode* world = scene.find("World");
  EXPECT_EQ(world->localPosition(), Vec3(1, 2, 3));
  EXPECT_NEAR(world->localRotation().eulerAngles().z, 90.0f, 1e-3f);
  EXPECT_EQ(world->localScale(), Vec3(2, 2, 2));
  EXPECT_FALSE(scene.find("Hidden")->activeSelf());
  EXPECT_FALSE(moverOn("Disabled")->enabled());

  SvcMover* copy = moverOn("MoverNode");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, m);
  // Exact on purpose: 0.1 has no exact binary form, so the text must carry enough digits to give
  // back the same float.
  EXPECT_EQ(copy->speed, 0.1f);
  EXPECT_EQ(copy->label, "changed while playing");
  EXPECT_EQ(copy->count, -7);
  EXPECT_TRUE(copy->flag);
  EXPECT_EQ(copy->tint, Rgba(0.5f, 0.25f, 1, 1));
  EXPECT_NEAR(copy->turn.eulerAngles().z, 90.0f, 1e-3f);
  EXPECT_EQ(copy->target.get(), scene.find("Counter"));
  EXPECT_EQ(copy->counter.get(), scene.find("Counter")->getComponent<SvcCounter>());
  // The reference must lead to the new component, not to the one it was saved from.
  EXPECT_EQ(copy->self.get(), copy);
  EXPECT_EQ(copy->numbers, (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_EQ(copy->path.size(), 3u);
  EXPECT_EQ(copy->path[2].at, Vec2(7, 8));
  EXPECT_FLOAT_EQ(copy->path[1].wait, 0.25f);
  ASSERT_TRUE(copy->texture && copy->sprite && copy->clip && copy->font && copy->material);
  EXPECT_EQ(copy->texture->name, "tile");
  EXPECT_EQ(copy->texture->wrapMode, WrapMode::Repeat);
  EXPECT_EQ(copy->texture->filterMode, FilterMode::Point);
  EXPECT_EQ(copy->sprite->texture, copy->texture) << "one texture, shared as in the original";
  EXPECT_EQ(copy->sprite->rect.x, 2);
  EXPECT_EQ(copy->sprite->pivot, Vec2(0, 1));
  EXPECT_FLOAT_EQ(copy->sprite->pixelsPerUnit, 50);
  EXPECT_EQ(copy->wholeTile->rect.width, 4);
  EXPECT_EQ(copy->clip->name, "click");
  EXPECT_EQ(copy->font->name, "Interface");
  EXPECT_EQ(copy->material->mainTexture, copy->texture);
  EXPECT_NEAR(copy->material->color.a, 128.0f / 255.0f, 1e-6f);

  // Must come before the clicks: they raise total, a registered field, and the text would then
  // differ.
  EXPECT_EQ(saveSceneText(scene), text);

  auto* counter = scene.find("Counter")->getComponent<SvcCounter>();
  click({50, 50});
  EXPECT_EQ(counter->total, 5);
  EXPECT_EQ(counter->said, "clicked");
  click({250, 50});
  EXPECT_FALSE(counter->flag);
}

TEST_F(ServicesSceneFile, WhatAFileCannotNameIsSavedAsNothing) {
  SceneNode& made = host.scene().createNode("Made");
  auto& mover = made.addComponent<SvcMover>();
  mover.speed = 2;
  mover.texture = TextureImage::create(2, 2);  // made while the game runs: no file to name
  mover.sprite = Sprite::create(mover.texture);
  // A listener added in code is a function with no name to write down, unlike a binding, so the
  // loaded button has none.
  made.addComponent<UIButton>().onClick.addListener([](const Argument&) {});
  const std::string text = saveSceneText(host.scene());
  // Neither the texture nor the sprite cut from it can be named, so the whole section is left out.
  EXPECT_EQ(text.find("\"assets\""), std::string::npos) << text;

  Scene copy(host.engine(), "copy", -1);
  copy.setLoading(true);
  // Needs no folders, because the text names no files. It fills the separate scene directly and
  // leaves the one in the host alone.
  SceneFileSource source;
  std::string error;
  ASSERT_TRUE(source.buildFromText(text, "made", copy, error)) << error;
  const SvcMover* loaded = copy.find("Made")->getComponent<SvcMover>();
  ASSERT_NE(loaded, nullptr);
  // Losing its assets does not cost the component its other values.
  EXPECT_FLOAT_EQ(loaded->speed, 2);
  EXPECT_FALSE(loaded->texture);
  EXPECT_FALSE(loaded->sprite);
  EXPECT_TRUE(copy.find("Made")->getComponent<UIButton>()->onClick.bindings.empty());
}

struct Refusal {
  const char* scene;
  const char* where;  // file and line
  const char* what;   // the offending name as the error quotes it, or what is wrong
};

class ServicesSceneRefusal : public ServicesSceneFile, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ServicesSceneRefusal, IsRefusedWholeAndTheGameGoesOn) {
  const Refusal& r = GetParam();
  ASSERT_TRUE(host.engine().loadSceneNow("scenes/First"));
  SvcMover* m = moverOn("MoverNode");
  ASSERT_NE(m, nullptr);
  // Gets start out of the way, so that each later step adds exactly one entry to moments.
  host.step();
  const int createdBefore = SvcMover::created;
  // Four at this point: create, live, start and one frame.
  const std::size_t framesBefore = m->moments.size();

  host.log().clear();
  EXPECT_FALSE(host.engine().loadSceneNow(r.scene));
  ASSERT_FALSE(host.log().entries().empty());
  const std::string error = host.log().entries().back().text;
  EXPECT_EQ(host.log().entries().back().level, LogLevel::Error);
  EXPECT_NE(error.find(r.where), std::string::npos) << error;
  EXPECT_NE(error.find(r.what), std::string::npos) << error;

  // Also when asked for during a frame.
  host.engine().loadScene(r.scene);
  // The request is carried out at the end of this frame, so the refusal happens while the first
  // scene is running.
  host.step();

  EXPECT_EQ(SvcMover::created, createdBefore) << "no component of the broken scene came to life";
  EXPECT_EQ(host.scene().path(), "scenes/First");
  // The same address as before: the old scene was kept, not loaded anew.
  ASSERT_EQ(moverOn("MoverNode"), m);
  host.step(2);
  // One step with the refused request and two after it, so 4 entries become 7. A missed frame or a
  // second start would change the count.
  EXPECT_EQ(m->moments.size(), framesBefore + 3);
}

// Each row expects the line of the fault in its data file, so adding or removing lines above a
// fault there means changing the number here. The path in the EscapingPath row leads back into the
// data folder, yet is refused because it climbs out first.
INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, ServicesSceneRefusal,
    ::testing::Values(Refusal{"broken/BadJson", "BadJson.scene.json:4:", "not valid JSON"},
                      Refusal{"broken/DuplicateKey", "DuplicateKey.scene.json:5:", "'name'"},
                      Refusal{"broken/DuplicateId", "DuplicateId.scene.json:6:", "'same'"},
                      Refusal{"broken/UnknownField", "UnknownField.scene.json:7:", "'sped'"},
                      Refusal{"broken/WrongType", "WrongType.scene.json:6:", "'speed'"},
                      Refusal{"broken/UnknownComponent", "UnknownComponent.scene.json:6:", "'SvcNoSuchThing'"},
                      Refusal{"broken/DanglingNode", "DanglingNode.scene.json:5:", "'Nowhere'"},
                      Refusal{"broken/DanglingAsset", "DanglingAsset.scene.json:6:", "'noSuchSprite'"},
                      Refusal{"broken/WrongComponentClass", "WrongComponentClass.scene.json:6:", "'m'"},
                      Refusal{"broken/MissingFile", "MissingFile.scene.json:5:", "'textures/missing.png'"},
                      Refusal{"broken/EscapingPath", "EscapingPath.scene.json:5:", "'../data/textures/tile.png'"},
                      Refusal{"broken/UnknownOperation", "UnknownOperation.scene.json:7:", "'Explode'"},
                      Refusal{"broken/WrongArgument", "WrongArgument.scene.json:7:", "'Add'"},
                      Refusal{"broken/NewerVersion", "NewerVersion.scene.json:3:", "version 2"}),
    [](const ::testing::TestParamInfo<Refusal>& p) {
      // Test names may not contain a slash, so the folder is cut off: "broken/BadJson" becomes
      // "BadJson".
      return std::string(p.param.scene).substr(std::string("broken/").size());
    });

TEST_F(ServicesSceneFile, PathsOutsideTheSceneFolderAreNotScenes) {
  SceneFileSettings settings;
  settings.sceneRoot = kData;
  SceneFileSource source(settings);
  // This path leads back to an existing scene, so it is turned down for its form and not because
  // the file is missing.
  EXPECT_FALSE(source.fileFor("../data/scenes/First"));
  EXPECT_FALSE(source.fileFor("/etc/passwd"));
  EXPECT_FALSE(source.canLoad("../platform/data/scenes/First"));
  EXPECT_TRUE(source.canLoad("scenes/First"));
  EXPECT_TRUE(source.canLoad("scenes/First.scene.json"));
  host.engine().loadScene("../platform/data/scenes/First");
  // Turned down when asked for, not at the end of the frame, so nothing is left waiting.
  EXPECT_TRUE(host.engine().pendingScene().empty());
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "../platform/data/scenes/First"));
}

}  // namespace
}  // namespace tess
