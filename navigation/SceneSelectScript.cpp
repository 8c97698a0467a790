/*
 * Loads one fixed scene on request, after comparing the node's name, which must match exactly,
 * upper and lower case included.
 */
#include "navigation/SceneSelectScript.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"

namespace tess {

TESS_COMPONENT(SceneSelectScript) { t.operation("selectScene", &SceneSelectScript::selectScene); }

void SceneSelectScript::selectScene() {
  if (node().name() == "ButtonPlay") engine().loadScene("Scenes/Main/SelectLevel");
}

}  // namespace tess
