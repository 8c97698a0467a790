#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <string>
#include <vector>

namespace tess {
class SimpleDialog;
class UIText;
}  // namespace tess

namespace tess::app {

/// A dialog for a new player (how to play) that does not come back: once `dialog` has ended, by its
/// last message or by a skip, the store remembers `key` and the component's node (the dialog's window
/// and panels) goes away; when the scene loads and the store already holds `key`, the node is hidden
/// before anything on it starts.
///
/// Where the player has a mouse, `mouseMessages` take the place of the dialog's texts of the same index
/// (an empty one keeps the text): the guide then speaks of the wheel and the buttons. On the last
/// message the next button's caption reads `lastNextText` instead of its own.
class FirstTimeDialog : public Component {
 public:
  Ref<SimpleDialog> dialog;
  std::string key;
  std::vector<std::string> mouseMessages;
  Ref<UIText> nextLabel;
  std::string lastNextText;

  void onCreate() override;
  void onFrame() override;

 private:
  std::string nextText_;  // the next button's own caption
};

}  // namespace tess::app
