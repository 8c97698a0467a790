#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <string>

namespace tess {
class SimpleDialog;
}

namespace tess::app {

/// A dialog for a new player (how to play) that does not come back: once `dialog` has ended, by its
/// last message or by a skip, the store remembers `key` and the component's node (the dialog's window
/// and panels) goes away; when the scene loads and the store already holds `key`, the node is hidden
/// before anything on it starts.
class FirstTimeDialog : public Component {
 public:
  Ref<SimpleDialog> dialog;
  std::string key;

  void onCreate() override;
  void onFrame() override;
};

}  // namespace tess::app
