// The level select fits the screen it is shown on: every level button of a page, both titles and the
// three bottom buttons lie on the screen and clear of one another, on a landscape phone as well.
#include "GameKit.h"

#include "app/PageStrip.h"

namespace tess::test {
namespace {

class LevelSelectLayout : public GameKit {};

TEST_F(LevelSelectLayout, EveryPageFitsPhoneAndDesktopScreensAndFollowsAResize) {
  ASSERT_TRUE(opened) << errors();
  host.setScreenSize(1280, 720);
  ASSERT_TRUE(engine().loadSceneNow("scenes/SelectLevel")) << errors();
  host.step(2);
  auto* strip = scene().findComponent<app::PageStrip>();
  ASSERT_NE(strip, nullptr);

  const std::vector<std::string> bars = {"Select Title", "Page Title", "Previous Page", "Back Button", "Next Page"};
  // Resized in turn on the same scene: the buttons follow each change, also back to the desktop size.
  for (const Size size : {Size{640, 360}, Size{360, 640}, Size{1280, 720}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    host.setScreenSize(size.width, size.height);
    host.step();
    for (std::int32_t page = 0; page < strip->pageCount; ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      strip->ShowPage(page);
      std::vector<std::pair<std::string, RectF>> shown;
      for (const std::string& name : bars) shown.emplace_back(name, rectOf(name));
      for (std::int32_t i = 1; i <= strip->itemsPerPage; ++i) {
        const std::string name = "Button" + std::to_string(page * strip->itemsPerPage + i);
        const RectF r = rectOf(name);
        EXPECT_GE(r.width, 44.0f) << name << " is too small to tap: " << describe(r);
        EXPECT_GE(r.height, 44.0f) << name << " is too small to tap: " << describe(r);
        shown.emplace_back(name, r);
      }
      for (std::size_t a = 0; a < shown.size(); ++a) {
        EXPECT_TRUE(inside(shown[a].second, size)) << shown[a].first << " " << describe(shown[a].second);
        for (std::size_t b = a + 1; b < shown.size(); ++b)
          EXPECT_FALSE(overlap(shown[a].second, shown[b].second))
              << shown[a].first << " " << describe(shown[a].second) << " overlaps " << shown[b].first << " "
              << describe(shown[b].second);
      }
    }
  }
  EXPECT_EQ(errors(), "");
}

}  // namespace
}  // namespace tess::test
