// tessarine-headless: runs a small demo scene in the headless host with scripted input and prints
// what happens, so that the engine can be seen working before any window exists.
//
//   tessarine-headless [--frames N] [--script FILE]
//
// The scene: a camera, three coloured squares that can be dragged with a finger or the mouse, and a
// "Shuffle" button in the top-left corner that scatters them. Without --script a built-in script (the
// same as tools/demo.script) plays. Escape ends the run early.
#include "core/MathUtil.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/hosts/headless/InputScript.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tess {
namespace {

constexpr const char* kBuiltInScript = R"(# Drag the green square up and to the right with a finger.
10 down 0 400 300
11 move 0 450 340
12 move 0 520 400
13 move 0 600 450
14 up 0
# Drag the red square down with the mouse.
30 mouse 200 300
31 mousedown
32 mouse 200 200
33 mouse 210 120
34 mouseup
# Tap the Shuffle button twice.
50 down 0 100 550
51 up 0
70 down 0 110 540
71 up 0
# A press that starts on empty space moves nothing.
90 down 0 780 20
92 move 0 700 100
93 up 0
110 key escape
)";

std::string fmt(Vec3 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}

// Picks up the square under the pointer, keeps it under the pointer while held, and drops it.
class DragDemo : public Component {
 public:
  std::vector<Ref<SpriteRenderer>> pieces;

  void onFrame() override {
    const Input& in = engine().input();
    Camera* cam = scene().mainCamera();
    if (!cam) return;
    const Vec2 m = in.mousePosition();
    const Vec3 world = cam->screenToWorldPoint({m.x, m.y, 10});
    if (in.mousePressed() && !in.isPointerOverUI()) pick(world);
    if (held_ && in.mouseHeld()) held_->node().setPosition({world.x + offset_.x, world.y + offset_.y, z_});
    if (held_ && in.mouseReleased()) {
      engine().log().message("Dropped " + held_->node().name() + " at " + fmt(held_->node().position()));
      held_.reset();
    }
    if (in.keyReleased(Key::Escape)) {
      engine().log().message("Escape released: the demo stops");
      engine().requestQuit();
    }
  }

 private:
  void pick(Vec3 world) {
    // The topmost square (highest sorting order) whose box holds the point.
    SpriteRenderer* best = nullptr;
    for (const auto& r : pieces) {
      SpriteRenderer* s = r.get();
      if (!s) continue;
      const Box3 b = s->bounds();
      if (b.contains({world.x, world.y, b.center.z}) && (!best || s->sortingOrder > best->sortingOrder)) best = s;
    }
    if (!best) {
      engine().log().message("Touched empty space at " + fmt(world));
      return;
    }
    held_ = Ref<SpriteRenderer>(best);
    const Vec3 p = best->node().position();
    offset_ = {p.x - world.x, p.y - world.y};
    z_ = p.z;
    engine().log().message("Picked up " + best->node().name() + " at " + fmt(p));
  }

  Ref<SpriteRenderer> held_;
  Vec2 offset_;
  float z_ = 0;
};

// The button's target: scatters the squares with the engine's random generator.
class ShuffleDemo : public Component {
 public:
  std::vector<Ref<SpriteRenderer>> pieces;
  std::int32_t clicks = 0;

  void Shuffle() {
    ++clicks;
    engine().log().message("Button 'Shuffle' clicked (" + std::to_string(clicks) + ")");
    Random& rnd = engine().random();
    for (const auto& r : pieces)
      if (SpriteRenderer* s = r.get()) {
        s->node().setPosition({rnd.range(-3.0f, 3.0f), rnd.range(-2.0f, 2.0f), s->node().position().z});
        engine().log().message("  " + s->node().name() + " moves to " + fmt(s->node().position()));
      }
  }
};

TESS_COMPONENT(DragDemo) {}
TESS_COMPONENT(ShuffleDemo) { t.operation("Shuffle", &ShuffleDemo::Shuffle); }

TexturePtr solid(Rgba c) {
  TexturePtr tex = TextureImage::create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tex->setPixel(x, y, c);
  tex->apply();
  return tex;
}

