/*
 * Fills the statistics screen from the store once, at start: the totals go onto their labels and
 * the best times become a cached list of lines. The paging buttons only move the page index and
 * redraw the rows from that list, so results stored later do not appear until the screen starts
 * again. The number of rows in the scene decides how many lines a page holds.
 */
#include "navigation/StatisticsPage.h"

#include "navigation/DailyCalendar.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/PlayStatistics.h"
#include "platform/SceneNode.h"
#include "platform/UIText.h"

#include <algorithm>

namespace tess {

TESS_COMPONENT(StatisticsPage) {
  t.field("levelsLabel", &StatisticsPage::levelsLabel);
  t.field("dailyLabel", &StatisticsPage::dailyLabel);
  t.field("madeLabel", &StatisticsPage::madeLabel);
  t.field("piecesLabel", &StatisticsPage::piecesLabel);
  t.field("timeLabel", &StatisticsPage::timeLabel);
  t.field("hintsLabel", &StatisticsPage::hintsLabel);
  t.field("bestRows", &StatisticsPage::bestRows);
  t.field("pageLabel", &StatisticsPage::pageLabel);
  t.operation("NextPage", &StatisticsPage::NextPage);
  t.operation("PreviousPage", &StatisticsPage::PreviousPage);
}

namespace {

// A row's own label wins over one on its first child; null means the row has neither, and show()
// passes over it.
UIText* labelOf(SceneNode& row) {
  if (auto* text = row.getComponent<UIText>()) return text;
  return row.childCount() > 0 ? row.child(0)->getComponent<UIText>() : nullptr;
}

}  // namespace

std::vector<std::string> StatisticsPage::BestLines(const PrefsStore& _prefs) {
  std::vector<std::string> out;
  for (const auto& [level, best] : PlayStatistics::LevelBests(_prefs))
    out.push_back("Level " + std::to_string(level) + "   " + DailyCalendar::TimeText(best));
  for (const auto& [grid, best] : PlayStatistics::MadeBests(_prefs)) {
    std::string shown = grid;
    // The separator becomes a space so that one search finds the gap: "6x4" turns into "6 4", is
    // cut at index 1, and is shown as "Made 6 x 4".
    std::replace(shown.begin(), shown.end(), 'x', ' ');
    const std::size_t gap = shown.find(' ');
    out.push_back("Made " + shown.substr(0, gap) + " x " + shown.substr(gap + 1) + "   " +
                  DailyCalendar::TimeText(best));
  }
  return out;
}

std::string StatisticsPage::DurationText(std::int64_t _seconds) {
  // A negative count is shown as "0 s". Units are cut off, not rounded: 719 seconds give "11 min",
  // and 11100 seconds are 185 minutes, shown as "3 h 05 min".
  const std::int64_t s = std::max<std::int64_t>(_seconds, 0);
  if (s < 60) return std::to_string(s) + " s";
  const std::int64_t minutes = s / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  const std::int64_t m = minutes % 60;
  return std::to_string(minutes / 60) + " h " + (m < 10 ? "0" : "") + std::to_string(m) + " min";
}

void StatisticsPage::onStart() {
  const PrefsStore& prefs = engine().prefs();
  using Kind = PlayStatistics::Kind;
  // Each label's own text in the scene names the figure; the figure follows it.
  auto set = [](const Ref<UIText>& label, const std::string& text) {
    // The figure is appended, so a second run on the same labels would add a second figure after
    // the first.
    if (label) label->text += text;
  };
  set(levelsLabel, std::to_string(PlayStatistics::Finished(prefs, Kind::Level)));
  set(dailyLabel, std::to_string(PlayStatistics::Finished(prefs, Kind::Daily)));
  set(madeLabel, std::to_string(PlayStatistics::Finished(prefs, Kind::Made)));
  set(piecesLabel, std::to_string(std::max(prefs.getInt(PlayStatistics::kPiecesPlaced), 0)));
  set(timeLabel, DurationText(prefs.getInt(PlayStatistics::kSecondsPlayed)));
  set(hintsLabel, std::to_string(std::max(prefs.getInt(PlayStatistics::kHintsUsed), 0)));
  lines = BestLines(prefs);
  page = 0;
  show();
}

std::int32_t StatisticsPage::pages() const {
  const std::size_t rows = bestRows ? bestRows->childCount() : 0;
  // Never below 1, because NextPage and PreviousPage divide by this value.
  if (rows == 0 || lines.empty()) return 1;
  // Rounds up so that a partly filled last page counts: 13 lines on 5 rows give 17 / 5 = 3 pages.
  return static_cast<std::int32_t>((lines.size() + rows - 1) / rows);
}

void StatisticsPage::NextPage() {
  page = (page + 1) % pages();
  show();
}

void StatisticsPage::PreviousPage() {
  // Adding pages() first keeps the value from going negative: from page 0 of 3 it is (0 + 3 - 1) %
  // 3 = 2, the last page.
  page = (page + pages() - 1) % pages();
  show();
}

void StatisticsPage::show() {
  if (pageLabel) pageLabel->text = std::to_string(page + 1) + " / " + std::to_string(pages());
  if (!bestRows) return;
  const std::size_t rows = bestRows->childCount();
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t i = static_cast<std::size_t>(page) * rows + r;
    UIText* label = labelOf(*bestRows->child(r));
    if (!label) continue;
    if (lines.empty() && r == 0)
      label->text = "No finished puzzle yet";
    else
      label->text = i < lines.size() ? lines[i] : std::string();
  }
}

}  // namespace tess
