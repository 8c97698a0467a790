// tessarine-headless: runs a small demo scene in the headless host with scripted input and prints
// what happens, so that the engine can be seen working before any window exists.
//
//   tessarine-headless [--frames N] [--script FILE]
//   tessarine-headless --puzzle [--size COLSxROWS]
//
// The first form: a camera, three coloured squares that can be dragged with a finger or the mouse, and
// a "Shuffle" button in the top-left corner that scatters them. Without --script a built-in script (the
// same as tools/demo.script) plays. Escape ends the run early.
//
// The second form cuts a painted picture into a small jigsaw puzzle while the game runs, lets the game
// scatter it, and then plays it to the win with a finger, piece by piece, printing what the game does.
#include "core/MathUtil.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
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
#include "puzzle/PuzzleController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tess {
namespace {

// Each line starts with the frame in which its event is applied; positions are pixels from the
// bottom-left corner. On the 800 x 600 screen the demo camera shows 100 pixels per unit, so 400
// 300 is world (0, 0), where the green square starts, and 200 300 is (-2, 0), where the red one
// does. The press at 780 20 is world (3.8, -2.8), beyond the reach of any shuffled square, whose
// edges stay within 3.5 and 2.5. Moving squares, button or camera means changing these numbers
// too.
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

// Gives x and y with two decimals and drops z.
std::string fmt(Vec3 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}

// Picks up the square under the pointer, keeps it under the pointer while held, and drops it.
class DragDemo : public Component {
 public:
  // Filled by buildDemo with the same squares as ShuffleDemo::pieces; entries that no longer lead
  // to a renderer are skipped.
  std::vector<Ref<SpriteRenderer>> pieces;

  // Handles press, hold and release in that order, so a square picked up in this frame already
  // follows the pointer in it. Without a main camera the whole frame is skipped, Escape included.
  void onFrame() override {
    const Input& in = engine().input();
    Camera* cam = scene().mainCamera();
    if (!cam) return;
    const Vec2 m = in.mousePosition();
    // 10 is the distance from the camera at z -10 to the squares at z 0. Only x and y of the
    // result are used for moving a square.
    const Vec3 world = cam->screenToWorldPoint({m.x, m.y, 10});
    // A press on the interface is left to it, so tapping Shuffle does not also pick up a square
    // lying behind the button.
    if (in.mousePressed() && !in.isPointerOverUI()) pick(world);
    // Adding the offset taken at pick-up keeps the grabbed spot under the pointer; without it the
    // square's position would jump to the pointer on the first frame.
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
  // On a hit, stores the square and where it was grabbed for onFrame to use; on a miss it only
  // logs.
  void pick(Vec3 world) {
    // The topmost square (highest sorting order) whose box holds the point.
    SpriteRenderer* best = nullptr;
    for (const auto& r : pieces) {
      SpriteRenderer* s = r.get();
      if (!s) continue;
      const Box3 b = s->bounds();
      // The test point borrows the box's own z, so only x and y decide. With equal sorting orders
      // the earlier entry in the list wins, because the comparison is strict.
      if (b.contains({world.x, world.y, b.center.z}) && (!best || s->sortingOrder > best->sortingOrder)) best = s;
    }
    if (!best) {
      engine().log().message("Touched empty space at " + fmt(world));
      return;
    }
    held_ = Ref<SpriteRenderer>(best);
    const Vec3 p = best->node().position();
    // From pointer to square: grabbing a square at (0, 0) by the point (0.2, 0.1) gives (-0.2,
    // -0.1), which onFrame adds to each new pointer position.
    offset_ = {p.x - world.x, p.y - world.y};
    z_ = p.z;
    engine().log().message("Picked up " + best->node().name() + " at " + fmt(p));
  }

  // Empty between drags; offset_ and z_ belong to the current drag and are only read while this is
  // set.
  Ref<SpriteRenderer> held_;
  Vec2 offset_;
  float z_ = 0;
};

// The button's target: scatters the squares with the engine's random generator.
class ShuffleDemo : public Component {
 public:
  std::vector<Ref<SpriteRenderer>> pieces;
  // Printed by run() when the demo ends.
  std::int32_t clicks = 0;

