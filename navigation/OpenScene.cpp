/*
 * Opens a scene by path from a button, setting the time scale to 1 before the load.
 */
#include "navigation/OpenScene.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace tess {

TESS_COMPONENT(OpenScene) { t.operation("Open", &OpenScene::Open); }

void OpenScene::Open(const std::string& _path) {
  engine().time().setTimeScale(1);
  engine().loadScene(_path);
}

}  // namespace tess
