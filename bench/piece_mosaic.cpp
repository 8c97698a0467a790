// Drawing placed pieces as one picture: what a drop home costs on a big cut. A W × W picture is cut
// into G × G pieces; "all" composes the picture of every piece placed at once (a restored game), "one"
// the change when one more piece comes home (a drop), with the picture spanning every piece's place as
// the game keeps it.
//
//   bench_piece_mosaic --benchmark_filter=Mosaic

#include "generation/GenerationKit.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PieceMosaic.h"
#include "puzzle/PuzzleController.h"

#include <benchmark/benchmark.h>

namespace tess {
namespace {

struct Cut {
  HeadlessHost host;
  SceneNode& holder = host.scene().createNode("Generator");
  PuzzleGenerator_Runtime& gen = holder.addComponent<PuzzleGenerator_Runtime>();
  PuzzleController* puzzle = nullptr;
  PieceMosaic::Grid grid;
  MaterialPtr material = std::make_shared<Material>();

  Cut(int size, int pieces) {
    gen.subElement = test::shippedKnob();
    gen.cols = pieces;
    gen.rows = pieces;
    gen.pixelsPerUnit = size / 10;
    puzzle = gen.CreatePuzzleFromImage(test::randomPicture(size, size, "bench", 5, true));
    if (puzzle) grid = PieceMosaic::Measure(puzzle->node(), puzzle->pieces);
  }
};

void MosaicAll(benchmark::State& state) {
  Cut c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!c.grid.valid()) {
    state.SkipWithError("no grid");
    return;
  }
  const std::vector<char> every(c.puzzle->pieces.size(), 1);
  for (auto _ : state) {
    PieceMosaic m;
    m.spanEveryPiece = true;
    m.Show(c.grid, c.puzzle->pieces, every, c.material, c.puzzle->node(), {}, "Bench");
    benchmark::DoNotOptimize(m.GetRenderer());
    state.PauseTiming();
    m.Clear();
    c.host.step();
    state.ResumeTiming();
  }
}

void MosaicOne(benchmark::State& state) {
  Cut c(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!c.grid.valid()) {
    state.SkipWithError("no grid");
    return;
  }
  const std::size_t n = c.puzzle->pieces.size();
  std::vector<char> shown(n, 1);
  PieceMosaic m;
  m.spanEveryPiece = true;
  m.Show(c.grid, c.puzzle->pieces, shown, c.material, c.puzzle->node(), {}, "Bench");
  std::size_t k = 0;
  for (auto _ : state) {
    // One piece leaves and the next comes home: each step is one piece's change.
    shown[k % n] = static_cast<char>(!shown[k % n]);
    ++k;
    m.Show(c.grid, c.puzzle->pieces, shown, c.material, c.puzzle->node(), {}, "Bench");
    benchmark::DoNotOptimize(m.GetRenderer());
  }
}

BENCHMARK(MosaicAll)->Args({1024, 10})->Args({2048, 35})->Args({4000, 35})->Unit(benchmark::kMillisecond);
BENCHMARK(MosaicOne)->Args({1024, 10})->Args({2048, 35})->Args({4000, 35})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess

BENCHMARK_MAIN();
