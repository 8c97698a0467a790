/*
 * Turns the chosen calendar day into a puzzle's settings and hands them to the generator before
 * the front end is asked to cut. The day is settled once at the start and kept, because the win
 * report needs it later. A missing reference or picture ends the start with a warning, after the
 * day and the title are already set.
 */
#include "app/DailyStart.h"

#include "core/CivilDate.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "navigation/DailyCalendar.h"
#include "navigation/DailyPuzzle.h"
#include "navigation/DailyStreak.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneNode.h"
#include "platform/UIText.h"

#include <algorithm>
#include <string>

namespace tess::app {

TESS_COMPONENT(DailyStart) {
  t.field("front", &DailyStart::front);
  t.field("generator", &DailyStart::generator);
  t.field("pictures", &DailyStart::pictures);
  t.field("titleLabel", &DailyStart::titleLabel);
  t.operation("RecordWin", &DailyStart::RecordWin);
}

void DailyStart::onStart() {
  Engine& e = engine();
  const std::int64_t today = e.clock().localDay();
  DailyStreak::See(e.prefs(), today);
  day = DailyCalendar::ChosenDay(e.prefs(), today);
  const CivilDate date = CivilDate::fromDays(day);
  const DailyPuzzle puzzle = DailyPuzzle::Of(date, static_cast<std::int32_t>(pictures.size()));

  if (titleLabel)
    titleLabel->text = "Daily - " + std::to_string(date.day) + " " + std::string(DailyCalendar::MonthName(date.month));

  // An index outside the list, as with no pictures at all, gives a null picture, which the next
  // check catches; a negative one turns huge in the cast and fails the same test.
  const TexturePtr picture = static_cast<std::size_t>(puzzle.picture) < pictures.size()
                                 ? pictures[static_cast<std::size_t>(puzzle.picture)]
                                 : TexturePtr{};
  if (!front || !generator || !picture) {
    e.log().warning("DailyStart on " + node().name() + " needs front, generator and pictures; no puzzle was cut");
    return;
  }
  generator->cols = puzzle.ColsFor(picture->width(), picture->height());
  generator->rows = puzzle.RowsFor(picture->width(), picture->height());
  generator->randomizeRotation = puzzle.rotate;
  generator->fixedSeed = puzzle.seed;
  generator->puzzleName = puzzle.Name();
  // About one hint for every ten pieces, as in the levels.
  if (GameController* game = front->gameController.get()) game->hintLimit = std::max(1, puzzle.Pieces() / 10);
  front->image = picture;
  // The other days' pictures are let go: a phone needs the memory for the cut and the pieces.
  for (TexturePtr& other : pictures)
    if (other != picture) other.reset();
  front->GeneratePuzzle();
}

// `day` stays as it was at the start while the clock is read anew, so a puzzle begun before
// midnight and finished after it reports two different days.
void DailyStart::RecordWin() { DailyStreak::RecordFinish(engine().prefs(), day, engine().clock().localDay()); }

}  // namespace tess::app
