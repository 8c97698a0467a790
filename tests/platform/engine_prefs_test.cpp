// The prefs store: typed entries, the file on disk, damaged files and saves cut short by a crash.
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/DiskDataFolder.h"
#include "platform/services/PrefsFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("tessarine-prefs-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Appending instead of "f" + std::to_string(i) keeps an optimised GCC 12 build free of a false
// overlapping-copy warning.
std::string keyOf(const char* prefix, std::size_t i) {
  std::string key = prefix;
  key += std::to_string(i);
  return key;
}

int errorCount(const Log& log) {
  int n = 0;
  for (const auto& e : log.entries()) n += e.level == LogLevel::Error;
  return n;
}

TEST(PrefsStoreTest, TypedEntriesByCaseSensitiveKey) {
  PrefsStore s;
  s.setInt("Level", 7);
  s.setFloat("volume", 0.5f);
  s.setString("name", "Puzzle_Cat");
  EXPECT_TRUE(s.hasKey("Level"));
  EXPECT_FALSE(s.hasKey("level"));
  EXPECT_EQ(s.getInt("Level"), 7);
  EXPECT_EQ(s.getInt("level", -1), -1);
  EXPECT_FLOAT_EQ(s.getFloat("volume"), 0.5f);
  EXPECT_EQ(s.getString("name"), "Puzzle_Cat");

  // Another type reads as the default.
  EXPECT_EQ(s.getInt("volume", 3), 3);
  EXPECT_FLOAT_EQ(s.getFloat("Level", 2.5f), 2.5f);
  EXPECT_EQ(s.getString("Level", "none"), "none");
  EXPECT_EQ(s.getInt("missing"), 0);

  // Setting another type replaces the entry.
  s.setString("Level", "seven");
  EXPECT_EQ(s.getInt("Level", -1), -1);
  EXPECT_EQ(s.getString("Level"), "seven");

  s.deleteKey("Level");
  s.deleteKey("never there");
  EXPECT_FALSE(s.hasKey("Level"));
  EXPECT_TRUE(s.hasKey("name"));
  s.deleteAll();
  EXPECT_TRUE(s.entries().empty());
  EXPECT_TRUE(s.save());  // an in-memory store has nothing to write
}

