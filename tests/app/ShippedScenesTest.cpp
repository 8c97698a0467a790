// Every scene the game ships loads from its build list, and nothing in it is refused or missing.
#include "GameKit.h"

namespace tess::test {
namespace {

class ShippedScenes : public GameKit {};

TEST_F(ShippedScenes, EverySceneOfTheBuildListLoadsAndRunsWithoutAnError) {
  ASSERT_TRUE(opened) << errors();
  const std::vector<std::string> list = engine().buildList();
  ASSERT_FALSE(list.empty());
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i]);
    host.log().clear();
    ASSERT_TRUE(engine().loadSceneNow(static_cast<int>(i))) << errors();
    EXPECT_EQ(scene().buildIndex(), static_cast<int>(i));
    host.step(3);  // the first frames start every component
    EXPECT_EQ(errors(), "");
  }
}

}  // namespace
}  // namespace tess::test
