// What a texture says changed since a device host last took it: the blocks marked since then, merged.

#include "platform/TextureImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

using Region = TextureImage::Region;

// Marks blocks on a TextureImage with apply() and checks what changedSince() answers for a version
// read earlier. Each table row gets a fresh picture, so its marks are the only changes after the
// version read first. The second test instead piles up changes on one picture until the older
// versions are no longer kept.
struct ChangeCase {
  const char* what;
  std::vector<Region> marks;  // in order; a block of width -1 stands for the whole-picture apply()
  Region expected;
};

TEST(TextureChanges, MarksSinceAVersionMergeIntoTheirUnionAndAWholeApplyWins) {
  const Region whole{0, 0, 100, 50};
  // In the two-block row x runs from 10 to 40 + 10 = 50 and y from 2 to 20 + 6 = 26, hence {10, 2,
  // 40, 24}.
  const std::vector<ChangeCase> cases = {
      {"one block", {{10, 20, 5, 6}}, {10, 20, 5, 6}},
      {"two blocks: the box around both", {{10, 20, 5, 6}, {40, 2, 10, 3}}, {10, 2, 40, 24}},
      {"a block inside another adds nothing", {{10, 10, 30, 30}, {15, 15, 2, 2}}, {10, 10, 30, 30}},
      {"a whole apply after a block", {{10, 20, 5, 6}, {0, 0, -1, 0}}, whole},
      {"a block after a whole apply", {{0, 0, -1, 0}, {10, 20, 5, 6}}, whole},
      {"clipped to the picture", {{-5, 45, 10, 20}}, {0, 45, 5, 5}},
      {"a block wholly outside changes nothing", {{100, 0, 5, 5}}, {}},
      {"an empty block beside a real one", {{3, 4, 0, 9}, {1, 1, 2, 2}}, {1, 1, 2, 2}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextureImage t(100, 50);
    const std::uint64_t seen = t.version();
    for (const Region& r : c.marks) {
      if (r.width < 0)
        t.apply();
      else
        t.apply(r.x, r.y, r.width, r.height);
    }
    // Marks that cover no pixel of the picture count here too, so a new version alone does not
    // prove a change.
    EXPECT_EQ(t.version(), seen + c.marks.size()) << "every mark is a new version";
    EXPECT_EQ(t.changedSince(seen), c.expected);
    EXPECT_TRUE(t.changedSince(t.version()).empty()) << "nothing since the latest";
  }
}

TEST(TextureChanges, AVersionWhoseChangesAreNotKeptMeansTheWholePicture) {
  TextureImage t(64, 64);
  EXPECT_EQ(t.changedSince(0), (Region{0, 0, 64, 64})) << "never taken: all of it";
  const std::uint64_t first = t.version();
  t.apply(1, 1, 1, 1);
  const std::uint64_t second = t.version();
  for (int i = 0; i < 40; ++i) t.apply(2, 2, 1, 1);
  EXPECT_EQ(t.changedSince(first), (Region{0, 0, 64, 64})) << "too many changes ago";
  // All 40 marks since this version are the same pixel, so the whole picture here is the fallback
  // and not a union.
  EXPECT_EQ(t.changedSince(second), (Region{0, 0, 64, 64}));
  EXPECT_EQ(t.changedSince(t.version() - 3), (Region{2, 2, 1, 1})) << "recent ones are kept";
  EXPECT_EQ(t.changedSince(t.version() + 5), (Region{0, 0, 64, 64})) << "not a version of this picture";
}

}  // namespace
}  // namespace tess