  void Shuffle() {
    ++clicks;
    engine().log().message("Button 'Shuffle' clicked (" + std::to_string(clicks) + ")");
    Random& rnd = engine().random();
    for (const auto& r : pieces)
      if (SpriteRenderer* s = r.get()) {
        // A square is one unit wide, so centres within 3 and 2 keep its edges within 3.5 and 2.5,
        // inside the view of 4 by 3 units either way. The braces fix the order of the draws, x
        // before y, so the same seed gives the same layout. The depth stays as it was.
        s->node().setPosition({rnd.range(-3.0f, 3.0f), rnd.range(-2.0f, 2.0f), s->node().position().z});
        engine().log().message("  " + s->node().name() + " moves to " + fmt(s->node().position()));
      }
  }
};

// This program's own demo scene, built in code, uses these two; no scene file of the game does.
TESS_COMPONENT(DragDemo) {}
// The text must match the name that buildDemo binds to the button's onClick.
TESS_COMPONENT(ShuffleDemo) { t.operation("Shuffle", &ShuffleDemo::Shuffle); }

// A 64 x 64 texture of one colour; the size matches the 64 pixels per unit that buildDemo gives
// its sprites.
TexturePtr solid(Rgba c) {
  TexturePtr tex = TextureImage::create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tex->setPixel(x, y, c);
  // Comes after the last setPixel, so that it covers the whole picture.
  tex->apply();
  return tex;
}

// Builds the camera, the board with both demo components, the squares and the button. The
// components come before the squares because each square is added to both of their lists as it is
// made.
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
    // The board is never moved from its default place, so these local positions serve as world
    // positions too.
    SceneNode& n = scene.createNode(sq.name, &board);
    n.setLocalPosition(sq.at);
    auto& r = n.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(solid(sq.color), {0.5f, 0.5f}, 64);  // one world unit square
    // Orders run 0, 1, 2, so where squares overlap pick() prefers blue to green and green to red.
    r.sortingOrder = order++;
    shuffle.pieces.emplace_back(r);
    drag.pieces.emplace_back(r);
  }

  SceneNode& button = scene.createNode("ShuffleButton");
  // The offset counts from the top-left corner (0, 600), which puts the centre at pixel (100,
  // 550). The button covers x 20 to 180 and y 520 to 580, so both taps of the built-in script hit
  // it.
  button.addComponent<UIRect>().placeCentered({0, 1}, {160, 60}, {100, -50});  // top-left corner
  button.addComponent<UIImage>().color = Rgba(0.2f, 0.3f, 0.8f, 1);
  button.addComponent<UIText>().text = "Shuffle";
  button.addComponent<UIButton>().onClick.bind(shuffle, "Shuffle");
}

// ---- The puzzle demo ---------------------------------------------------------------------------------

// A knob for the top side of a piece: an ellipse standing on the bottom row, with soft edges.
TexturePtr paintedKnob() {
  constexpr int kw = 60, kh = 50;
  TexturePtr t = TextureImage::create(kw, kh);
  for (int y = 0; y < kh; ++y)
    for (int x = 0; x < kw; ++x) {
      // Half the ellipse's width is a third of the texture, 20 of 60 pixels, which leaves the ten
      // outer columns on each side fully transparent.
      const float dx = (static_cast<float>(x) + 0.5f - kw / 2.0f) / (kw / 3.0f);
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(kh);
      const float d = dx * dx + dy * dy;
      // White throughout, with the shape in the alpha: solid up to d = 0.8, then falling evenly to
      // nothing at d = 1. For example, d = 0.9 gives 0.5.
      t->setPixel(x, y, {1, 1, 1, d < 0.8f ? 1.0f : (d < 1.0f ? (1.0f - d) / 0.2f : 0.0f)});
    }
  return t;
}

