// One frame of a puzzle-sized scene in the headless host: 2,500 pieces, each a node with a sprite
// renderer and a live component of its own, under one root whose component reads every renderer's
// world bounds once a frame (as the puzzle's pointer test and joins do). Target: under 0.5 ms a frame.
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tess {
namespace {

// A piece's own frame step: a little bookkeeping, as the game's per-piece components do.
class PieceStep : public Component {
 public:
  float age = 0;
  void onFrame() override { age += engine().time().frameTime(); }
};

class BoundsReader : public Component {
 public:
  std::vector<SpriteRenderer*> renderers;
  int hits = 0;
  Vec3 probe{1.5f, 2.5f, 0};
  void onFrame() override {
    int n = 0;
    for (SpriteRenderer* r : renderers) n += r->bounds().contains(probe) ? 1 : 0;
    hits = n;
  }
};

constexpr int kPieces = 2500;

void buildScene(HeadlessHost& host, BoundsReader*& reader) {
  Scene& scene = host.scene();
  SceneNode& cam = scene.createNode("Main Camera");
  cam.setLocalPosition({0, 0, -10});
  cam.addComponent<Camera>().isMainCamera = true;

  SceneNode& root = scene.createNode("Puzzle_Bench");
  root.setLocalPosition({-25, -25, 0});
  root.setLocalScale({1, 1, 1});
  reader = &root.addComponent<BoundsReader>();
  auto texture = TextureImage::create(64, 64);
  auto sprite = Sprite::create(texture, {0.5f, 0.5f}, 64);
  for (int i = 0; i < kPieces; ++i) {
    SceneNode& n = scene.createNode("piece_" + std::to_string(i), &root);
    n.setLocalPosition({static_cast<float>(i % 50), static_cast<float>(i / 50), 0});
    n.setLocalRotation(Quat::euler(0, 0, static_cast<float>(i % 4) * 90.0f));
    auto& r = n.addComponent<SpriteRenderer>();
    r.sprite = sprite;
    n.addComponent<PieceStep>();
    reader->renderers.push_back(&r);
  }
}

void BM_EngineFrame(benchmark::State& state) {
  HeadlessHost host;
  host.setScreenSize(1280, 720);
  BoundsReader* reader = nullptr;
  buildScene(host, reader);
  host.step();  // first-frame steps out of the way
  for (auto _ : state) {
    host.step();
    benchmark::DoNotOptimize(reader->hits);
  }
  state.counters["live_components"] = static_cast<double>(2 * kPieces + 2);
  state.counters["bounds_per_frame"] = static_cast<double>(reader->renderers.size());
  state.SetLabel("one frame");
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// The bounds reads alone, to tell them apart from the frame loop's own cost.
void BM_BoundsOnly(benchmark::State& state) {
  HeadlessHost host;
  BoundsReader* reader = nullptr;
  buildScene(host, reader);
  for (auto _ : state) {
    reader->onFrame();
    benchmark::DoNotOptimize(reader->hits);
  }
}
BENCHMARK(BM_BoundsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tess

BENCHMARK_MAIN();
