// A store keeps a room by taking only the fields each change made: after any run of changes its room must
// be the room itself, field for field.
#include "server/Room.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tess::server {
namespace {

using Step = std::function<void(Room&)>;

// One run of changes; the name becomes the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct History {
  const char* name;
  std::vector<Step> steps;
};

Step joins(const std::string& token, const std::string& name, const std::string& process) {
  // Captures by copy, because the step runs long after the strings passed in are gone.
  return [=](Room& r) { r.connectVia(r.join(token, name).player, process); };
}

class RoomChanges : public ::testing::TestWithParam<History> {};

// Checks after each step, so a change that fails to mark a field shows up at the step that made
// it, not at the end.
TEST_P(RoomChanges, TakingOnlyWhatChangedKeepsTheWholeRoom) {
  Room live = Room::make("ROOMCODE", "puzzle=1;", 4);
  Room kept = live;
  live.dirty.clear();
  kept.dirty.clear();
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    GetParam().steps[i](live);
    // Must come before the marks are cleared, since they tell which fields to take.
    kept.takeChanges(live);
    live.dirty.clear();
    EXPECT_EQ(kept.fields(), live.fields()) << "after step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Histories, RoomChanges,
    ::testing::Values(
        History{"MovesAndADropThatJoins",
                {joins("a", "Ada", "P1"), joins("b", "Bo", "P2"),
                 [](Room& r) {
                   r.pick(1, {0, 1, 2, 0});
                 },
                 [](Room& r) {
                   r.move(1, {0, 5, 6});
                 },
                 [](Room& r) {
                   // The result names pieces 0 and 1 side by side, at x 5 and 6, so one drop
                   // changes both.
                   r.drop(1, {0, 5, 6, 90, {{0, 5, 6, 90, false}, {1, 6, 6, 90, false}}});
                 }}},
        History{"APlayerLeavesHoldingAndIsReleased",
                {joins("a", "Ada", "P1"),
                 [](Room& r) {
                   r.pick(1, {2, 0, 0, 0});
                 },
                 [](Room& r) { r.leave(1); }, [](Room& r) { r.release(1); }, joins("a", "Ada", "P2")}},
        History{"EveryPieceHomeWins",
                {joins("a", "Ada", "P1"),
                 [](Room& r) {
                   // The room has four pieces and the hint marks all four as home.
                   r.hint(1, {0, {{0, 0, 0, 0, true}, {1, 0, 0, 0, true}, {2, 0, 0, 0, true}, {3, 0, 0, 0, true}}});
                 }}}),
    [](const ::testing::TestParamInfo<History>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace tess::server