// Sky, sun and hills, so that every piece shows something of its own.
TexturePtr paintedPicture() {
  constexpr int w = 600, h = 450;
  TexturePtr t = TextureImage::create(w, h);
  t->name = "Hills";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
      Rgba c{0.35f + 0.4f * v, 0.55f + 0.3f * v, 0.95f, 1};
      // The two waves add at most 0.15 either way, so the hill line stays between 0.2 and 0.5 of
      // the height.
      const float hill = 0.35f + 0.1f * std::sin(u * 9.0f) + 0.05f * std::sin(u * 23.0f);
      if (v < hill) c = {0.2f + 0.3f * u, 0.55f - 0.25f * v, 0.2f, 1};
      const float sx = u - 0.75f, sy = v - 0.75f;
      // The radius is about 0.09 in both u and v, so on 600 x 450 pixels the sun is an ellipse
      // about 54 pixels by 40 from its centre. Its lowest point, near v = 0.66, stays above the
      // hills, so drawing it last covers none of them.
      if (sx * sx + sy * sy < 0.008f) c = {1, 0.85f, 0.3f, 1};
      t->setPixel(x, y, c);
    }
  t->apply();
  return t;
}

// A clip with only a name and a length of one second; the name is what tells the sounds apart in
// the printed lines.
AudioClipPtr namedClip(const char* name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->length = 1;
  return c;
}

// Only sets the stage: the cutting starts when PuzzleDemo::run calls GeneratePuzzle on the
// RuntimeGeneration made here, which is given the picture, the generator and the game controller.
void buildPuzzleDemo(Scene& scene, int cols, int rows) {
  SceneNode& camNode = scene.createNode("Main Camera");
  camNode.setLocalPosition({0, 0, -10});
  auto& cam = camNode.addComponent<Camera>();
  cam.isMainCamera = true;
  cam.orthographicSize = 5;

  SceneNode& gameNode = scene.createNode("GameController");
  auto& game = gameNode.addComponent<GameController>();
  game.setEnabled(false);  // until a puzzle is handed to it
  game.musicMain = namedClip("main-theme");
  game.musicWin = namedClip("win-theme");
  game.soundGrab = namedClip("grab");
  game.soundDrop = namedClip("drop");
  game.soundAssemble = namedClip("assemble");

  auto& gen = scene.createNode("PuzzleGenerator").addComponent<PuzzleGenerator_Runtime>();
  gen.subElement = paintedKnob();
  gen.cols = cols;
  gen.rows = rows;
  gen.useShadows = true;

  auto& front = scene.createNode("RuntimeGeneration").addComponent<RuntimeGeneration>();
  front.image = paintedPicture();
  front.puzzleGenerator = &gen;
  front.gameController = &game;
}

// Plays the puzzle from outside, through touches on the host. All frames go through step(), so
// that log lines and sounds are printed with the frame in which they appeared.
class PuzzleDemo {
 public:
  explicit PuzzleDemo(HeadlessHost& host) : host_(host) {}

