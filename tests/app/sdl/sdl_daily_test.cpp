// The daily puzzle's screens in the desktop host's offscreen mode, on a phone upright and turned and on a
// desktop window, with a month of play behind them: the calendar (days done, started and missed, today),
// the statistics page and a daily puzzle in play. Each screen's picture is written to shots/<size>/.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "gameplay/GameController.h"
#include "navigation/DailyCalendar.h"
#include "navigation/DailyStreak.h"
#include "platform/PlayStatistics.h"
#include "platform/PrefsStore.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "puzzle/PuzzleController.h"

namespace tess {
namespace {

using namespace testkit;

struct Screen {
  int width, height;
};

class SdlDaily : public ::testing::TestWithParam<Screen> {};

INSTANTIATE_TEST_SUITE_P(Screens, SdlDaily, ::testing::Values(Screen{360, 640}, Screen{640, 360}, Screen{1280, 720}),
                         [](const auto& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

Rgba8 bytes(Rgba c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {b(c.r), b(c.g), b(c.b), 255};
}

TEST_P(SdlDaily, TheCalendarTheStatisticsAndADailyPuzzleAsAPlayerSeesThem) {
  const Screen size = GetParam();
  Offscreen o(size.width, size.height);
  GameController::ResetSharedPointerPosition();
  const std::filesystem::path shots =
      std::filesystem::path(TESSARINE_SHOTS_DIR) / (std::to_string(size.width) + "x" + std::to_string(size.height));
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(app::GameData::open(o.engine(), TESSARINE_DATA_DIR));

  // Thursday 14 January 2027, after a fortnight of play.
  o.engine().clock().setLocalNoon({2027, 1, 14});
  PrefsStore& prefs = o.engine().prefs();
  for (const int d : {3, 5, 6, 12, 13}) {
    const std::int64_t day = CivilDate{2027, 1, d}.days();
    DailyStreak::RecordFinish(prefs, day, day);
    prefs.setFloat("Daily_2027-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "_bestTime",
                   150.0f + 20.0f * static_cast<float>(d));
    PlayStatistics::CountFinish(prefs, PlayStatistics::Kind::Daily, 0, "", 200);
  }
  prefs.setString("Daily_2027-01-08", "0|1|2|");
  prefs.setString("Daily_2027-01-14", "0|1|2|3|");
  for (std::int32_t level = 1; level <= 12; ++level)
    PlayStatistics::CountFinish(prefs, PlayStatistics::Kind::Level, level, "",
                                20.0f + 7.0f * static_cast<float>(level));
  PlayStatistics::CountFinish(prefs, PlayStatistics::Kind::Made, 0, "Puzzle_photo.jpg_6x4", 161);
  PlayStatistics::AddPiecesPlaced(prefs, 1234);
  PlayStatistics::AddSecondsPlayed(prefs, 2 * 3600 + 17 * 60);
  PlayStatistics::AddHintUsed(prefs);

  auto shot = [&](const std::string& name) {
    const std::string file = (shots / (name + ".png")).string();
    InputScript script = InputScript::parse("0 screenshot " + file + "\n");
    o.host().setScript(std::move(script));
    o.step(1);
    return sdl::loadPictureFile(file, o.engine().log());
  };
  auto centre = [&](const std::string& name) {
    SceneNode* n = o.scene().find(name);
    return n && n->getComponent<UIRect>() ? n->getComponent<UIRect>()->screenRect().center() : Vec2{-1, -1};
  };
  auto pixelAt = [](const TexturePtr& t, Vec2 p) {
    return t
        ->data()[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(t->width()) + static_cast<std::size_t>(p.x)];
  };

  ASSERT_TRUE(o.engine().loadSceneNow("scenes/DailyCalendar"));
  o.step(3);
  const TexturePtr calendar = shot("daily-calendar");
  ASSERT_NE(calendar, nullptr);
  const DailyCalendar& c = *o.scene().findComponent<DailyCalendar>();
  // January 2027 begins on a Friday: the 5th is the ninth cell, the 8th the twelfth, the 11th the fifteenth.
  const Vec2 corner{-14, -9};  // inside the cell, clear of its number
  EXPECT_TRUE(near(pixelAt(calendar, centre("Day 9") + corner), bytes(c.doneColour), 12)) << "the 5th, done";
  EXPECT_TRUE(near(pixelAt(calendar, centre("Day 12") + corner), bytes(c.startedColour), 12)) << "the 8th, started";
  EXPECT_TRUE(near(pixelAt(calendar, centre("Day 15") + corner), bytes(c.missedColour), 12)) << "the 11th, missed";
  EXPECT_TRUE(near(pixelAt(calendar, centre("Day 18") + corner), bytes(c.startedColour), 12)) << "today, started";

  ASSERT_TRUE(o.engine().loadSceneNow("scenes/Statistics"));
  o.step(3);
  EXPECT_NE(shot("statistics"), nullptr);

  ASSERT_TRUE(o.engine().loadSceneNow("scenes/Daily"));
  for (int i = 0; i < 600; ++i) {
    auto* g = o.scene().findComponent<GameController>();
    if (g && g->enabled() && g->puzzle) break;
    o.step();
  }
  o.step(90);  // the scatter
  auto* g = o.scene().findComponent<GameController>();
  ASSERT_TRUE(g && g->puzzle);
  EXPECT_EQ(g->puzzle->pieces.size(), 130u) << "a Thursday's size";
  EXPECT_NE(shot("daily-puzzle"), nullptr);
}

}  // namespace
}  // namespace tess
