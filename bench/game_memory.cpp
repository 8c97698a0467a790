// Peak memory of the whole game as a player meets it: the real executable, offscreen (SDL's software
// renderer, 1280 × 720), started with --picture on a photo-like JPEG and run until the pieces are cut
// and scattered, each run a fresh process. The yardstick is the same executable showing only the menu
// (splash, then menu), run alternately with it.
//
// Counters: peak_MB and peak_MiB (the largest resident size of the process, the system's own figure),
// menu_MB (the menu alone), above_menu_MB, decoded_MB (the picture as the game decodes it, 4 bytes a
// pixel), above_menu_per_decoded (above_menu_MB / decoded_MB), frames (the frames the game ran: a run is
// repeated with twice as many until its saved progress names the puzzle, which proves the cut done).
//
// TESSARINE_GAME=PATH measures another build of the executable. Run pinned (taskset -c N): the cut's
// threads then share one core, as on a small phone.

#include "PhotoFile.h"
#include "platform/services/NetRequestService.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Photo {
  int width, height;
};
constexpr Photo kPhotos[] = {{4032, 3024}, {8064, 6048}, {4096, 4096}};  // 12 MP, 48 MP, 4096²

fs::path workFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tessarine-bench-memory-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string game() {
  const char* given = std::getenv("TESSARINE_GAME");
  return given && *given ? given : TESSARINE_GAME;
}

fs::path photoFile(const Photo& p) {
  const fs::path file = workFolder() / ("photo-" + std::to_string(p.width) + "x" + std::to_string(p.height) + ".jpg");
  if (!fs::exists(file)) tess::bench::writePhoto(p.width, p.height, file.c_str());
  return file;
}

/// The decoded picture's bytes, decoded as the game's requests decode a player's photo. In a child of
/// its own: a process started from this one counts this one's largest size as its own start, so this
/// process never holds a photo.
double decodedBytes(const fs::path& file) {
  static std::map<std::string, double> known;
  auto [it, fresh] = known.try_emplace(file.string(), 0.0);
  if (!fresh) return it->second;
  int channel[2];
  if (pipe(channel) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    tess::DecodeLimits limits = tess::photoLimits();
    limits.maxBytes = bytes.size() + 1;
    limits.maxMilliseconds = 600000;
    const tess::DecodeResult r = tess::ImageCodec::decode(bytes, limits);
    const double n = r.texture ? static_cast<double>(r.texture->pixelCount()) * 4 : 0;
    const bool sent = write(channel[1], &n, sizeof n) == static_cast<ssize_t>(sizeof n);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  double n = 0;
  if (child > 0 && read(channel[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) it->second = n;
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return it->second;
}

struct Run {
  bool ok = false;
  double peakBytes = 0;
  int frames = 0;
};

/// One process of the game: `args` after the offscreen options, for `frames` frames in a fresh data folder.
Run runOnce(const std::vector<std::string>& args, int frames, bool& cut) {
  const fs::path data = workFolder() / "data";
  fs::remove_all(data);
  std::vector<std::string> words = {game(),   "--offscreen", "--size",   "1280x720",
                                    "--data", data.string(), "--frames", std::to_string(frames)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  Run r;
  if (spawned != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.ok = true;
  r.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  r.frames = frames;
  // The game saves a puzzle's progress under its name when it quits: there was a puzzle.
  std::ifstream prefs(data / "prefs.store");
  const std::string saved{std::istreambuf_iterator<char>(prefs), std::istreambuf_iterator<char>()};
  cut = saved.find("Puzzle_") != std::string::npos;
  return r;
}

/// The menu alone, or a puzzle of `args`, run with more frames until it is cut.
Run run(const std::vector<std::string>& args) {
  bool cut = false;
  if (args.empty()) return runOnce(args, 600, cut);
  for (int frames = 2000; frames <= 2'048'000; frames *= 2) {
    const Run r = runOnce(args, frames, cut);
    if (!r.ok || cut) return r;
  }
  return {};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void WholeGame(benchmark::State& state) {
  const Photo& photo = kPhotos[state.range(0)];
  const fs::path file = photoFile(photo);
  const std::vector<std::string> args = {
      "--picture", file.string(), "--cols", std::to_string(state.range(1)), "--rows", std::to_string(state.range(2))};
  std::vector<double> peaks, menus, frames;
  for (auto _ : state) {
    const Run menu = run({});
    const Run puzzle = run(args);
    if (!menu.ok || !puzzle.ok) {
      state.SkipWithError("the game did not run, or never cut the puzzle");
      return;
    }
    menus.push_back(menu.peakBytes);
    peaks.push_back(puzzle.peakBytes);
    frames.push_back(puzzle.frames);
  }
  constexpr double kMB = 1e6, kMiB = 1024.0 * 1024.0;
  const double peak = median(peaks), menu = median(menus), decoded = decodedBytes(file);
  state.counters["peak_MB"] = peak / kMB;
  state.counters["peak_MiB"] = peak / kMiB;
  state.counters["menu_MB"] = menu / kMB;
  state.counters["above_menu_MB"] = (peak - menu) / kMB;
  state.counters["decoded_MB"] = decoded / kMB;
  state.counters["above_menu_per_decoded"] = decoded > 0 ? (peak - menu) / decoded : 0;
  state.counters["frames"] = median(frames);
  state.SetLabel(std::to_string(photo.width) + "x" + std::to_string(photo.height) + " cut " +
                 std::to_string(state.range(1)) + "x" + std::to_string(state.range(2)));
}
// A 12 MP photo at 35 × 35 and at 6 × 6, a 48 MP one at 10 × 8, a 4096 × 4096 picture at 35 × 35 and at
// 100 × 100.
BENCHMARK(WholeGame)
    ->Args({0, 35, 35})
    ->Args({0, 6, 6})
    ->Args({1, 10, 8})
    ->Args({2, 35, 35})
    ->Args({2, 100, 100})
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(workFolder(), ec);
  return 0;
}
