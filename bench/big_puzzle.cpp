// A big puzzle of the player's own in the game as it runs ("Make your own", the headless host, the store
// on disk): 1,000 pieces (40 × 25) and 10,000 (100 × 100) of a 4096 × 4096 picture, every piece loose.
//
// BM_KeepProgress: the whole progress kept, as after a piece home or joined: the puzzle's records, its
// hints and clocks, and the store written to its file (read again, merged, replaced). bytes: the file.
// BM_RestoreProgress: the store read from its file as at a fresh start, and the puzzle's progress
// restored from it. BM_DropAmongPieces: a piece dropped in the middle of the scatter, where its box
// overlaps its neighbours' (home check, joins, pile), timed around the release alone.

#include "app/GameData.h"
#include "app/PicturePicker.h"
#include "gameplay/GameController.h"
#include "generation/GenerationKit.h"
#include "platform/PrefsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace tess;

struct BigGame {
  HeadlessHost host;
  GameController* game = nullptr;
  PuzzleController* puzzle = nullptr;

  BigGame(int cols, int rows) {
    host.setScreenSize(1280, 720);
    host.engine().log().setEcho(false);
    if (!app::GameData::open(host.engine(), TESSARINE_DATA_DIR) ||
        !host.engine().loadSceneNow(app::GameData::kMakeYourOwnScene))
      return;
    auto* picker = host.scene().findComponent<app::PicturePicker>();
    if (!picker || picker->pictures.empty()) return;
    picker->pictures[0] = test::randomPicture(4096, 4096, "big", 7, true);
    picker->Choose(0);
    picker->SetGrid(cols, rows);
    picker->Generate();
    host.stepUntil([&] { return host.engine().taskCount() == 0; }, 600);
    game = host.scene().findComponent<GameController>();
    puzzle = game ? game->puzzle.get() : nullptr;
    if (puzzle && puzzle->pieces.size() != static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows))
      puzzle = nullptr;
  }
};

void BM_KeepProgress(benchmark::State& state) {
  BigGame g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!g.puzzle) {
    state.SkipWithError("no puzzle");
    return;
  }
  for (auto _ : state) {
    g.game->Save();
    benchmark::DoNotOptimize(g.host.engine().prefs().save());
  }
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(g.host.folder() / "prefs.txt", ec));
}
BENCHMARK(BM_KeepProgress)->Args({40, 25})->Args({100, 100})->Unit(benchmark::kMillisecond);

void BM_RestoreProgress(benchmark::State& state) {
  BigGame g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!g.puzzle) {
    state.SkipWithError("no puzzle");
    return;
  }
  g.game->Save();
  g.host.engine().prefs().save();
  for (auto _ : state) {
    g.host.restartPrefs();
    g.game->Load();
  }
}
BENCHMARK(BM_RestoreProgress)->Args({40, 25})->Args({100, 100})->Unit(benchmark::kMillisecond);

void BM_DropAmongPieces(benchmark::State& state) {
  BigGame g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!g.puzzle || g.puzzle->movedPieces.empty()) {
    state.SkipWithError("no puzzle");
    return;
  }
  PuzzleController& p = *g.puzzle;
  p.mobileDragOffsetY = 0;
  // A piece from the middle of the scatter's list, dropped where the piece listed beside it lies.
  const std::size_t mid = p.movedPieces.size() / 2;
  const Vec3 at = p.pieces[static_cast<std::size_t>(p.movedPieces[mid])].worldBounds().center;
  const Vec3 drop = p.pieces[static_cast<std::size_t>(p.movedPieces[mid + 1])].worldBounds().center;
  p.ProcessPuzzle(at, true, 0);
  p.ProcessPuzzle(drop, false, 0);
  for (auto _ : state) {
    p.ProcessPuzzle(drop, true, 0);
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(p.ProcessPuzzle(drop, false, 0));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["loose"] = static_cast<double>(p.movedPieces.size());
}
BENCHMARK(BM_DropAmongPieces)->Args({40, 25})->Args({100, 100})->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
