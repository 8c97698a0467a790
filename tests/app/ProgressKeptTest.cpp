// What a player has done is on disk as soon as it counts: a win, a piece home, a hint, and within a few
// seconds any other move, whatever the player presses next or if the game is killed.
#include "GameKit.h"

#include "platform/services/PrefsFile.h"

namespace tess::test {
namespace {

class ProgressKept : public GameKit {
 protected:
  /// The store as a game started now would read it: only what has reached the disk.
  PrefsStore onDisk() { return PrefsFile::store(host.folder() / "prefs.txt"); }
  void openLevel(int level) {
    engine().prefs().setInt("TutorialSeen", 1);
    ASSERT_TRUE(engine().loadSceneNow(std::string("scenes/levels/Level00") + std::to_string(level))) << errors();
    host.step(2);
    ASSERT_NE(puzzle(), nullptr) << errors();
  }
  std::string key() { return puzzle()->node().name(); }
};

TEST_F(ProgressKept, AWinRaisesTheReachedLevelOnDiskAtOnceWhateverIsPressedNext) {
  ASSERT_TRUE(opened) << errors();
  // Each way off the win panel used to leave the next level locked: only "Next level" raised it.
  for (const char* way : {"Win Levels Button", "Again Button"}) {
    SCOPED_TRACE(way);
    engine().prefs().deleteAll();
    ASSERT_TRUE(engine().prefs().save());
    openLevel(1);
    ASSERT_TRUE(solve());
    host.step(5);
    ASSERT_TRUE(shown("Win Panel"));
    EXPECT_EQ(onDisk().getInt("ReachedLevel", 1), 2) << "a game killed at the win panel keeps the win";
    tap(way);
    host.step(3);
    EXPECT_EQ(engine().prefs().getInt("ReachedLevel", 1), 2);
    EXPECT_EQ(onDisk().getInt("ReachedLevel", 1), 2);
  }
  // A level below the frontier won again lowers nothing.
  engine().prefs().setInt("ReachedLevel", 5);
  openLevel(1);
  ASSERT_TRUE(solve());
  host.step(5);
  EXPECT_EQ(onDisk().getInt("ReachedLevel", 1), 5);
}

TEST_F(ProgressKept, APieceHomeAHintAndAnyOtherMoveReachTheDiskDuringPlay) {
  ASSERT_TRUE(opened) << errors();
  openLevel(3);
  const std::string k = key();
  host.step(60);  // the scatter settles; nothing has changed yet
  const std::size_t loose = puzzle()->movedPieces.size();

  ASSERT_TRUE(dragOnePieceHome());
  ASSERT_EQ(puzzle()->movedPieces.size(), loose - 1);
  EXPECT_EQ(onDisk().getString(k), engine().prefs().getString(k)) << "a piece home is kept at once";
  EXPECT_FALSE(onDisk().getString(k).empty());

  const std::int32_t hints = game()->GetRemainingHints();
  ASSERT_GT(hints, 0);
  game()->UseHint();
  EXPECT_EQ(onDisk().getInt(k + "_hints", -1), hints - 1) << "a hint is kept at once";

  // A plain drop away from home: on disk within a few seconds.
  const std::string before = onDisk().getString(k + "_Positions");
  const std::int32_t id = puzzle()->movedPieces.back();
  Camera* cam = scene().mainCamera();
  const Vec2 grab =
      cam->worldToScreenPoint(puzzle()->pieces[static_cast<std::size_t>(id)].renderer->bounds().center).xy();
  host.touchDown(0, grab);
  host.step();
  for (int s = 1; s <= 5; ++s) {
    host.touchMove(0, grab + Vec2{6.0f * static_cast<float>(s), 0});
    host.step();
  }
  host.touchUp(0);
  host.step(static_cast<int>(3 / host.frameDuration()));  // three seconds
  const std::string after = onDisk().getString(k + "_Positions");
  EXPECT_NE(after, before) << "the drop is kept within a few seconds";
  puzzle()->SaveProgress(k);
  EXPECT_EQ(after, engine().prefs().getString(k + "_Positions")) << "as the pieces lie";
}

}  // namespace
}  // namespace tess::test
