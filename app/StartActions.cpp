/*
 * Registers a component whose `actions` field is invoked when the component starts.
 */
#include "app/StartActions.h"

#include "platform/ComponentRegistry.h"

namespace tess::app {

TESS_COMPONENT(StartActions) { t.field("actions", &StartActions::actions); }

void StartActions::onStart() { actions.invoke(); }

}  // namespace tess::app
