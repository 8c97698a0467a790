// The cutting styles side by side: the first cut of a fresh process in each style, its time and the
// resident memory it adds at its peak, the "Classic" cut (what every level uses) the yardstick of the same
// run; and repeated cuts in one process.
//
// FirstCutStyles starts this program again as `--first-cut SIZE GRID STYLE` for each style in turn (the order
// turning over every round, a pause before each so that none inherits another's freed pages), and reports
// each style's median milliseconds and peak MiB, and their ratios to Classic's.

#include "generation/CutStyle.h"
#include "generation/GenerationKit.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tess {
namespace {

constexpr std::array<CutStyle, 3> kStyles{CutStyle::Classic, CutStyle::Varied, CutStyle::Squares};

/// A kibibyte figure of this process's /proc status ("VmRSS", "VmHWM").
long long statusKiB(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long v = -1;
  const std::size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') v = std::atoll(line + n + 1);
  std::fclose(f);
  return v;
}

struct Setup {
  HeadlessHost host;
  SceneNode& holder = host.scene().createNode("Generator");
  PuzzleGenerator_Runtime& gen = holder.addComponent<PuzzleGenerator_Runtime>();
  TexturePtr picture;

  Setup(int size, int grid, CutStyle style) {
    gen.subElement = test::shippedKnob();
    gen.cols = grid;
    gen.rows = grid;
    gen.cutStyle = static_cast<std::int32_t>(style);
    host.setMillisecond(417);
    picture = test::randomPicture(size, size, "bench", 11, true);
  }
};

int firstCut(int size, int grid, CutStyle style) {
  using Clock = std::chrono::steady_clock;
  Setup s(size, grid, style);
  const long long before = statusKiB("VmRSS");
  const auto t0 = Clock::now();
  PuzzleController* p = s.gen.CreatePuzzleFromImage(s.picture);
  const auto t1 = Clock::now();
  const long long peak = statusKiB("VmHWM");
  if (!p || before < 0 || peak < 0) return 1;
  std::printf("%.3f %.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
              static_cast<double>(peak - before) / 1024.0);
  return 0;
}

std::string gProgram;

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void FirstCutStyles(benchmark::State& state) {
  const std::string args = std::to_string(state.range(0)) + " " + std::to_string(state.range(1));
  std::array<std::vector<double>, kStyles.size()> ms, mib;
  std::size_t round = 0;
  for (auto _ : state) {
    double total = 0;
    for (std::size_t k = 0; k < kStyles.size(); ++k) {
      const std::size_t i = (k + round) % kStyles.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::string command =
          "'" + gProgram + "' --first-cut " + args + " " + std::to_string(static_cast<int>(kStyles[i]));
      double cutMs = 0, peakMiB = 0;
      FILE* child = popen(command.c_str(), "r");
      const bool read = child && std::fscanf(child, "%lf %lf", &cutMs, &peakMiB) == 2;
      if (child) pclose(child);
      if (!read) {
        state.SkipWithError("a first-cut process failed");
        return;
      }
      ms[i].push_back(cutMs);
      mib[i].push_back(peakMiB);
      total += cutMs;
    }
    state.SetIterationTime(total / 1000);
    ++round;
  }
  const double classicMs = median(ms[0]), classicMiB = median(mib[0]);
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    const std::string n(nameOf(kStyles[i]));
    state.counters[n + "_ms"] = median(ms[i]);
    state.counters[n + "_MiB"] = median(mib[i]);
    if (i == 0) continue;
    state.counters[n + "_time_x"] = median(ms[i]) / classicMs;
    state.counters[n + "_memory_x"] = median(mib[i]) / classicMiB;
  }
}
BENCHMARK(FirstCutStyles)->Args({4096, 35})->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Repeated cuts in one process, each after the last puzzle has gone.
void Cut(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
          kStyles[static_cast<std::size_t>(state.range(2))]);
  for (auto _ : state) {
    state.PauseTiming();
    if (s.gen.puzzle) s.gen.puzzle->node().destroy();
    s.host.step();
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.gen.CreatePuzzleFromImage(s.picture));
  }
  state.SetLabel(std::string(nameOf(kStyles[static_cast<std::size_t>(state.range(2))])));
}
BENCHMARK(Cut)
    ->Args({4096, 35, 0})
    ->Args({4096, 35, 1})
    ->Args({4096, 35, 2})
    ->Args({2048, 35, 0})
    ->Args({2048, 35, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--first-cut")
    return tess::firstCut(std::atoi(argv[2]), std::atoi(argv[3]), tess::cutStyleOf(std::atoi(argv[4])));
  tess::gProgram = argv[0];
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
