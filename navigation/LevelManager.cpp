/*
 * Unlocks the level buttons from the saved progress, fits them to the screen page by page, and
 * tells the player why a locked one does not open. `onCreate` fills `LevelButtons`, which both the
 * layout and the tap handling then walk in order, so a button's position in that list decides its
 * level number and its place. Each frame checks for a new screen size first and then for a tap, so
 * taps are tested after any new layout.
 */
#include "navigation/LevelManager.h"

#include "navigation/LevelUnlocking.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"

#include <algorithm>

namespace tess {

TESS_COMPONENT(LevelManager) {
  t.field("delete", &LevelManager::delete_);
  t.field("perPage", &LevelManager::perPage);
  t.field("columns", &LevelManager::columns);
  t.field("pitch", &LevelManager::pitch);
  t.field("buttonSize", &LevelManager::buttonSize);
  t.field("topBand", &LevelManager::topBand);
  t.field("bottomBand", &LevelManager::bottomBand);
  t.field("margin", &LevelManager::margin);
  t.field("lockedNotice", &LevelManager::lockedNotice);
  t.field("lockedNoticeText", &LevelManager::lockedNoticeText);
  t.field("noticeSeconds", &LevelManager::noticeSeconds);
  t.operation("LoadScene", &LevelManager::LoadScene);
}

void LevelManager::onCreate() {
  LevelButtons = levels::unlockButtons(node(), engine().prefs(), engine().log(), delete_, "ReachedLevel");
  if (lockedNotice) lockedNotice->setActive(false);
  layOut();
}

void LevelManager::onFrame() {
  layOut();
  answerLockedTaps();
}

// With level 3 reached, level 4 reads "finish level 3 to open it", while level 6 reads "finish
// level 3 to open level 4", as only the next level opens.
std::string LevelManager::LockedText(std::int32_t level, std::int32_t reached) {
  const std::string next = "finish level " + std::to_string(reached) + " to open ";
  if (level == reached + 1) return "Level " + std::to_string(level) + " is locked: " + next + "it";
  return "Level " + std::to_string(level) + " is locked: " + next + "level " + std::to_string(reached + 1);
}

void LevelManager::answerLockedTaps() {
  if (!lockedNotice) return;
  Engine& e = engine();
  const float now = e.time().gameTime();
  // A negative `noticeUntil_` means no notice is waiting to be hidden.
  if (noticeUntil_ >= 0 && now >= noticeUntil_) {
    lockedNotice->setActive(false);
    noticeUntil_ = -1;
  }
  if (!e.input().mouseReleased()) return;
  // A locked button takes no press: the tap is answered here, so that the player learns why.
  const Input& input = e.input();
  const Vec2 at = input.touchCount() > 0 ? input.touch(0).position : input.mousePosition();
  std::int32_t level = 0;
  for (const Ref<UIButton>& button : LevelButtons) {
    // Counted before any skip, so an unset or hidden button still uses up its level number.
    ++level;
    if (!button || button->interactable || !button->node().activeInHierarchy()) continue;
    const auto* rect = button->getComponent<UIRect>();
    if (!rect || !rect->screenRect().contains(at)) continue;
    const std::int32_t reached = levels::reachedLevel(e.prefs(), "ReachedLevel");
    if (lockedNoticeText) lockedNoticeText->text = LockedText(level, reached);
    lockedNotice->setActive(true);
    noticeUntil_ = now + noticeSeconds;
    return;
  }
}

// Only stores the choice; no scene is loaded here.
void LevelManager::LoadScene(std::int32_t Level) { engine().prefs().setInt("Level", Level); }

void LevelManager::layOut() {
  // Leaves the buttons where the scene put them when the sizes make no grid; this also keeps the
  // divisions below from meeting zero.
  if (perPage <= 0 || pitch <= 0 || buttonSize <= 0 || buttonSize > pitch) return;
  const Screen& screen = engine().screen();
  const float k = screen.uiScale > 0 ? screen.uiScale : 1.0f;
  const float width = static_cast<float>(screen.width) / k;
  const float height = static_cast<float>(screen.height) / k;
  // Makes the call in each frame cheap, and means a changed layout field takes effect only with
  // the next change of size.
  if (width == laidOutWidth_ && height == laidOutHeight_) return;
  laidOutWidth_ = width;
  laidOutHeight_ = height;

  // The grid's room; a span of n buttons is n pitches less the gap after the last one.
  const float roomX = std::max(width - 2 * margin, 1.0f);
  const float roomY = std::max(height - topBand - bottomBand - 2 * margin, 1.0f);
  const float gap = pitch - buttonSize;
  // With a pitch of 100 and buttons of 80, three buttons span 300 - 20 = 280.
  const auto span = [&](std::int32_t n) { return static_cast<float>(n) * pitch - gap; };
  // Expects `cols` to divide `perPage`, or the last row would be lost; both callers see to that.
  const auto scaleFor = [&](std::int32_t cols) {
    const std::int32_t rows = perPage / cols;
    return std::min({1.0f, roomX / span(cols), roomY / span(rows)});
  };
  // The preferred shape unless another one gives larger buttons.
  std::int32_t cols = columns > 0 && perPage % columns == 0 ? columns : perPage;
  float scale = scaleFor(cols);
  for (std::int32_t c = 1; c <= perPage; ++c) {
    if (perPage % c != 0) continue;
    const float s = scaleFor(c);
    // Strictly larger, so the preferred shape wins ties; as the scale is capped at 1, it also
    // stays whenever it fits at full size.
    if (s > scale) {
      scale = s;
      cols = c;
    }
  }
  const std::int32_t rows = perPage / cols;
  const float step = pitch * scale;
  const float size = buttonSize * scale;
  // Places are measured from the centre: a span of 280 at full scale runs from -140 to 140.
  const float left = -span(cols) * scale / 2;
  const float top = (bottomBand - topBand) / 2 + span(rows) * scale / 2;  // centred between the bands

  std::int32_t index = 0;
  for (const Ref<UIButton>& button : LevelButtons) {
    if (!button) continue;
    auto* rect = button->getComponent<UIRect>();
    // Wraps at each page, so all pages share the same places; a button without a rect still takes
    // up its slot.
    const std::int32_t onPage = index++ % perPage;
    if (!rect) continue;
    const float x = left + static_cast<float>(onPage % cols) * step;
    const float y = top - static_cast<float>(onPage / cols) * step;
    rect->offsetMin = {x, y - size};
    rect->offsetMax = {x + size, y};
  }
}

}  // namespace tess