  // Returns 0 only when the game itself reports the puzzle finished, otherwise 1.
  int run(int cols, int rows) {
    host_.engine().registerScene("PuzzleDemo", [cols, rows](Scene& s) { buildPuzzleDemo(s, cols, rows); });
    if (!host_.engine().loadSceneNow("PuzzleDemo")) return 1;
    std::printf("Tessarine headless puzzle demo: a %d x %d puzzle cut from a painted picture\n", cols, rows);
    host_.scene().findComponent<RuntimeGeneration>()->GeneratePuzzle();
    step(60);  // the hand-over to the game controller and the scatter glides

    // buildPuzzleDemo makes no PuzzleController, so this can only be looked up after the
    // generation has run.
    PuzzleController* puzzle = host_.scene().findComponent<PuzzleController>();
    GameController* game = host_.scene().findComponent<GameController>();
    if (!puzzle || !game) {
      std::printf("No puzzle was made.\n");
      return 1;
    }
    std::printf("Puzzle '%s': %zu pieces, %zu away from home\n", puzzle->node().name().c_str(), puzzle->pieces.size(),
                puzzle->movedPieces.size());

    // Allows three drags per piece on average, 27 for a 3 x 3 puzzle, so a piece that never
    // settles cannot keep the loop running for ever.
    for (std::size_t guard = 0; guard < 3 * puzzle->pieces.size() && !puzzle->movedPieces.empty(); ++guard) {
      // The entries are indices into pieces. This loop never removes one itself; it relies on the
      // game to do so once a piece is home.
      const int id = puzzle->movedPieces.back();
      const PuzzlePiece& piece = puzzle->pieces[static_cast<std::size_t>(id)];
      const std::string name = piece.transform ? piece.transform->name() : "piece " + std::to_string(id);
      const Vec3 homeWorld = puzzle->node().transformPoint(piece.startPosition);
      const Vec3 centre = piece.worldBounds().center;
      // The piece's position need not be the centre of its box, so the centre is shifted by the
      // way the position has to travel. With the centre at (2.1, 1), the position at (2, 1) and
      // home at (-1, 0), the shift is (-3, -1) and the target (-0.9, 0).
      const Vec3 target = centre + (homeWorld - piece.transform->position());
      std::printf("Dragging %s from %s towards its home %s\n", name.c_str(), fmt(centre).c_str(), fmt(target).c_str());
      drag(*puzzle, centre, target);
      step(20);  // the glide home
      std::printf("  %zu pieces left\n", puzzle->movedPieces.size());
    }
    step(2);
    std::printf("%s after %llu frames (%.2f s of game time)\n",
                game->IsGameFinished() ? "The puzzle is finished" : "The puzzle is not finished",
                static_cast<unsigned long long>(host_.engine().time().frameCount()),
                static_cast<double>(host_.engine().time().gameTime()));
    host_.quit();
    return game->IsGameFinished() ? 0 : 1;
  }

 private:
  Vec2 toScreen(Vec3 world) {
    const Vec3 s = host_.scene().mainCamera()->worldToScreenPoint(world);
    return {s.x, s.y};
  }
  // A finger on the piece's centre, six moves to where the piece lands on `target`, lifted.
  void drag(const PuzzleController& puzzle, Vec3 centre, Vec3 target) {
    // The game holds a piece a little above the finger, so that the finger does not hide it.
    const Vec3 lift{0, puzzle.maxPieceSize.y * puzzle.mobileDragOffsetY, 0};
    // The finger ends below the target by the lift, so that the raised piece lands on it. A
    // largest piece 2 units high and an offset of 0.5 give a lift of 1 unit.
    const Vec2 from = toScreen(centre), to = toScreen(target - lift);
    host_.touchDown(0, from);
    step(1);
    // The last move has the factor 6/6 and ends exactly on `to`. A frame runs after each move, so
    // the game sees a gradual drag and not one jump.
    for (int i = 1; i <= 6; ++i) {
      host_.touchMove(0, from + (to - from) * (static_cast<float>(i) / 6.0f));
      step(1);
    }
    host_.touchUp(0);
    step(1);
  }
  void step(int n) {
    for (int i = 0; i < n; ++i) {
      host_.step();
      report();
    }
  }
  // Prints new log lines and the sounds the game asked for.
  void report() {
    const auto frame = host_.engine().time().frameCount();
    const auto& entries = host_.log().entries();
    // The index persists between calls, so each entry is printed once. This needs a list that only
    // grows; after a clear, new entries would be missed until it passed the old length.
    for (; printedLog_ < entries.size(); ++printedLog_) {
      const auto& e = entries[printedLog_];
      const char* tag = e.level == LogLevel::Error ? "error: " : e.level == LogLevel::Warning ? "warning: " : "";
      std::printf("[frame %llu] %s%s\n", static_cast<unsigned long long>(frame), tag, e.text.c_str());
    }
    const auto& events = host_.audio().events();
    for (; printedSounds_ < events.size(); ++printedSounds_) {
      const auto& e = events[printedSounds_];
      const char* what = e.kind == RecordingAudioOutput::Kind::Play      ? "plays"
                         : e.kind == RecordingAudioOutput::Kind::OneShot ? "sounds"
                                                                         : "stops";
      std::printf("[frame %llu] the game %s '%s'\n", static_cast<unsigned long long>(frame), what, e.clip.c_str());
    }
  }