TEST(PrefsStoreTest, SavedStoreReadsBackExactly) {
  TempDir dir;
  const fs::path file = dir.path() / "sub" / "prefs.txt";
  const float floats[] = {0.1f,
                          -0.0f,
                          1.0f / 3.0f,
                          123456.789f,
                          -2.5e-7f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          std::nextafter(1.0f, 2.0f),
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  const std::string strings[] = {"",
                                 "line\nbreak\n",
                                 "with space = and : colon",
                                 "\xc3\xbc\xc3\xaf",
                                 std::string(5, '\0'),
                                 std::string(100000, 'x'),
                                 "12:34 end 3\n"};
  {
    PrefsStore s = PrefsFile::store(file);
    for (std::size_t i = 0; i < std::size(floats); ++i) s.setFloat(keyOf("f", i), floats[i]);
    for (std::size_t i = 0; i < std::size(strings); ++i) s.setString(keyOf("s", i), strings[i]);
    s.setInt("min", std::numeric_limits<std::int32_t>::min());
    s.setInt("max", std::numeric_limits<std::int32_t>::max());
    s.setInt("", 1);
    s.setInt("key\nwith newline", 2);
    s.setInt("end 0", 3);
    ASSERT_TRUE(s.save());
  }
  Log log;
  PrefsStore r = PrefsFile::store(file, &log);
  EXPECT_EQ(errorCount(log), 0);
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(r.hasKey(keyOf("f", i)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.getFloat(keyOf("f", i))), std::bit_cast<std::uint32_t>(floats[i]));
  }
  for (std::size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(r.getString(keyOf("s", i)), strings[i]) << i;
  EXPECT_EQ(r.getInt("min"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(r.getInt("max"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(r.getInt(""), 1);
  EXPECT_EQ(r.getInt("key\nwith newline"), 2);
  EXPECT_EQ(r.getInt("end 0"), 3);
  EXPECT_EQ(r.entries().size(), std::size(floats) + std::size(strings) + 5);
}

TEST(PrefsStoreTest, EveryCutShortFileIsRefused) {
  std::map<std::string, PrefsStore::Value, std::less<>> entries{
      {"a", std::int32_t{12345}}, {"b", 0.25f}, {"c", std::string("two\nlines")}, {"d", std::int32_t{-1}}};
  const std::string text = PrefsStore::serialize(entries);
  std::map<std::string, PrefsStore::Value, std::less<>> out;
  std::string error;
  ASSERT_TRUE(PrefsStore::parse(text, out, error)) << error;
  EXPECT_EQ(out, entries);
  for (std::size_t n = 0; n < text.size(); ++n) {
    EXPECT_FALSE(PrefsStore::parse(std::string_view(text).substr(0, n), out, error)) << "cut after " << n << " bytes";
    EXPECT_FALSE(error.empty());
    // Every entry whose line is whole before the cut is kept, and no other: the entries are written in
    // key order, so the kept ones are the first few.
    std::size_t whole = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it, ++whole) {
      std::map<std::string, PrefsStore::Value, std::less<>> upTo(entries.begin(), std::next(it));
      if (PrefsStore::serialize(upTo).size() - std::string("end 0\n").size() > n) break;
    }
    EXPECT_EQ(out, (std::map<std::string, PrefsStore::Value, std::less<>>(
                       entries.begin(), std::next(entries.begin(), static_cast<std::ptrdiff_t>(whole)))))
        << "cut after " << n << " bytes";
  }
  EXPECT_FALSE(PrefsStore::parse(text + "i 1:z 5\n", out, error));
}

TEST(PrefsStoreTest, DamagedFileIsReportedAndKeptAside) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  const fs::path aside = dir.path() / "prefs.txt.damaged";
  const std::string garbage = "this is not a prefs file\n\x01\x02";
  writeFile(file, garbage);

  Log log;
  PrefsStore s = PrefsFile::store(file, &log);
  EXPECT_EQ(errorCount(log), 1);
  EXPECT_TRUE(log.containsPart(LogLevel::Error, file.string()));
  EXPECT_TRUE(s.entries().empty());
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(readFile(aside), garbage);

  s.setInt("ReachedLevel", 4);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(readFile(aside), garbage);
  EXPECT_EQ(PrefsFile::store(file).getInt("ReachedLevel"), 4);

  // A second damaged file must not wipe out the first one kept aside.
  const std::string second = "tessarine-prefs 1\ni 1:a 5\n";  // cut short: no end line
  writeFile(file, second);
  Log log2;
  PrefsStore t = PrefsFile::store(file, &log2);
  EXPECT_EQ(errorCount(log2), 1);
  EXPECT_EQ(readFile(aside), garbage);
  bool secondKept = false;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path() != aside && readFile(e.path()) == second) secondKept = true;
  EXPECT_TRUE(secondKept);
}

TEST(PrefsStoreTest, FailedSaveIsReported) {
  TempDir dir;
  writeFile(dir.path() / "blocker", "a file where a folder should be");
  Log log;
  PrefsStore s = PrefsFile::store(dir.path() / "blocker" / "prefs.txt", &log);
  s.setInt("a", 1);
  EXPECT_FALSE(s.save());
  EXPECT_EQ(errorCount(log), 1);
}

// The entries of generation `gen` of the crash test's store.
void fillGeneration(PrefsStore& s, std::int32_t gen, int n) {
  s.setInt("generation", gen);
  const std::string pad(2000, static_cast<char>('a' + gen % 26));
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    s.setString(keyOf("s", i), std::to_string(gen) + "/" + k + pad);
    s.setFloat(keyOf("f", i), static_cast<float>(gen) * 0.5f + static_cast<float>(i));
  }
}

// "" when `entries` is generation `gen` complete, else what is wrong.
std::string checkGeneration(const std::map<std::string, PrefsStore::Value, std::less<>>& entries, int n) {
  auto g = entries.find("generation");
  if (g == entries.end() || !std::holds_alternative<std::int32_t>(g->second)) return "no generation entry";
  const std::int32_t gen = std::get<std::int32_t>(g->second);
  PrefsStore expected;
  fillGeneration(expected, gen, n);
  if (entries.size() != expected.entries().size())
    return "generation " + std::to_string(gen) + " has " + std::to_string(entries.size()) + " entries";
  for (const auto& [k, v] : expected.entries()) {
    auto it = entries.find(k);
    if (it == entries.end() || it->second != v)
      return "generation " + std::to_string(gen) + ": entry " + k + " differs";
  }
  return "";
}

// A file beside the store (a save's temporary file) exists in `dir`.
bool sideFileExists(const fs::path& dir, const fs::path& store) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path() != store) return true;
  return false;
}

