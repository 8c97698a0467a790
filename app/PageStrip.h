#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {
class UIButton;
class UIText;
}  // namespace tess

namespace tess::app {

/// A row of screen-wide pages side by side (the level buttons of the level select), of which one is on
/// the screen: the strip's node spans `pageCount` screens and is slid so that `page` fills the view.
/// Page k's content is anchored between k / pageCount and (k + 1) / pageCount of the strip.
class PageStrip : public Component {
 public:
  std::int32_t pageCount = 1;
  std::int32_t itemsPerPage = 1;
  /// When set, the strip opens on the page holding the item numbered by this integer of the store (the
  /// level the player has reached); items count from 1.
  std::string startKey;
  std::vector<std::string> titles;  ///< one a page, shown in `titleLabel`
  Ref<UIText> titleLabel;
  Ref<UIButton> previousButton;
  Ref<UIButton> nextButton;

  void ShowPage(std::int32_t page);
  void NextPage();
  void PreviousPage();
  std::int32_t page() const { return page_; }

  void onCreate() override;

 private:
  std::int32_t page_ = 0;
};

}  // namespace tess::app