  HeadlessHost& host_;
  std::size_t printedLog_ = 0, printedSounds_ = 0;
};

// Returns the exit code for bad arguments, so that callers can write `return usage()`.
int usage() {
  std::fprintf(stderr,
               "usage: tessarine-headless [--frames N] [--script FILE]\n"
               "       tessarine-headless --puzzle [--size COLSxROWS]\n");
  return 2;
}

// Exit codes: 2 for bad arguments or a script that does not load, 1 when a scene fails to load or
// the puzzle is not won, 0 otherwise.
int run(int argc, char** argv) {
  // Leaves room for the built-in script, whose last event is at frame 110.
  int frames = 120;
  std::string scriptPath;
  bool puzzleMode = false;
  int cols = 3, rows = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--puzzle") {
      puzzleMode = true;
    } else if (a == "--size" && i + 1 < argc) {
      // Both numbers are needed, each from 2 to 35: "4x3" means four columns and three rows. An
      // option that is the last argument and lacks its value ends in the usage text as well.
      if (std::sscanf(argv[++i], "%dx%d", &cols, &rows) != 2 || cols < 2 || rows < 2 || cols > 35 || rows > 35)
        return usage();
    } else if (a == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // Text left after the number, as in "12a", is refused, and the upper limit keeps the later
      // cast to int in range. Zero is allowed and runs no frame.
      if (!end || *end || n < 0 || n > 1000000) return usage();
      frames = static_cast<int>(n);
    } else if (a == "--script" && i + 1 < argc) {
      scriptPath = argv[++i];
    } else {
      return usage();
    }
  }

  // The puzzle plays until it is won or its drags run out, so --frames and --script have no effect
  // here.
  if (puzzleMode) {
    HeadlessHost host;
    host.setScreenSize(800, 600);
    return PuzzleDemo(host).run(cols, rows);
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
  // The fixed seed and frame length make the run repeatable, so Shuffle scatters the squares to
  // the same places each time.
  host.engine().random().seed(7);
  host.engine().registerScene("Demo", buildDemo);
  if (!host.engine().loadSceneNow("Demo")) return 1;

  std::printf("Tessarine headless demo: %d frames, %s\n", frames,
              scriptPath.empty() ? "built-in script" : ("script " + scriptPath).c_str());
  std::printf("Screen 800 x 600 pixels; the camera shows x -4..4, y -3..3; Shuffle button at (100, 550).\n");
  std::size_t printed = 0;
  int frame = 0;
  for (; frame < frames; ++frame) {
    // Input goes in before the step, so that the frame about to run already sees it.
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
      // The break skips the loop's own increment, and this frame has already run: a quit in frame
      // 110 makes 111 frames.
      ++frame;
      break;
    }
  }
  host.quit();

  std::printf("Ran %d frames (%.2f s of game time).\n", frame, static_cast<double>(host.engine().time().gameTime()));
  // The scene is still searched after quit(), and each result is checked before use, so anything
  // not found is left out of the summary.
  if (auto* s = host.scene().findComponent<ShuffleDemo>()) std::printf("Shuffle clicks: %d\n", s->clicks);
  for (const char* name : {"Red", "Green", "Blue"})
    if (SceneNode* n = host.scene().find(name)) std::printf("%-5s at %s\n", name, fmt(n->position()).c_str());
  return 0;
}

}  // namespace
}  // namespace tess

int main(int argc, char** argv) { return tess::run(argc, argv); }
