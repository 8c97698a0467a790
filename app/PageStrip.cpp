/*
 * Shows one page of a wide strip by moving the strip's horizontal anchors. onCreate() picks the
 * first page, and the next and previous operations go through ShowPage(), which holds the number
 * in range and updates the title and buttons.
 */
#include "app/PageStrip.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"

namespace tess::app {

TESS_COMPONENT(PageStrip) {
  t.field("pageCount", &PageStrip::pageCount);
  t.field("itemsPerPage", &PageStrip::itemsPerPage);
  t.field("startKey", &PageStrip::startKey);
  t.field("titles", &PageStrip::titles);
  t.field("titleLabel", &PageStrip::titleLabel);
  t.field("previousButton", &PageStrip::previousButton);
  t.field("nextButton", &PageStrip::nextButton);
  t.operation("ShowPage", &PageStrip::ShowPage);
  t.operation("NextPage", &PageStrip::NextPage);
  t.operation("PreviousPage", &PageStrip::PreviousPage);
}

void PageStrip::onCreate() {
  std::int32_t first = 0;
  if (!startKey.empty() && itemsPerPage > 0) {
    const std::int32_t item = engine().prefs().getInt(startKey, 1);
    // Items count from 1, hence the subtraction: with 10 a page, item 10 is on page 0 and item 11
    // on page 1.
    first = item > 0 ? (item - 1) / itemsPerPage : 0;
  }
  ShowPage(first);
}

void PageStrip::ShowPage(std::int32_t page) {
  // A count of zero or less is treated as one page, so the upper limit below never becomes
  // negative.
  const std::int32_t count = pageCount > 0 ? pageCount : 1;
  page_ = page < 0 ? 0 : (page >= count ? count - 1 : page);
  if (auto* rect = getComponent<UIRect>()) {
    // With 4 pages and page 1 shown, the anchors run from -1 to 3, which puts that page's quarter
    // exactly at 0 to 1.
    rect->anchorMin.x = static_cast<float>(-page_);
    rect->anchorMax.x = static_cast<float>(count - page_);
  }
  if (titleLabel && page_ < static_cast<std::int32_t>(titles.size()))
    titleLabel->text = titles[static_cast<std::size_t>(page_)];
  if (previousButton) previousButton->interactable = page_ > 0;
  if (nextButton) nextButton->interactable = page_ + 1 < count;
}

void PageStrip::NextPage() { ShowPage(page_ + 1); }

void PageStrip::PreviousPage() { ShowPage(page_ - 1); }

}  // namespace tess::app
