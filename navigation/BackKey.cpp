/*
 * Polls the input once a frame and runs the scene's `onBack` when Escape is released.
 */
#include "navigation/BackKey.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace tess {

TESS_COMPONENT(BackKey) { t.field("onBack", &BackKey::onBack); }

void BackKey::onFrame() {
  if (engine().input().keyReleased(Key::Escape)) onBack.invoke();
}

}  // namespace tess
