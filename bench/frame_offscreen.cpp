// Frame time of the desktop host in its offscreen mode (SDL's software renderer into a 1280 × 720
// surface): a 35 × 35 puzzle with shadows (2,450 sprites) and the game's UI, idle and with a piece
// dragged across the screen, and a 100 × 100 one dragged over with the whole table in view. Reports the median and the
// 99th percentile of the frame times, and the renderer's figures for the last frame: sprites, drawing calls made to SDL
// (draw_calls), sprites painted in memory (composed), geometry submissions (batches) and single copies.

#include "app/GameData.h"
#include "app/GameSettings.h"
#include "app/PicturePicker.h"
#include "core/MathUtil.h"
#include "gameplay/GameController.h"
#include "generation/GenerationKit.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/BevelSwitch.h"
#include "platform/Camera.h"
#include "platform/hosts/sdl/SdlHost.h"
#include "platform/hosts/sdl/SdlRenderer.h"
#include "puzzle/PieceMosaic.h"
#include "puzzle/PuzzleController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace tess;

struct Game {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessarine-bench-frame";
  std::unique_ptr<sdl::SdlHost> host;
  PuzzleController* puzzle = nullptr;

  /// A `side` × `side` puzzle of the chooser's first picture, or of a 4096 × 4096 one with `bigPicture`.
  explicit Game(bool offscreen = true, bool drawOnlyChanges = true, bool bevel = false, int side = 35,
                bool bigPicture = false) {
    std::filesystem::remove_all(dir);
    sdl::SdlHostOptions o;
    o.offscreen = offscreen;
    o.width = 1280;
    o.height = 720;
    o.sound = false;
    o.drawOnlyChanges = drawOnlyChanges;
    o.dataRoot = dir;
    host = std::make_unique<sdl::SdlHost>(o);
    host->engine().log().setEcho(false);
    if (!host->ok()) return;
    app::GameSettings s;
    s.cols = side;
    s.rows = side;
    app::GameData::open(host->engine(), TESSARINE_DATA_DIR);
    BevelSwitch::set(host->engine().prefs(), bevel);
    host->engine().loadSceneNow(app::GameData::kMakeYourOwnScene);
    s.applyTo(host->engine().scene());
    host->frame();
    if (auto* picker = host->engine().scene().findComponent<app::PicturePicker>()) {
      if (bigPicture && !picker->pictures.empty()) {
        picker->pictures[0] = test::randomPicture(4096, 4096, "big", 7, true);
        picker->Choose(0);
      }
      picker->Generate();
    }
    host->frame();
    if (auto* game = host->engine().scene().findComponent<GameController>()) puzzle = game->puzzle.get();
  }
  ~Game() {
    host.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void report(benchmark::State& state, std::vector<double>& ms, const sdl::SdlRenderer& r) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  const std::size_t p99 = (ms.size() * 99 + 99) / 100;  // the 99th percentile's rank, rounded up
  state.counters["p99_ms"] = ms[std::min(ms.size(), p99) - 1];
  state.counters["sprites"] = r.stats().sprites;
  state.counters["batches"] = r.stats().batches;
  state.counters["copies"] = r.stats().copies;
  state.counters["composed"] = r.stats().composed;
  state.counters["draw_calls"] = r.stats().drawCalls;
}

// Times idle frames of `g` (each drawn, or left undrawn when it would look like the last one).
void idleFrames(benchmark::State& state, Game& g) {
  if (!g.puzzle || g.puzzle->pieces.size() != 35u * 35u) {
    state.SkipWithError("no 35 x 35 puzzle was generated");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    g.host->frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, ms, g.host->renderer());
}

void BM_FrameIdle35x35(benchmark::State& state) {
  Game g;
  idleFrames(state, g);
}
BENCHMARK(BM_FrameIdle35x35)->Unit(benchmark::kMillisecond)->Iterations(300);

// The idle board drawn every frame, as while the camera glides or a clock ticks: the whole draw's cost.
void BM_FrameRedrawn35x35(benchmark::State& state) {
  Game g(true, false);
  idleFrames(state, g);
}
BENCHMARK(BM_FrameRedrawn35x35)->Unit(benchmark::kMillisecond)->Iterations(300);

// The same with the pieces' bevel on: its lit copies are made over the first frames, then only drawn.
void BM_FrameRedrawn35x35Bevel(benchmark::State& state) {
  Game g(true, false, true);
  idleFrames(state, g);
}
BENCHMARK(BM_FrameRedrawn35x35Bevel)->Unit(benchmark::kMillisecond)->Iterations(300);

void dragging(benchmark::State& state, bool bevel, int side = 35) {
  Game g(true, true, bevel, side, side > 35);
  if (!g.puzzle || g.puzzle->movedPieces.empty() ||
      g.puzzle->pieces.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) {
    state.SkipWithError("no puzzle of that size was generated");
    return;
  }
  // The scatter's glides end before the frames are timed.
  for (int i = 0; i < 120 && g.host->engine().taskCount() > 0; ++i) g.host->frame();
  Camera* cam = g.host->engine().scene().mainCamera();
  const int id = g.puzzle->movedPieces.back();
  const Vec2 start =
      cam->worldToScreenPoint(g.puzzle->pieces[static_cast<std::size_t>(id)].renderer->bounds().center).xy();
  sdl::PointerFeed& feed = g.host->pointers();
  feed.scriptDown(0, start);
  g.host->frame();
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    // The piece circles the screen's middle, lifted and tilted, over every other piece.
    const float a = static_cast<float>(k++) * 0.05f;
    feed.scriptMove(0, Vec2{640, 360} + Vec2{std::cos(a) * 300, std::sin(a) * 200});
    const auto t0 = std::chrono::steady_clock::now();
    g.host->frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, ms, g.host->renderer());
  state.counters["held"] = g.puzzle->GetCurrentPieceId() >= 0 ? 1 : 0;
}
void BM_FrameDragging35x35(benchmark::State& state) { dragging(state, false); }
BENCHMARK(BM_FrameDragging35x35)->Unit(benchmark::kMillisecond)->Iterations(300);
void BM_FrameDragging35x35Bevel(benchmark::State& state) { dragging(state, true); }
BENCHMARK(BM_FrameDragging35x35Bevel)->Unit(benchmark::kMillisecond)->Iterations(300);
// A 100 × 100 puzzle of a 4096 × 4096 picture (20,000 sprites with the shadows), the whole table in view.
void BM_FrameDragging100x100(benchmark::State& state) { dragging(state, false, 100); }
BENCHMARK(BM_FrameDragging100x100)->Unit(benchmark::kMillisecond)->Iterations(300);

