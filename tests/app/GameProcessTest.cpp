// The real game, offscreen, as separate processes on one data folder: killed at random moments during
// play it keeps every piece placed before the kill, and two games at once keep each other's progress.
#include "platform/PrefsStore.h"
#include "platform/services/PrefsFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kGame = fs::path(TESSARINE_BINARY_DIR) / "bin" / "tessarine";
constexpr int kHints = 5;  // what "Make your own" gives

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kGame)) GTEST_SKIP() << "no desktop game in this build";
    dir_ = fs::temp_directory_path() / ("tessarine-game-process-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  /// A script that waits for the cut puzzle to lie still, then taps the hint button `hints` times, each
  /// tap followed by a screenshot `<shots>/hint<k>.png` that shows the game got past it.
  fs::path hintScript(const std::string& name, const fs::path& shots, int hints) {
    fs::create_directories(shots);
    const fs::path script = dir_ / (name + ".script");
    std::ofstream out(script);
    out << "0 wait puzzle\n0 wait still\n";
    // The hint button of the landscape row: 12 to 84 points from the left, 8 to 44 from the top of the
    // 640 x 480 window.
    for (int k = 1; k <= hints; ++k) {
      const int at = 20 * k;
      out << at << " down 0 48 454\n" << at + 1 << " up 0\n";
      out << at + 3 << " screenshot " << (shots / ("hint" + std::to_string(k) + ".png")).string() << "\n";
    }
    out << 20 * hints + 30 << " end\n";
    return script;
  }

  pid_t start(const fs::path& data, const fs::path& script, const std::string& picture) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string pic = (fs::path(TESSARINE_BINARY_DIR) / "share/tessarine/pictures" / picture).string();
      const std::string log = (script.string() + ".log");
      std::freopen(log.c_str(), "w", stdout);
      std::freopen(log.c_str(), "a", stderr);
      ::execl(kGame.c_str(), kGame.c_str(), "--offscreen", "--script", script.c_str(), "--size", "640x480", "--data",
              data.c_str(), "--picture", pic.c_str(), "--cols", "3", "--rows", "2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  static int finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  /// The placed pieces and the hints left of the puzzle of `picture` saved in `data`, as a restart reads
  /// them; {-1, -1} when none is saved.
  static std::pair<int, int> saved(const fs::path& data, const std::string& picture) {
    PrefsStore store = PrefsFile::store(data / "prefs.store");
    // The puzzle's name holds the picture's name and a mark of its bytes: "Puzzle_hills-<mark>_3x2".
    std::string puzzle;
    for (const auto& [key, value] : store.entries())
      if (key.rfind("Puzzle_" + picture + "-", 0) == 0 && key.size() > 4 && key.compare(key.size() - 4, 4, "_3x2") == 0)
        puzzle = key;
    if (puzzle.empty()) return {-1, -1};
    const std::string record = store.getString(puzzle);
    int placed = 0;
    for (const char c : record) placed += c == '|';
    return {placed, store.getInt(puzzle + "_hints", -1)};
  }

  static int shotsTaken(const fs::path& shots) {
    int k = 0;
    while (k < kHints && fs::exists(shots / ("hint" + std::to_string(k + 1) + ".png"))) ++k;
    return k;
  }

  fs::path dir_;
};

TEST_F(GameProcess, AGameKilledDuringPlayKeepsEveryPiecePlacedBeforeTheKill) {
  // One whole run first: the script places a piece with each hint, and says how long a run takes.
  const fs::path script = hintScript("whole", dir_ / "whole-shots", kHints);
  const Clock::time_point t0 = Clock::now();
  const int status = finish(start(dir_ / "whole", script, "hills.png"));
  const double runSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game failed; see " << script << ".log";
  ASSERT_EQ(shotsTaken(dir_ / "whole-shots"), kHints);
  ASSERT_EQ(saved(dir_ / "whole", "hills"), std::make_pair(kHints, 0));

  // Then kills at random moments of such runs, several at a time.
  constexpr int kRuns = 50, kAtOnce = 6;
  std::mt19937 rng(std::random_device{}());
  std::uniform_real_distribution<double> when(0.2 * runSeconds, runSeconds);
  int killedMidway = 0;
  for (int first = 0; first < kRuns; first += kAtOnce) {
    struct Run {
      fs::path data, shots;
      pid_t pid;
      Clock::time_point killAt;
    };
    std::vector<Run> runs;
    for (int r = first; r < std::min(kRuns, first + kAtOnce); ++r) {
      const std::string name = "run" + std::to_string(r);
      const fs::path shots = dir_ / (name + "-shots");
      const fs::path s = hintScript(name, shots, kHints);
      const Clock::time_point started = Clock::now();
      runs.push_back({dir_ / name, shots, start(dir_ / name, s, "hills.png"),
                      started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(when(rng)))});
    }
    for (Run& run : runs) {
      std::this_thread::sleep_until(run.killAt);
      ::kill(run.pid, SIGKILL);
      finish(run.pid);
    }
    for (const Run& run : runs) {
      SCOPED_TRACE(run.data.string());
      const int placedBeforeKill = shotsTaken(run.shots);
      killedMidway += placedBeforeKill > 0 && placedBeforeKill < kHints;
      const auto [placed, hintsLeft] = saved(run.data, "hills");
      if (placedBeforeKill == 0 && placed < 0) continue;  // killed before anything was placed
      EXPECT_GE(placed, placedBeforeKill) << "a piece placed before the kill was lost";
      EXPECT_EQ(placed + hintsLeft, kHints) << "the placed pieces and the hints left were saved together";
      for (const auto& e : fs::directory_iterator(run.data))
        EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos) << "a damaged store";
    }
  }
  EXPECT_GT(killedMidway, 0) << "no kill fell between two pieces; the runs are too short to test anything";
}

TEST_F(GameProcess, TwoGamesOnOneDataFolderKeepEachOthersProgress) {
  // Both start on an empty folder and save as they play; the one that quits last used to write its old
  // copy of the whole store over the other's puzzle.
  const fs::path data = dir_ / "shared";
  const pid_t a = start(data, hintScript("a", dir_ / "a-shots", 2), "hills.png");
  const pid_t b = start(data, hintScript("b", dir_ / "b-shots", 3), "meadow.png");
  const int sa = finish(a), sb = finish(b);
  ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
  EXPECT_EQ(saved(data, "hills"), std::make_pair(2, kHints - 2));
  EXPECT_EQ(saved(data, "meadow"), std::make_pair(3, kHints - 3));
}

}  // namespace
}  // namespace tess
