#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/TextureImage.h"

#include <cstdint>
#include <vector>

namespace tess {
class GameController;
class PuzzleGenerator_Runtime;
class RuntimeGeneration;
class UIText;
}  // namespace tess

namespace tess::app {

/// The daily puzzle's scene: before the first frame it cuts the puzzle of the chosen day (today unless the
/// calendar chose an earlier one), whose picture, grid, turning and knobs follow from the date, and goes
/// on with it where the player left it. `RecordWin` (the game controller's win) counts the day for the
/// streak when it was the day's own puzzle finished on that day.
class DailyStart : public Component {
 public:
  Ref<RuntimeGeneration> front;
  Ref<PuzzleGenerator_Runtime> generator;
  std::vector<TexturePtr> pictures;  ///< the daily pictures, one of which each day gets
  Ref<UIText> titleLabel;            ///< "Daily - 5 January"

  DailyStart() = default;
  DailyStart(const DailyStart&) = default;

  void RecordWin();
  /// The day being played, days since 1970-01-01 of the local calendar.
  std::int64_t Day() const { return day; }

  void onStart() override;

 private:
  std::int64_t day = 0;
};

}  // namespace tess::app
