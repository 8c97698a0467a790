// What opening a level costs: its scene file read and built, its picture decoded and cut into pieces,
// the pieces scattered, up to the first frame drawn by the headless host. The first, a middle and the
// last level (3 × 2, 7 × 5 and 12 × 9 pieces of a 1024 × 768 picture).

#include "app/GameData.h"
#include "gameplay/GameController.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

void BM_OpenLevel(benchmark::State& state) {
  HeadlessHost host;
  host.engine().log().setEcho(false);
  host.engine().prefs().setInt("TutorialSeen", 1);
  if (!app::GameData::open(host.engine(), TESSARINE_DATA_DIR)) {
    state.SkipWithError("no game data");
    return;
  }
  const int level = static_cast<int>(state.range(0));
  std::size_t pieces = 0;
  for (auto _ : state) {
    if (!host.engine().loadSceneNow(level)) {
      state.SkipWithError("the level did not load");
      return;
    }
    host.step();  // the level cuts its picture before its first frame
    auto* game = host.scene().findComponent<GameController>();
    pieces = game && game->puzzle ? game->puzzle->pieces.size() : 0;
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_OpenLevel)->Arg(1)->Arg(50)->Arg(120)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