TEST(PrefsCrashTest, KillDuringSaveLeavesACompleteOldOrNewStore) {
  // A child process saves a large store over and over; it is killed at random moments, many times.
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  constexpr int kEntries = 300;  // of about 2 kB each: writing dominates the writer's loop
  constexpr int kRounds = 60;
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  std::uniform_int_distribution<int> shortDelayUs(0, 1000);
  std::int32_t lastGen = 0;
  int killsInsideSave = 0;

  for (int round = 0; round < kRounds; ++round) {
    // The writer reports every finished save on a pipe, so that each round waits for real progress
    // however slow the machine is.
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(saved[0]);
      PrefsStore store = PrefsFile::store(file);
      std::int32_t gen = store.getInt("generation", 0);
      for (;;) {
        fillGeneration(store, ++gen, kEntries);
        if (!store.save()) ::_exit(3);
        if (::write(saved[1], "s", 1) != 1) ::_exit(4);
      }
    }
    ::close(saved[1]);
    pollfd pfd{saved[0], POLLIN, 0};
    char byte = 0;
    const bool progressed = ::poll(&pfd, 1, 20000) == 1 && ::read(saved[0], &byte, 1) == 1;
    if (round % 2 == 0) {
      ::usleep(static_cast<useconds_t>(delayUs(rng)));
    } else {
      // Aim at a save in progress: wait for a file other than the store to appear, then strike soon after.
      for (int spins = 0; spins < 20000 && !sideFileExists(dir.path(), file); ++spins) ::usleep(100);
      ::usleep(static_cast<useconds_t>(shortDelayUs(rng)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(saved[0]);
    ASSERT_TRUE(progressed) << "the writer finished no save in round " << round;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    // A temporary file left behind shows that the kill came in the middle of a save; the next start
    // removes it (below).
    if (sideFileExists(dir.path(), file)) ++killsInsideSave;

    ASSERT_TRUE(fs::exists(file)) << "the store file vanished in round " << round;
    std::map<std::string, PrefsStore::Value, std::less<>> entries;
    std::string error;
    const std::string text = readFile(file);
    ASSERT_TRUE(PrefsStore::parse(text, entries, error)) << "round " << round << ": " << error;
    const std::string problem = checkGeneration(entries, kEntries);
    ASSERT_EQ(problem, "") << "round " << round;
    const std::int32_t gen = std::get<std::int32_t>(entries.at("generation"));
    ASSERT_GT(gen, lastGen) << "round " << round << " lost a finished save";
    lastGen = gen;

    // The game's own start-up reads it without complaint.
    Log log;
    PrefsStore loaded = PrefsFile::store(file, &log);
    ASSERT_EQ(errorCount(log), 0) << "round " << round;
    ASSERT_FALSE(fs::exists(fs::path(file) += ".damaged"));
    ASSERT_FALSE(sideFileExists(dir.path(), file)) << "round " << round << " left a temporary file behind";
  }
  // Every round waited for a finished save (checked above); some of the kills must have hit a save in
  // progress, or the test proved nothing about them.
  EXPECT_GE(killsInsideSave, kRounds / 12);
  std::printf("prefs kill test: %d kills, %d inside a save, %d generations saved\n", kRounds, killsInsideSave, lastGen);
}

// The bytes of generation `gen` of the data folder's crash test: every byte tells its generation.
std::vector<std::uint8_t> generationBytes(std::uint32_t gen, std::size_t n) {
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((gen * 131u + i) & 0xFFu);
  std::memcpy(b.data(), &gen, sizeof gen);
  return b;
}

int partialFiles(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".partial-") != std::string::npos) ++n;
  return n;
}

