// Cutting large pictures into puzzles: wall time and peak heap of one generation, beside the same cut
// done plainly with float pixel blocks and one mask per piece.
//
// Run on one core (taskset -c N). peak_MiB is the heap in use at the worst moment of one generation, the picture
// included (the generator's block of pieces, mapped beside the heap, counted as mapped_MiB);
// budget_MiB is the picture's 8-bit size plus the pieces' textures plus 64 MiB.

#include "generation/GenerationKit.h"
#include "generation/PieceMemory.h"
#include "generation/PuzzleElement.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

// ---- Heap accounting -------------------------------------------------------------------------------

namespace {
std::atomic<long long> gInUse{0};
std::atomic<long long> gPeak{0};

void* track(void* p) {
  if (!p) throw std::bad_alloc();
  const long long now = gInUse += static_cast<long long>(malloc_usable_size(p));
  long long peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void untrack(void* p) {
  if (!p) return;
  gInUse -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void* alignedAlloc(std::size_t n, std::align_val_t a) {
  const auto al = static_cast<std::size_t>(a);
  return std::aligned_alloc(al, (n + al - 1) / al * al);
}
}  // namespace

void* operator new(std::size_t n) { return track(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return track(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return track(alignedAlloc(n ? n : 1, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return track(alignedAlloc(n ? n : 1, a)); }
void operator delete(void* p) noexcept { untrack(p); }
void operator delete[](void* p) noexcept { untrack(p); }
void operator delete(void* p, std::size_t) noexcept { untrack(p); }
void operator delete[](void* p, std::size_t) noexcept { untrack(p); }
void operator delete(void* p, std::align_val_t) noexcept { untrack(p); }
void operator delete[](void* p, std::align_val_t) noexcept { untrack(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { untrack(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { untrack(p); }

namespace tess {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

struct Setup {
  HeadlessHost host;
  SceneNode& holder = host.scene().createNode("Generator");
  PuzzleGenerator_Runtime& gen = holder.addComponent<PuzzleGenerator_Runtime>();
  TexturePtr picture;
  long long heapWithoutPicture = 0;

  Setup(int size, int grid) {
    gen.subElement = test::shippedKnob();
    gen.largestSide = std::max(grid, PuzzleGenerator_Runtime::kLevelSide);
    gen.cols = grid;
    gen.rows = grid;
    heapWithoutPicture = gInUse.load();
    picture = test::randomPicture(size, size, "bench", 11, true);
  }

  /// Removes the last puzzle so that its textures are freed before the next generation.
  void clear() {
    if (gen.puzzle) gen.puzzle->node().destroy();
    host.step();
  }
};

long long textureBytes(const std::vector<PuzzleElement>& grid) {
  long long n = 0;
  for (const PuzzleElement& e : grid) n += static_cast<long long>(e.texture->pixelCount() * sizeof(Rgba8));
  return n;
}

void report(benchmark::State& state, long long peak, long long pictureBytes, long long piecesBytes) {
  // The generator's pieces and masks live in blocks mapped beside the heap: their bytes, still in use after
  // the generation, are added to the heap's peak.
  state.counters["mapped_MiB"] = static_cast<double>(PieceMemory::bytesInUse()) / kMiB;
  peak += static_cast<long long>(PieceMemory::bytesInUse());
  state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
  state.counters["picture_MiB"] = static_cast<double>(pictureBytes) / kMiB;
  state.counters["pieces_MiB"] = static_cast<double>(piecesBytes) / kMiB;
  state.counters["budget_MiB"] = static_cast<double>(pictureBytes + piecesBytes) / kMiB + 64.0;
}

/// The whole generation as the game runs it: pieces, textures, objects, sprites and the prepared puzzle.
void Generate(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  long long peak = 0, pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.clear();
    gPeak = gInUse.load();
    state.ResumeTiming();
    PuzzleController* p = s.gen.CreatePuzzleFromImage(s.picture);
    benchmark::DoNotOptimize(p);
    state.PauseTiming();
    if (!p) {
      for (const auto& e : s.host.log().entries()) std::fprintf(stderr, "%s\n", e.text.c_str());
      state.SkipWithError("no puzzle");
      break;
    }
    peak = std::max(peak, gPeak.load() - s.heapWithoutPicture);
    pieces = textureBytes(s.gen.grid());
    state.ResumeTiming();
  }
  if (!s.gen.puzzle) return;  // skipped with the error above
  report(state, peak, static_cast<long long>(s.picture->pixelCount() * sizeof(Rgba8)), pieces);
  // The last generation's pieces against the plain float cut with the same seed, byte for byte (pivots
  // within a rounding of their own).
  Random random;
  random.seed(s.host.engine().clock().millisecond());
  const test::ReferencePuzzle plain =
      test::seamCut(*s.picture, *s.gen.subElement, s.gen.cols, s.gen.rows, s.gen.elementBaseSize, random);
  bool same = plain.grid.size() == s.gen.grid().size();
  for (std::size_t i = 0; same && i < plain.grid.size(); ++i) {
    const PuzzleElement& want = plain.grid[i];
    const PuzzleElement& got = s.gen.grid()[i];
    same = want.texture && want.texture->pixels32() == got.texture->pixels32() &&
           std::fabs(want.pivot.x - got.pivot.x) <= 1e-6f && std::fabs(want.pivot.y - got.pivot.y) <= 1e-6f;
  }
  state.counters["same_bytes"] = same ? 1 : 0;
}

/// The same cut done plainly: one float mask per piece, float block reads, float masking, writes.
void FloatCut(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  long long peak = 0, pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gPeak = gInUse.load();
    state.ResumeTiming();
    Random random;
    random.seed(0);
    test::ReferencePuzzle plain =
        test::seamCut(*s.picture, *s.gen.subElement, s.gen.cols, s.gen.rows, s.gen.elementBaseSize, random);
    benchmark::DoNotOptimize(plain.grid.data());
    state.PauseTiming();
    peak = std::max(peak, gPeak.load() - s.heapWithoutPicture);
    pieces = textureBytes(plain.grid);
    plain = {};
    state.ResumeTiming();
  }
  report(state, peak, static_cast<long long>(s.picture->pixelCount() * sizeof(Rgba8)), pieces);
}

/// Only the cut, as the generator does it (shared masks, 8-bit blocks): the part of `Generate` before the
/// scene objects and the controller's preparation.
void Cut(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TextureImage& knob = *s.gen.subElement;
  const TextureImage& picture = *s.picture;
  const int C = s.gen.cols, R = s.gen.rows, B = s.gen.elementBaseSize;
  long long peak = 0, pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gPeak = gInUse.load();
    state.ResumeTiming();
    const PictureUnits units{picture.width(), picture.height(), C, R, B};
    const PixelArray top = knob.getPixels();
    const PixelArray left = TextureUtility::Rotate90(top, knob.width(), knob.height(), false);
    PuzzleElement::MaskCache masks;
    std::vector<PuzzleElement> grid;
    grid.reserve(static_cast<std::size_t>(C * R));
    for (int y = 0; y < R; ++y)
      for (int x = 0; x < C; ++x) {
        const int t = y == 0 ? 0 : -grid[static_cast<std::size_t>((y - 1) * C + x)].bottom;
        const int l = x == 0 ? 0 : -grid[static_cast<std::size_t>(y * C + x - 1)].right;
        PuzzleElement& e = grid.emplace_back(t, l, y == R - 1 ? 0 : 1 - 2 * ((x + y) & 1),
                                             x == C - 1 ? 0 : 2 * ((x * y) & 1) - 1, B, knob, top, left, masks);
        e.texture = e.CutFromPicture(picture, units, x, y);
      }
    benchmark::DoNotOptimize(grid.data());
    state.PauseTiming();
    peak = std::max(peak, gPeak.load() - s.heapWithoutPicture);
    pieces = textureBytes(grid);
    grid = {};
    state.ResumeTiming();
  }
  report(state, peak, static_cast<long long>(s.picture->pixelCount() * sizeof(Rgba8)), pieces);
}

BENCHMARK(Generate)->Args({2048, 35})->Args({4096, 35})->Args({2048, 10})->Unit(benchmark::kMillisecond);
/// The floor under the cut: only making the pieces' textures (same sizes as a generated grid), which
/// touches as much fresh memory as the cut writes.
void TexturesOnly(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TextureImage& knob = *s.gen.subElement;
  const int C = s.gen.cols, R = s.gen.rows, B = s.gen.elementBaseSize;
  const PictureUnits units{s.picture->width(), s.picture->height(), C, R, B};
  const PixelArray top = knob.getPixels();
  const PixelArray left = TextureUtility::Rotate90(top, knob.width(), knob.height(), false);
  PuzzleElement::MaskCache masks;
  std::vector<PuzzleGenerator_Runtime::Block> blocks;
  for (int y = 0; y < R; ++y)
    for (int x = 0; x < C; ++x) {
      const PuzzleElement e(y == 0 ? 0 : 1, x == 0 ? 0 : -1, y == R - 1 ? 0 : -1, x == C - 1 ? 0 : 1, B, knob, top,
                            left, masks);
      blocks.push_back(e.BlockOn(units, x, y));
    }
  for (auto _ : state) {
    std::vector<TexturePtr> textures;
    textures.reserve(blocks.size());
    for (const auto& b : blocks) textures.push_back(TextureImage::create(b.width, b.height));
    benchmark::DoNotOptimize(textures.data());
    state.PauseTiming();
    textures = {};
    state.ResumeTiming();
  }
}

// The first generation of the process, on memory never touched before (run each alone to see it).
BENCHMARK(Generate)
    ->Name("GenerateFirst")
    ->Args({2048, 35})
    ->Args({4096, 35})
    ->Args({2048, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TexturesOnly)
    ->Name("TexturesOnlyFirst")
    ->Args({2048, 35})
    ->Args({4096, 35})
    ->Args({2048, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TexturesOnly)->Args({2048, 35})->Args({4096, 35})->Args({2048, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(Cut)->Args({2048, 35})->Args({4096, 35})->Args({2048, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(FloatCut)->Args({2048, 35})->Args({4096, 35})->Args({2048, 10})->Unit(benchmark::kMillisecond);

// ---- The first cut of a fresh process ---------------------------------------------------------------
//
// FirstCutFreshProcess starts this program again for every iteration, as `--first-cut SIZE GRID`: a process
// with the game's own memory settings that cuts one puzzle, the first thing it does after making the
// picture, and prints the generation's milliseconds and those of copying the picture into memory it has
// never touched (the yardstick of that run).

std::string gProgram;

constexpr PieceMemory::Pages kWays[] = {PieceMemory::Pages::Ordinary, PieceMemory::Pages::OrdinaryPopulated,
                                        PieceMemory::Pages::OrdinaryPrefaulted, PieceMemory::Pages::Large,
                                        PieceMemory::Pages::LargePrefaulted};

int firstCut(int size, int grid, const char* pages) {
  using Clock = std::chrono::steady_clock;
  for (const PieceMemory::Pages way : kWays)
    if (pages && std::strcmp(pages, PieceMemory::nameOf(way)) == 0) PieceMemory::setPages(way);
  Setup s(size, grid);
  const auto t0 = Clock::now();
  PuzzleController* p = s.gen.CreatePuzzleFromImage(s.picture);
  const auto t1 = Clock::now();
  if (!p) return 1;
  const std::size_t bytes = s.picture->pixelCount() * sizeof(Rgba8);
  auto* fresh = static_cast<unsigned char*>(std::malloc(bytes));
  if (!fresh) return 1;
  const auto t2 = Clock::now();
  std::memcpy(fresh, s.picture->data(), bytes);
  benchmark::DoNotOptimize(fresh);
  benchmark::ClobberMemory();
  const auto t3 = Clock::now();
  std::free(fresh);
  std::printf("%.3f %.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t3 - t2).count());
  return 0;
}

/// Runs one first-cut process (`_pages`: how it maps the pieces' block; empty: the game's way) and reads
/// its two figures; false when it failed.
bool firstCutProcess(const benchmark::State& _state, const std::string& _pages, double& _cutMs, double& _copyMs) {
  const std::string command = "'" + gProgram + "' --first-cut " + std::to_string(_state.range(0)) + " " +
                              std::to_string(_state.range(1)) + (_pages.empty() ? "" : " " + _pages);
  FILE* child = popen(command.c_str(), "r");
  const bool read = child && std::fscanf(child, "%lf %lf", &_cutMs, &_copyMs) == 2;
  if (child) pclose(child);
  return read;
}

void FirstCutFreshProcess(benchmark::State& state) {
  double cut = 0, copy = 0;
  std::vector<double> cuts, copies;
  for (auto _ : state) {
    double ms = 0, copyMs = 0;
    if (!firstCutProcess(state, "", ms, copyMs)) {
      state.SkipWithError("the first-cut process failed");
      return;
    }
    state.SetIterationTime(ms / 1000);
    cut += ms;
    copy += copyMs;
    cuts.push_back(ms);
    copies.push_back(copyMs);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cut_ms"] = cut / n;
  state.counters["fresh_memcpy_ms"] = copy / n;
  state.counters["ratio"] = cut / copy;
  // A fresh process now and then waits on the system for its large pages; the median is the cut a
  // player usually sees.
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["median_cut_ms"] = median(cuts);
  state.counters["median_memcpy_ms"] = median(copies);
}
BENCHMARK(FirstCutFreshProcess)
    ->Args({2048, 35})
    ->Args({4096, 35})
    ->Args({4096, 100})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- The first cut of a process that runs alone ----------------------------------------------------
//
// FirstCutAlone starts `kAloneRuns` processes for each way of mapping the pieces' block, in shuffled order,
// each after `kIdleSeconds` with nothing running, so that no process inherits pages another has just let
// go (back to back, as FirstCutFreshProcess runs them, each finds the last one's pages ready). Per way:
// the median cut (<way>_ms) and its ratio to the median copy of the picture into fresh memory made in
// the same processes (<way>_per_memcpy). Run it pinned to one core (taskset -c N) and unpinned.

constexpr int kAloneRuns = 4;
constexpr unsigned kIdleSeconds = 3;

void FirstCutAlone(benchmark::State& state) {
  std::vector<PieceMemory::Pages> order;
  for (const PieceMemory::Pages way : kWays)
    for (int i = 0; i < kAloneRuns; ++i) order.push_back(way);
  std::mt19937 shuffle(std::random_device{}());
  std::map<PieceMemory::Pages, std::vector<double>> cuts;
  std::vector<double> copies;
  for (auto _ : state) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (const PieceMemory::Pages way : order) {
      std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
      double ms = 0, copyMs = 0;
      if (!firstCutProcess(state, PieceMemory::nameOf(way), ms, copyMs)) {
        state.SkipWithError("the first-cut process failed");
        return;
      }
      cuts[way].push_back(ms);
      copies.push_back(copyMs);
    }
    state.SetIterationTime(1);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double copy = median(copies);
  state.counters["memcpy_ms"] = copy;
  for (auto& [way, ms] : cuts) {
    state.counters[std::string(PieceMemory::nameOf(way)) + "_ms"] = median(ms);
    state.counters[std::string(PieceMemory::nameOf(way)) + "_per_memcpy"] = median(ms) / copy;
  }
}
BENCHMARK(FirstCutAlone)->Args({4096, 35})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The yardstick of the warm figures: copying the picture into memory the process already owns.
void PictureMemcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * static_cast<std::size_t>(state.range(0)) * 4;
  std::vector<unsigned char> from(bytes, 7), to(bytes, 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PictureMemcpy)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess

// Freed memory stays with the process, so that repeated generations measure the cut on memory the
// process already owns (as every generation after the first does in the game), whatever order the
// frees come in; the *First benchmarks, run alone, show a generation on fresh memory.
int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--first-cut")
    return tess::firstCut(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 ? argv[4] : nullptr);
  tess::gProgram = argv[0];
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
