// The desktop game given a share link on its command line, as `--open LINK` or the link alone: a link
// that describes no puzzle opens "Make your own" with the reason and the game runs on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(TESSARINE_BINARY_DIR) / "bin" / "tessarine";

/// What the game wrote (its log echoes there) and how it ended, run offscreen for a few frames.
std::pair<std::string, int> run(const std::string& arguments, const fs::path& data) {
  const std::string command =
      kGame.string() + " --offscreen --frames 20 --size 360x640 --data '" + data.string() + "' " + arguments + " 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return {"", -1};
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  const int status = ::pclose(out);
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(DesktopLink, ALinkOnTheCommandLineThatDescribesNoPuzzleOpensTheChooserWithTheReason) {
  if (!fs::exists(kGame)) GTEST_SKIP() << "no desktop game in this build";
  const fs::path data = fs::temp_directory_path() / ("tessarine-desktop-link-" + std::to_string(::getpid()));
  const std::string link = "tessarine://share#puzzle=1;picture=file:///etc/passwd;cols=4;rows=3;seed=7;";
  for (const std::string& arguments : {"--open '" + link + "'", "'" + link + "'"}) {
    SCOPED_TRACE(arguments);
    fs::remove_all(data);
    const auto [log, exit] = run(arguments, data);
    EXPECT_EQ(exit, 0) << log;
    EXPECT_NE(log.find("A share link (" + std::to_string(link.size()) +
                       " characters) was not opened: The link's picture is not a web address (http or https)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("usage:"), std::string::npos) << log;
  }
  // Anything else alone is no argument the game knows.
  EXPECT_EQ(run("https://pictures.example/p.png", data).second, 2);
  fs::remove_all(data);
}

}  // namespace
}  // namespace tess