TEST(DataFolderCrashTest, KillDuringWriteLeavesAWholeOldOrNewFileAndTheNextStartTidiesUp) {
  // A child process writes a large file into the data folder over and over (as a screenshot save
  // does); it is killed at random moments, many times.
  TempDir dir;
  const fs::path file = dir.path() / "shots" / "picture.png";
  constexpr std::size_t kBytes = 2u << 20;
  constexpr int kRounds = 30;
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  std::uint32_t lastGen = 0;
  int killsInsideWrite = 0;
  for (int round = 0; round < kRounds; ++round) {
    int wrote[2];
    ASSERT_EQ(::pipe(wrote), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(wrote[0]);
      DiskDataFolder folder(dir.path());
      for (std::uint32_t gen = lastGen + 1;; ++gen) {
        if (!folder.writeFile("shots/picture.png", generationBytes(gen, kBytes))) ::_exit(3);
        if (::write(wrote[1], "w", 1) != 1) ::_exit(4);
      }
    }
    ::close(wrote[1]);
    pollfd pfd{wrote[0], POLLIN, 0};
    char byte = 0;
    const bool progressed = ::poll(&pfd, 1, 20000) == 1 && ::read(wrote[0], &byte, 1) == 1;
    if (round % 2 == 0) {
      ::usleep(static_cast<useconds_t>(delayUs(rng)));
    } else {
      for (int spins = 0; spins < 20000 && partialFiles(dir.path()) == 0; ++spins) ::usleep(100);
    }
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    ::close(wrote[0]);
    ASSERT_TRUE(progressed) << "the writer finished no write in round " << round;
    if (partialFiles(dir.path()) > 0) ++killsInsideWrite;

    const std::string text = readFile(file);
    ASSERT_EQ(text.size(), kBytes) << "round " << round;
    std::uint32_t gen = 0;
    std::memcpy(&gen, text.data(), sizeof gen);
    const auto expected = generationBytes(gen, kBytes);
    ASSERT_EQ(std::memcmp(text.data(), expected.data(), kBytes), 0) << "round " << round << ": a torn file";
    ASSERT_GE(gen, lastGen) << "round " << round << " lost a finished write";
    lastGen = gen;

    // The game's next start removes what the killed write left.
    const DiskDataFolder fresh(dir.path());
    ASSERT_EQ(partialFiles(dir.path()), 0) << "round " << round;
  }
  EXPECT_GE(killsInsideWrite, kRounds / 10);
  std::printf("data folder kill test: %d kills, %d inside a write\n", kRounds, killsInsideWrite);
}

TEST(PrefsStoreTest, AFileThatCannotBeReadIsKeptAndItsEntriesSurviveTheNextSave) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  // A folder where the file should be: it exists, opens, and cannot be read, as a locked file or a
  // storage fault would behave.
  fs::create_directory(file);
  Log log;
  PrefsStore store = PrefsFile::store(file, &log);
  EXPECT_TRUE(store.fileUnread());
  EXPECT_TRUE(log.containsPart(LogLevel::Error, "could not be read"));
  EXPECT_TRUE(fs::is_directory(file)) << "kept where it is";
  EXPECT_FALSE(fs::exists(fs::path(file) += ".damaged"));

  store.setInt("MusicPlayer", 1);
  store.setString("Gone", "x");
  store.deleteKey("Gone");
  store.deleteKey("Hints");
  EXPECT_FALSE(store.save()) << "still unreadable: not replaced by this run's few entries";
  EXPECT_TRUE(fs::is_directory(file));

  // Readable again (the file as it always was, with an entry this run deleted): the save keeps the
  // old progress beneath this run's changes.
  fs::remove(file);
  writeFile(file, "tessarine-prefs 1\ns 7:Level01 6:0|1|2|\ni 5:Hints 3\ni 11:MusicPlayer 0\nend 3\n");
  EXPECT_TRUE(store.save());
  EXPECT_FALSE(store.fileUnread());
  PrefsStore again = PrefsFile::store(file, &log);
  EXPECT_EQ(again.getString("Level01"), "0|1|2|");
  EXPECT_EQ(again.getInt("MusicPlayer", -1), 1);
  EXPECT_FALSE(again.hasKey("Hints"));
  EXPECT_FALSE(again.hasKey("Gone"));
}

TEST(PrefsStoreTest, TemporaryFilesOfFinishedProcessesAreRemovedAtStart) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  writeFile(file, "tessarine-prefs 1\ni 1:a 1\nend 1\n");
  // A process id that runs no process: a child that has ended.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const fs::path stale = dir.path() / ("prefs.txt.tmp" + std::to_string(child));
  const fs::path live = dir.path() / ("prefs.txt.tmp" + std::to_string(::getpid()));
  const fs::path other = dir.path() / "notes.txt.tmp1";
  for (const auto& p : {stale, live, other}) writeFile(p, "half a save");
  Log log;
  PrefsStore store = PrefsFile::store(file, &log);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live)) << "a process that still runs may be writing it";
  EXPECT_TRUE(fs::exists(other)) << "not the store's";
  EXPECT_EQ(store.getInt("a"), 1);
  EXPECT_TRUE(store.save()) << "a leftover under this process's own name is replaced";
  EXPECT_FALSE(fs::exists(live));
}

