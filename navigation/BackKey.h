#pragma once

#include "platform/Component.h"
#include "platform/UIEvent.h"

namespace tess {

/// The device's Back button (Escape on a desktop) on a screen that leads back to another: each release
/// runs `onBack`, set up in the scene (the level select goes back to the menu).
class BackKey : public Component {
 public:
  UIEvent onBack;

  void onFrame() override;
};

}  // namespace tess
