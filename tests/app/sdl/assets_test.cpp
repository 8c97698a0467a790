// The executable finds the game's data beside itself (bin/../share/tessarine), in an install as in the
// build folder, or in the folder the player names; a missing tree is reported with every place looked at.

#include "app/Assets.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace tess {
namespace {

namespace fs = std::filesystem;

struct AssetsLookup : ::testing::Test {
  fs::path top = fs::temp_directory_path() / ("tessarine-assets-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(top);
    fs::create_directories(top / "prefix" / "bin");
  }
  void TearDown() override { fs::remove_all(top); }
  void plantData(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "knob.png") << "x";
  }
};

TEST_F(AssetsLookup, DataBesideTheExecutableIsFound) {
  plantData(top / "prefix" / "share" / "tessarine");
  std::string error;
  const auto found = app::Assets::find(top / "prefix" / "bin" / "tessarine", {}, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->root, (top / "prefix" / "share" / "tessarine").lexically_normal());
  EXPECT_EQ(found->knob(), found->root / "knob.png");
}

TEST_F(AssetsLookup, AGivenFolderIsTheOnlyPlaceLookedAt) {
  plantData(top / "prefix" / "share" / "tessarine");
  plantData(top / "mine");
  std::string error;
  const auto mine = app::Assets::find(top / "prefix" / "bin" / "tessarine", top / "mine", error);
  ASSERT_TRUE(mine) << error;
  EXPECT_EQ(mine->root, (top / "mine").lexically_normal());

  // A mistyped folder does not fall back to the installed copy: the player hears about the mistake.
  const auto typo = app::Assets::find(top / "prefix" / "bin" / "tessarine", top / "mien", error);
  EXPECT_FALSE(typo);
  EXPECT_NE(error.find((top / "mien").string()), std::string::npos) << error;
}

TEST_F(AssetsLookup, NoDataNamesWhereItLooked) {
  std::string error;
  EXPECT_FALSE(app::Assets::find(top / "prefix" / "bin" / "tessarine", {}, error));
  EXPECT_NE(error.find((top / "prefix" / "share" / "tessarine").string()), std::string::npos) << error;
  EXPECT_NE(error.find("--assets"), std::string::npos) << error;
}

}  // namespace
}  // namespace tess