TEST(PrefsStoreTest, HeadlessHostSavesOnQuitAndReadsOnRestart) {
  HeadlessHost host;
  host.engine().prefs().setInt("MusicPlayer", 0);
  host.engine().prefs().setFloat("Puzzle_Cat_timer", 12.75f);
  host.quit();
  host.engine().prefs().setInt("MusicPlayer", 1);  // after the save: lost on restart
  host.restartPrefs();
  EXPECT_EQ(host.engine().prefs().getInt("MusicPlayer", -1), 0);
  EXPECT_FLOAT_EQ(host.engine().prefs().getFloat("Puzzle_Cat_timer"), 12.75f);
}

fs::path repro(const char* name) { return fs::path(TESSARINE_SOURCE_DIR) / "tests/platform/data/prefs" / name; }

TEST(PrefsStoreTest, AFileCutShortMidWriteKeepsTheEntriesBeforeTheCutAndTellsOnce) {
  // The first 60 bytes of a store: "Level 12" and "MusicPlayer 0" are whole, a string entry is cut. All
  // of it used to be thrown away, and the player started at level 1.
  TempDir dir;
  const fs::path file = dir.path() / "prefs.store";
  fs::copy_file(repro("truncated-mid-write.store"), file);
  const std::string damaged = readFile(file);
  Log log;
  PrefsStore s = PrefsFile::store(file, &log);
  EXPECT_EQ(s.getInt("Level"), 12);
  EXPECT_EQ(s.getInt("MusicPlayer", -1), 0);
  EXPECT_EQ(s.entries().size(), 2u);
  EXPECT_TRUE(log.containsPart(LogLevel::Error, "the entries before the damage are kept"));
  EXPECT_EQ(readFile(fs::path(file) += ".damaged"), damaged) << "kept aside as it was";
  EXPECT_TRUE(s.takeDamageNotice());
  EXPECT_FALSE(s.takeDamageNotice()) << "told once";
  ASSERT_TRUE(s.save());
  EXPECT_EQ(PrefsFile::store(file).getInt("Level"), 12);

  PrefsStore whole = PrefsFile::store(file);
  EXPECT_FALSE(whole.takeDamageNotice()) << "nothing to tell about a whole file";
}

// Two games sharing one data folder, each with its own store on the one file.
TEST(PrefsStoreTest, TwoGamesOnOneFileKeepEachOthersProgress) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.store";
  {
    PrefsStore seed = PrefsFile::store(file);
    seed.setInt("ReachedLevel", 9);
    seed.setString("Puzzle_Cat_3x2", "0|1|");
    seed.setInt("Puzzle_Cat_3x2_hints", 1);
    ASSERT_TRUE(seed.save());
  }
  Log log;
  PrefsStore first = PrefsFile::store(file, &log);
  PrefsStore second = PrefsFile::store(file, &log);

  // The first plays a new level; the second only switches the music off and finishes level 2 of 9.
  first.setString("Puzzle_Dog_4x3", "0|");
  first.setString("Puzzle_Dog_4x3_Positions", "1/0/0/0/0|");
  first.setInt("Puzzle_Dog_4x3_hints", 2);
  ASSERT_TRUE(first.save());
  second.setInt("MusicPlayer", 0);
  second.raiseInt("ReachedLevel", 3);
  ASSERT_TRUE(second.save());
  PrefsStore both = PrefsFile::store(file);
  EXPECT_EQ(both.getString("Puzzle_Dog_4x3"), "0|") << "the second's older copy used to wipe it";
  EXPECT_EQ(both.getString("Puzzle_Dog_4x3_Positions"), "1/0/0/0/0|");
  EXPECT_EQ(both.getInt("MusicPlayer", -1), 0);
  EXPECT_EQ(both.getInt("ReachedLevel"), 9) << "never lowered";
  EXPECT_EQ(second.getString("Puzzle_Dog_4x3"), "0|") << "a save brings the other game's entries in";

  // Both play the cat: the first saves, then the second, which never read the first's record.
  first.setString("Puzzle_Cat_3x2", "0|1|2|");
  first.setInt("Puzzle_Cat_3x2_hints", 0);
  ASSERT_TRUE(first.save());
  second.setString("Puzzle_Cat_3x2", "");
  second.setString("Puzzle_Cat_3x2_Positions", "0/1/1/0/0|");
  ASSERT_TRUE(second.save());
  EXPECT_TRUE(log.containsPart(LogLevel::Warning, "Puzzle_Cat_3x2 was changed by another game"));
  PrefsStore after = PrefsFile::store(file);
  EXPECT_EQ(after.getString("Puzzle_Cat_3x2"), "0|1|2|");
  EXPECT_FALSE(after.hasKey("Puzzle_Cat_3x2_Positions")) << "no half of the second's record beside it";
  EXPECT_EQ(second.getString("Puzzle_Cat_3x2"), "0|1|2|") << "the second now holds the record as saved";
  // Having read it (the puzzle opened anew), the second may save it again.
  second.setString("Puzzle_Cat_3x2", "0|");
  ASSERT_TRUE(second.save());
  EXPECT_EQ(PrefsFile::store(file).getString("Puzzle_Cat_3x2"), "0|");
}

