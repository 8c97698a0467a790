// A big puzzle of the player's own in the game as it runs ("Make your own", the headless host, the store
// on disk): 1,000 pieces (40 × 25) and 10,000 (100 × 100) of a 4096 × 4096 picture, every piece loose.
//
// BM_KeepProgress: the whole progress kept, as after a piece home or joined: the puzzle's records, its
// hints and clocks, and the store written to its file (read again, merged, replaced). bytes: the file.
// BM_RestoreProgress: the store read from its file as at a fresh start, and the puzzle's progress
// restored from it. The WithTrays pair does the same with the trays' record beside it, the trays holding
// every border piece ("Edges") and a quarter of the others ("Sky"), and on restoring puts those pieces
// away again. BM_DropAmongPieces: a piece dropped in the middle of the scatter, where its box
// overlaps its neighbours' (home check, joins, pile), timed around the release alone.

#include "app/GameData.h"
#include "app/PicturePicker.h"
#include "gameplay/GameController.h"
#include "generation/GenerationKit.h"
#include "platform/PrefsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PieceTrays.h"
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

/// Trays as a player sorting a big puzzle fills them: every border piece in "Edges", a quarter of the
/// others in "Sky".
void fillTrays(PieceTrays& trays, PuzzleController& p, int cols, int rows) {
  trays.Attach(p, PieceTrays::DefaultNames());
  int inner = 0;
  for (int id = 0; id < cols * rows; ++id) {
    const int x = id % cols, y = id / cols;
    if (x == 0 || y == 0 || x == cols - 1 || y == rows - 1)
      trays.Put(0, id);
    else if (inner++ % 4 == 0)
      trays.Put(1, id);
  }
}

void BM_KeepProgressWithTrays(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  BigGame g(cols, rows);
  if (!g.puzzle) {
    state.SkipWithError("no puzzle");
    return;
  }
  PieceTrays trays;
  fillTrays(trays, *g.puzzle, cols, rows);
  PrefsStore& prefs = g.host.engine().prefs();
  const std::string& key = g.puzzle->node().name();
  for (auto _ : state) {
    g.game->Save();
    trays.Save(prefs, key);
    benchmark::DoNotOptimize(prefs.save());
  }
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(g.host.folder() / "prefs.txt", ec));
  state.counters["inTrays"] = static_cast<double>(trays.trays()[0].pieces.size() + trays.trays()[1].pieces.size());
}
BENCHMARK(BM_KeepProgressWithTrays)->Args({40, 25})->Args({100, 100})->Unit(benchmark::kMillisecond);

void BM_RestoreProgressWithTrays(benchmark::State& state) {
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  BigGame g(cols, rows);
  if (!g.puzzle) {
    state.SkipWithError("no puzzle");
    return;
  }
  PieceTrays trays;
  fillTrays(trays, *g.puzzle, cols, rows);
  const std::string& key = g.puzzle->node().name();
  g.game->Save();
  trays.Save(g.host.engine().prefs(), key);
  g.host.engine().prefs().save();
  const std::size_t inTrays = trays.trays()[0].pieces.size() + trays.trays()[1].pieces.size();
  for (auto _ : state) {
    // Back on the table as a fresh start finds them, untimed.
    state.PauseTiming();
    while (trays.count() > 0) trays.Remove(trays.count() - 1);
    state.ResumeTiming();
    g.host.restartPrefs();
    g.game->Load();
    trays.Load(g.host.engine().prefs(), key, g.host.engine().log());
  }
  const std::size_t restored = trays.count() == 2 ? trays.trays()[0].pieces.size() + trays.trays()[1].pieces.size() : 0;
  if (restored != inTrays) state.SkipWithError("the trays did not come back whole");
  state.counters["inTrays"] = static_cast<double>(restored);
}
BENCHMARK(BM_RestoreProgressWithTrays)->Args({40, 25})->Args({100, 100})->Unit(benchmark::kMillisecond);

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
