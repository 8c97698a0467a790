/*
 * Hides the dialog's node at creation when the store already holds the key; otherwise it adapts
 * the texts, then polls the dialog's message index each frame to set the caption and notice the
 * end.
 */
#include "app/FirstTimeDialog.h"

#include "navigation/SimpleDialog.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIText.h"

namespace tess::app {

TESS_COMPONENT(FirstTimeDialog) {
  t.field("dialog", &FirstTimeDialog::dialog);
  t.field("key", &FirstTimeDialog::key);
  t.field("mouseMessages", &FirstTimeDialog::mouseMessages);
  t.field("nextLabel", &FirstTimeDialog::nextLabel);
  t.field("lastNextText", &FirstTimeDialog::lastNextText);
}

void FirstTimeDialog::onCreate() {
  // With an empty key nothing is looked up or stored, so the dialog comes back on every load.
  if (!key.empty() && engine().prefs().getInt(key, 0) > 0) {
    node().setActive(false);
    return;
  }
  if (nextLabel) nextText_ = nextLabel->text;
  // Before the dialog prepares its texts, which it does before its first frame.
  if (SimpleDialog* d = dialog.get(); d && engine().input().mouseAvailable())
    for (std::size_t i = 0; i < mouseMessages.size() && i < d->messages.size(); ++i)
      if (!mouseMessages[i].empty()) d->messages[i].text = mouseMessages[i];
}

void FirstTimeDialog::onFrame() {
  const SimpleDialog* d = dialog.get();
  if (!d) return;
  const auto count = static_cast<std::int32_t>(d->messages.size());
  if (nextLabel && !lastNextText.empty())
    nextLabel->text = d->currentMessageIndex() == count - 1 ? lastNextText : nextText_;
  // An index equal to the count means the end: with 3 messages, index 2 still shows the last one
  // and 3 closes.
  if (d->currentMessageIndex() < count) return;
  if (!key.empty()) engine().prefs().setInt(key, 1);
  node().setActive(false);
}

}  // namespace tess::app
