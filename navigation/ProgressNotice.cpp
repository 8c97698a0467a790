/*
 * Shows a one-time notice about lost progress. The pending notice is taken from the store on
 * creation, and the frame handler hides the panel once its time is up.
 */
#include "navigation/ProgressNotice.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIText.h"

namespace tess {

TESS_COMPONENT(ProgressNotice) {
  t.field("panel", &ProgressNotice::panel);
  t.field("label", &ProgressNotice::label);
  t.field("seconds", &ProgressNotice::seconds);
}

void ProgressNotice::onCreate() {
  const bool tell = engine().prefs().takeDamageNotice();
  if (panel) panel->setActive(tell);
  if (!tell) return;
  if (label) label->text = kMessage;
  shownAt = engine().time().realTime();
}

void ProgressNotice::onFrame() {
  // Real time is used, so the notice also runs out while game time is paused.
  if (shownAt < 0 || engine().time().realTime() - shownAt < seconds) return;
  shownAt = -1;
  if (panel) panel->setActive(false);
}

}  // namespace tess
