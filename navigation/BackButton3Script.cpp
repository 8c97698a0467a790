/*
 * Registers one operation that loads a fixed scene by name, so that scene data can bind to it.
 */
#include "navigation/BackButton3Script.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"

namespace tess {

TESS_COMPONENT(BackButton3Script) { t.operation("backToSampleScene", &BackButton3Script::backToSampleScene); }

void BackButton3Script::backToSampleScene() { engine().loadScene("SampleScene"); }

}  // namespace tess
