#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class SceneNode;
class UIButton;
class UIText;

/// Sits on the node whose children are the level buttons of the level-select scene (level 1 first) and
/// makes every level above the reached one ("ReachedLevel") unpressable as soon as the scene is created.
/// With `perPage` set it also lays the buttons out, page by page, as a grid between the top band and the
/// bottom bar, and lays them out again when the screen changes: the grid keeps its `columns` × rows shape
/// while that fits, and on a short screen (a landscape phone) takes the shape with the largest buttons,
/// e.g. 10 × 3 instead of 5 × 6. Each button keeps the anchor the scene gave it (its page's centre).
class LevelManager : public Component {
 public:
  bool delete_ = false;      ///< "delete": wipe the whole store (every puzzle's progress, switches, levels) first
  std::int32_t perPage = 0;  ///< buttons a page; 0 leaves the scene's own placement alone
  std::int32_t columns = 5;  ///< the grid's preferred width
  float pitch = 66;          ///< points from one button to the next, at full size
  float buttonSize = 56;     ///< points
  float topBand = 100;       ///< points along the top kept for the titles
  float bottomBand = 73;     ///< points along the bottom kept for the page and menu buttons
  float margin = 8;          ///< points kept clear around the grid
  /// A tap on a locked level shows this for `noticeSeconds`, its text saying which level opens next;
  /// unset, a locked level does nothing when tapped.
  Ref<SceneNode> lockedNotice;
  Ref<UIText> lockedNoticeText;
  float noticeSeconds = 2.5f;

  LevelManager() = default;
  LevelManager(const LevelManager&) = default;

  void onCreate() override;
  void onFrame() override;

  /// "Level 7 is locked: finish level 3 to open level 4" ("... to open it" for level 4).
  static std::string LockedText(std::int32_t level, std::int32_t reached);

  /// Remembers the level button just pressed under "Level"; the button itself opens the scene.
  void LoadScene(std::int32_t Level);

  const std::vector<Ref<UIButton>>& levelButtons() const { return LevelButtons; }

 private:
  void layOut();
  void answerLockedTaps();

  std::vector<Ref<UIButton>> LevelButtons;
  float laidOutWidth_ = -1;  ///< the screen, in points, that the buttons were last laid out for
  float laidOutHeight_ = -1;
  float noticeUntil_ = -1;  ///< game time at which the locked notice goes away
};

}  // namespace tess
