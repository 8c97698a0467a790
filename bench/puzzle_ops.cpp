// Costs of the puzzle's per-frame interaction and of saving and restoring on a 35 × 35 puzzle
// (1,225 pieces) and a 100 × 100 one (10,000 pieces), all away from home. The argument is the side.

#include "common/PuzzleTestKit.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace tess;

struct Scattered {
  HeadlessHost host;
  PuzzleController* puzzle = nullptr;

  explicit Scattered(int side, int rows = 0) {
    puzzle = &test::makeGridPuzzle(host.scene(), side, rows > 0 ? rows : side);
    puzzle->mobileDragOffsetY = 0;
    puzzle->enablePositionSaving = true;
    host.step();
    puzzle->Prepare();
    host.setMillisecond(321);
    puzzle->DecomposePuzzle(false, nullptr);
    host.stepUntil([&] { return host.engine().taskCount() == 0; }, 2000);
  }
  /// The last listed piece, which the pick-up finds first.
  Vec3 lastCenter() const { return puzzle->pieces[puzzle->movedPieces.back()].worldBounds().center; }
};

void BM_ProcessIdle(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(s.puzzle->ProcessPuzzle({500, 500, 0}, false, 0));
}
BENCHMARK(BM_ProcessIdle)->Arg(35)->Arg(100);

void BM_DragFrame(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)));
  s.puzzle->ProcessPuzzle(s.lastCenter(), true, 0);
  float x = 0;
  for (auto _ : state) {
    x += 0.01f;
    benchmark::DoNotOptimize(s.puzzle->ProcessPuzzle({x, 3, 0}, true, 0));
  }
}
BENCHMARK(BM_DragFrame)->Arg(35)->Arg(100);

void BM_DragFrameTurning(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)));
  s.puzzle->randomizeRotation = true;
  s.puzzle->ProcessPuzzle(s.lastCenter(), true, 0);
  float x = 0;
  for (auto _ : state) {
    x += 0.01f;
    benchmark::DoNotOptimize(s.puzzle->ProcessPuzzle({x, 3, 0}, true, 0.5f));
  }
}
BENCHMARK(BM_DragFrameTurning)->Arg(35)->Arg(100);

// Where the pick-up benchmarks lift and drop a piece: far from every other.
const Vec3 kAway{1000, 1000, 0};
void dropLastPieceAway(Scattered& s) {
  s.puzzle->ProcessPuzzle(s.lastCenter(), true, 0);
  s.puzzle->ProcessPuzzle(kAway, false, 0);
}

/// Pick-up and drop of a loose piece far from every other: the drop tests every loose piece's box.
void BM_PickUpAndDrop(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)));
  const Vec3 away = kAway;
  dropLastPieceAway(s);
  for (auto _ : state) {
    s.puzzle->ProcessPuzzle(away, true, 0);
    benchmark::DoNotOptimize(s.puzzle->ProcessPuzzle(away, false, 0));
  }
}
BENCHMARK(BM_PickUpAndDrop)->Arg(35)->Arg(100);

/// The drop of the same pick-up and drop alone, timed around the release.
void BM_Drop(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)));
  const Vec3 away = kAway;
  dropLastPieceAway(s);
  for (auto _ : state) {
    s.puzzle->ProcessPuzzle(away, true, 0);
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(s.puzzle->ProcessPuzzle(away, false, 0));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_Drop)->Arg(35)->Arg(100)->UseManualTime();

// Saving and restoring 1,000 pieces (40 × 25) and 10,000 (100 × 100): the cost grows with the pieces.
void BM_SaveProgress(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) s.puzzle->SaveProgress("Bench");
  state.counters["bytes"] = static_cast<double>(s.host.engine().prefs().getString("Bench_Positions").size());
}
BENCHMARK(BM_SaveProgress)->Args({35, 35})->Args({40, 25})->Args({100, 100})->Unit(benchmark::kMicrosecond);

void BM_LoadProgress(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  s.puzzle->SaveProgress("Bench");
  for (auto _ : state) s.puzzle->LoadProgress("Bench");
}
BENCHMARK(BM_LoadProgress)->Args({35, 35})->Args({40, 25})->Args({100, 100})->Unit(benchmark::kMicrosecond);

/// The delayed regrouping after a restore (not a frame cost, but a one-off at level start).
void BM_TryToClampAllGroups(benchmark::State& state) {
  Scattered s(static_cast<int>(state.range(0)));
  for (auto _ : state) s.puzzle->TryToClampAllGroups();
}
BENCHMARK(BM_TryToClampAllGroups)->Arg(35)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
