/*
 * Hides its node at creation if the store holds a positive number under `key`, and otherwise polls
 * the dialog each frame until it has ended.
 */
#include "app/FirstTimeDialog.h"

#include "navigation/SimpleDialog.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"

namespace tess::app {

TESS_COMPONENT(FirstTimeDialog) {
  t.field("dialog", &FirstTimeDialog::dialog);
  t.field("key", &FirstTimeDialog::key);
}

void FirstTimeDialog::onCreate() {
  if (!key.empty() && engine().prefs().getInt(key, 0) > 0) node().setActive(false);
}

void FirstTimeDialog::onFrame() {
  const SimpleDialog* d = dialog.get();
  // The dialog has ended once its index reaches the message count: 3 for three messages.
  if (!d || d->currentMessageIndex() < static_cast<std::int32_t>(d->messages.size())) return;
  if (!key.empty()) engine().prefs().setInt(key, 1);
  node().setActive(false);
}

}  // namespace tess::app
