#pragma once

#include "platform/Component.h"
#include "platform/UIEvent.h"

namespace tess::app {

/// Runs actions set up in the scene once, before the scene's first frame: a level cuts its picture then.
class StartActions : public Component {
 public:
  UIEvent actions;

  void onStart() override;
};

}  // namespace tess::app