// The board while the view zooms in and out, each frame at another size: no picture keeps its size.
void BM_FrameZooming35x35(benchmark::State& state) {
  Game g;
  Camera* cam = g.puzzle ? g.host->engine().scene().mainCamera() : nullptr;
  if (!cam) {
    state.SkipWithError("no 35 x 35 puzzle was generated");
    return;
  }
  const float whole = cam->orthographicSize;
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    cam->orthographicSize = whole * (0.85f + 0.15f * std::cos(static_cast<float>(k++) * 0.1f));
    const auto t0 = std::chrono::steady_clock::now();
    g.host->frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, ms, g.host->renderer());
}
BENCHMARK(BM_FrameZooming35x35)->Unit(benchmark::kMillisecond)->Iterations(300);

// The frame right after a piece comes home on a 35 × 35 cut of a 4000 × 3000 photo: the placed picture
// (as large as the photo) recomposes that piece's part and the frame shows it, the whole picture in view.
// Each step one piece leaves or comes home, so every frame follows one piece's change.
void BM_FrameAfterDrop35x35Photo(benchmark::State& state) {
  sdl::SdlHostOptions o;
  o.offscreen = true;
  o.width = 1280;
  o.height = 720;
  o.sound = false;
  o.dataRoot = std::filesystem::temp_directory_path() / "tessarine-bench-drop";
  sdl::SdlHost host(o);
  host.engine().log().setEcho(false);
  if (!host.ok()) {
    state.SkipWithError("no offscreen host");
    return;
  }
  Scene& scene = host.engine().scene();
  SceneNode& camNode = scene.createNode("Main Camera");
  camNode.setLocalPosition({0, 0, -10});
  Camera& cam = camNode.addComponent<Camera>();
  cam.isMainCamera = true;
  cam.orthographicSize = 4.2f;
  SceneNode& holder = scene.createNode("Generator");
  auto& gen = holder.addComponent<PuzzleGenerator_Runtime>();
  gen.subElement = test::shippedKnob();
  gen.cols = 35;
  gen.rows = 35;
  gen.pixelsPerUnit = 400;
  PuzzleController* puzzle = gen.CreatePuzzleFromImage(test::randomPicture(4000, 3000, "photo", 5, true));
  const PieceMosaic::Grid grid = puzzle ? PieceMosaic::Measure(puzzle->node(), puzzle->pieces) : PieceMosaic::Grid{};
  if (!grid.valid()) {
    state.SkipWithError("no grid");
    return;
  }
  // Only the placed picture is drawn: the loose pieces are not what a drop changes.
  puzzle->node().setActive(false);
  const MaterialPtr material = std::make_shared<Material>();
  const std::size_t n = puzzle->pieces.size();
  std::vector<char> shown(n, 1);
  PieceMosaic m;
  m.spanEveryPiece = true;
  const Vec3 home{};
  m.Show(grid, puzzle->pieces, shown, material, puzzle->node(), home, "Placed");
  if (!m.GetRenderer()) {
    state.SkipWithError("no placed picture");
    return;
  }
  const Vec3 middle = m.GetRenderer()->bounds().center;  // the photo's middle at the view's centre
  camNode.setLocalPosition({middle.x, middle.y, -10});
  host.frame();
  host.frame();
  std::vector<double> ms;
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t i = (k++ * 37) % n;  // pieces all over the picture
    shown[i] = static_cast<char>(!shown[i]);
    const auto t0 = std::chrono::steady_clock::now();
    m.Show(grid, puzzle->pieces, shown, material, puzzle->node(), home, "Placed");
    host.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state, ms, host.renderer());
  state.counters["uploads"] = static_cast<double>(host.renderer().stats().uploads);
  state.counters["uploaded_texels"] = static_cast<double>(host.renderer().stats().uploadedTexels);
  m.Clear();
  std::error_code ec;
  std::filesystem::remove_all(o.dataRoot, ec);
}
BENCHMARK(BM_FrameAfterDrop35x35Photo)->Unit(benchmark::kMillisecond)->Iterations(100);

// The same idle frame in a window through SDL's accelerated renderer, where a display is available
// (vsync off, so that the figure is the frame's cost, not the display's rate).
void BM_FrameWindow35x35(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display: the windowed figure needs one (xvfb-run works)");
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  Game g(false);
  if (!g.puzzle) {
    state.SkipWithError("no window, or no 35 x 35 puzzle was generated");
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(g.host->renderer().sdl(), &info);
  state.SetLabel(info.name ? info.name : "?");
  idleFrames(state, g);
}
BENCHMARK(BM_FrameWindow35x35)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