TEST(PrefsStoreTest, AFileReadOnlyAtTheSaveNeverLosesProgressToThisRun) {
  // The file could not be read at start (a permission hiccup); this run replayed level 1 from scratch.
  TempDir dir;
  const fs::path file = dir.path() / "prefs.store";
  fs::create_directory(file);  // exists and cannot be read
  PrefsStore store = PrefsFile::store(file);
  ASSERT_TRUE(store.fileUnread());
  store.raiseInt("ReachedLevel", 2);
  store.setString("Puzzle_Cat_3x2", "0|");
  store.setInt("Puzzle_Cat_3x2_hints", 1);
  store.setString("Puzzle_Cat_3x2_Cut", "seed=5;");
  store.setInt("SoundPlayer", 0);
  fs::remove(file);
  writeFile(
      file,
      "tessarine-prefs 1\ni 12:ReachedLevel 9\ns 14:Puzzle_Cat_3x2 6:0|1|2|\ni 20:Puzzle_Cat_3x2_hints 3\nend 3\n");
  ASSERT_TRUE(store.save());
  PrefsStore again = PrefsFile::store(file);
  EXPECT_EQ(again.getInt("ReachedLevel"), 9);
  EXPECT_EQ(again.getString("Puzzle_Cat_3x2"), "0|1|2|");
  EXPECT_EQ(again.getInt("Puzzle_Cat_3x2_hints"), 3);
  EXPECT_FALSE(again.hasKey("Puzzle_Cat_3x2_Cut")) << "not beside a record it was not made for";
  EXPECT_EQ(again.getInt("SoundPlayer", -1), 0);
}

TEST(PrefsStoreTest, AStoreThatIsASymbolicLinkIsWrittenThroughIt) {
  TempDir dir;
  fs::create_directories(dir.path() / "synced");
  const fs::path real = dir.path() / "synced" / "prefs.store";
  const fs::path link = dir.path() / "prefs.store";
  writeFile(real, "tessarine-prefs 1\ni 12:ReachedLevel 4\nend 1\n");
  fs::create_symlink(fs::path("synced") / "prefs.store", link);
  {
    PrefsStore s = PrefsFile::store(link);
    EXPECT_EQ(s.getInt("ReachedLevel"), 4);
    s.setInt("ReachedLevel", 5);
    ASSERT_TRUE(s.save());
  }
  EXPECT_TRUE(fs::is_symlink(link)) << "used to be replaced by a plain file";
  EXPECT_EQ(PrefsFile::store(real).getInt("ReachedLevel"), 5);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), 2u) << "no temporary or other file left beside the link";

  // A damaged file behind the link goes aside beside itself; the next save writes through the link again.
  writeFile(real, "tessarine-prefs 1\ni 12:ReachedLevel 6\ni 3:");
  Log log;
  PrefsStore s = PrefsFile::store(link, &log);
  EXPECT_EQ(s.getInt("ReachedLevel"), 6);
  EXPECT_TRUE(fs::exists(fs::path(real) += ".damaged"));
  ASSERT_TRUE(s.save());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(PrefsFile::store(real).getInt("ReachedLevel"), 6);
}

}  // namespace
}  // namespace tess