void buildDemo(Scene& scene) {
  SceneNode& camNode = scene.createNode("Main Camera");
  camNode.setLocalPosition({0, 0, -10});
  auto& cam = camNode.addComponent<Camera>();
  cam.isMainCamera = true;
  cam.orthographicSize = 3;  // 6 units tall; 8 wide on the 800 × 600 screen

  SceneNode& board = scene.createNode("Board");
  auto& shuffle = board.addComponent<ShuffleDemo>();
  auto& drag = board.addComponent<DragDemo>();
  struct Square {
    const char* name;
    Rgba color;
    Vec3 at;
  };
  const Square squares[] = {
      {"Red", Rgba::red(), {-2, 0, 0}}, {"Green", Rgba::green(), {0, 0, 0}}, {"Blue", Rgba::blue(), {2, 0, 0}}};
  int order = 0;
  for (const Square& sq : squares) {
    SceneNode& n = scene.createNode(sq.name, &board);
    n.setLocalPosition(sq.at);
    auto& r = n.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(solid(sq.color), {0.5f, 0.5f}, 64);  // one world unit square
    r.sortingOrder = order++;
    shuffle.pieces.emplace_back(r);
    drag.pieces.emplace_back(r);
  }

  SceneNode& button = scene.createNode("ShuffleButton");
  button.addComponent<UIRect>().placeCentered({0, 1}, {160, 60}, {100, -50});  // top-left corner
  button.addComponent<UIImage>().color = Rgba(0.2f, 0.3f, 0.8f, 1);
  button.addComponent<UIText>().text = "Shuffle";
  button.addComponent<UIButton>().onClick.bind(shuffle, "Shuffle");
}

int usage() {
  std::fprintf(stderr, "usage: tessarine-headless [--frames N] [--script FILE]\n");
  return 2;
}

int run(int argc, char** argv) {
  int frames = 120;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end || n < 0 || n > 1000000) return usage();
      frames = static_cast<int>(n);
    } else if (a == "--script" && i + 1 < argc) {
      scriptPath = argv[++i];
    } else {
      return usage();
    }
  }

  const InputScript script = scriptPath.empty() ? InputScript::parse(kBuiltInScript) : InputScript::load(scriptPath);
  if (!script.ok()) {
    std::fprintf(stderr, "%s: %s", scriptPath.empty() ? "built-in script" : scriptPath.c_str(),
                 script.errorText().c_str());
    return 2;
  }

  HeadlessHost host;
  host.setScreenSize(800, 600);
  host.setFrameDuration(1.0f / 60.0f);
  host.engine().random().seed(7);
  host.engine().registerScene("Demo", buildDemo);
  if (!host.engine().loadSceneNow("Demo")) return 1;

  std::printf("Tessarine headless demo: %d frames, %s\n", frames,
              scriptPath.empty() ? "built-in script" : ("script " + scriptPath).c_str());
  std::printf("Screen 800 x 600 pixels; the camera shows x -4..4, y -3..3; Shuffle button at (100, 550).\n");
  std::size_t printed = 0;
  int frame = 0;
  for (; frame < frames; ++frame) {
    if (!applyInputFrame(script, frame, host)) {
      std::printf("[frame %d] the script ends\n", frame);
      break;
    }
    host.step();
    const auto& entries = host.log().entries();
    for (; printed < entries.size(); ++printed) {
      const auto& e = entries[printed];
      const char* tag = e.level == LogLevel::Error ? "error: " : e.level == LogLevel::Warning ? "warning: " : "";
      std::printf("[frame %d] %s%s\n", frame, tag, e.text.c_str());
    }
    if (host.engine().quitRequested()) {
      ++frame;
      break;
    }
  }
  host.quit();

  std::printf("Ran %d frames (%.2f s of game time).\n", frame, static_cast<double>(host.engine().time().gameTime()));
  if (auto* s = host.scene().findComponent<ShuffleDemo>()) std::printf("Shuffle clicks: %d\n", s->clicks);
  for (const char* name : {"Red", "Green", "Blue"})
    if (SceneNode* n = host.scene().find(name)) std::printf("%-5s at %s\n", name, fmt(n->position()).c_str());
  return 0;
}

}  // namespace
}  // namespace tess

int main(int argc, char** argv) { return tess::run(argc, argv); }
