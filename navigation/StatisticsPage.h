#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class PrefsStore;
class SceneNode;
class UIText;

/// The statistics screen: puzzles finished (levels, daily puzzles, puzzles made), pieces placed, time
/// played and hints used, and the best times of the levels and of each grid size in "Make your own", a
/// page of them at a time. Each figure's label names it in the scene ("Pieces placed "); the figure is
/// added after that text.
class StatisticsPage : public Component {
 public:
  Ref<UIText> levelsLabel;
  Ref<UIText> dailyLabel;
  Ref<UIText> madeLabel;
  Ref<UIText> piecesLabel;
  Ref<UIText> timeLabel;
  Ref<UIText> hintsLabel;
  Ref<SceneNode> bestRows;  ///< one label a row (on the row's node or its first child)
  Ref<UIText> pageLabel;    ///< "1 / 3"

  StatisticsPage() = default;
  StatisticsPage(const StatisticsPage&) = default;

  void NextPage();
  void PreviousPage();
  std::int32_t Page() const { return page; }

  /// The best times, one line each: the levels by number, then the grids of "Make your own", fewest
  /// pieces first ("Level 12   1:03", "Made 6 x 4   2:15").
  static std::vector<std::string> BestLines(const PrefsStore& _prefs);
  /// "45 s", "12 min", "3 h 05 min".
  static std::string DurationText(std::int64_t _seconds);

  void onStart() override;

 private:
  void show();
  std::int32_t pages() const;
  std::int32_t page = 0;
  std::vector<std::string> lines;
};

}  // namespace tess
