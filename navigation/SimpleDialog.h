#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/UIEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class UIAnimation;
class UIButton;
class UIImage;
class UIText;

/// A scripted run of short messages in a message window, each with an optional speaker picture. A
/// message moves on by the next button, by a tap anywhere when there is no button, or by itself after
/// its delay; it can run actions of the scene when it shows and use the window's mirrored animation.
/// With `usePause` the game stands still while the dialog runs.
class SimpleDialog : public Component {
 public:
  struct DialogMessage {
    std::string text;              ///< "<br>" marks a line break
    float delay = -1;              ///< seconds until it moves on by itself; −1 or less: only by button or tap
    std::int32_t characterId = 0;  ///< index into `characters`
    bool inverted = false;         ///< show it with `invertedAnimation`
    UIEvent startAction;           ///< run when the message shows
  };

  Ref<SceneNode> messageWindow;  ///< required
  Ref<UIImage> messageCharacter;
  Ref<UIText> messageText;  ///< required
  Ref<SceneNode> backgroundPanel;
  Ref<UIButton> nextButton;       ///< unset: any tap (a release of the primary button) moves on
  std::string defaultAnimation;   ///< clip of the window's animation; empty: none
  std::string invertedAnimation;  ///< mirrored clip; empty: none
  std::int32_t lineLengthLimit =
      0;  ///< characters per line, 0 or less: no cut; raised by 1 when the texts are prepared
  bool usePause = false;
  std::vector<DialogMessage> messages;
  std::vector<SpritePtr> characters;  ///< speaker pictures, by `characterId`

  SimpleDialog() = default;
  SimpleDialog(const SimpleDialog&) = default;

  void onStart() override;
  void onFrame() override;

  /// Shows the next message; after the last one the dialog ends: the button and the background panel
  /// go, the window keeps the last message, and a paused game runs again.
  void NextMessage();
  /// Shows message `id` (from 0; a negative id counts as 0); an id past the last ends the dialog.
  void GoToMessage(std::int32_t id);
  /// Ends the dialog at once: hides the window and the panel and runs the game at full speed.
  void SkipDialog();

  std::int32_t currentMessageIndex() const { return currentMessage; }

  /// A message text as the window shows it: "<br>" becomes a line break, then, for `lineLength` of 2 or
  /// more, a line break goes in after every `lineLength` − 1 characters (UTF-8 characters, not bytes),
  /// with no regard to words and none at the very end.
  static std::string prepareText(std::string text, std::int32_t lineLength);

 private:
  std::int32_t messageCount() const { return static_cast<std::int32_t>(messages.size()); }

  std::int32_t currentMessage = -1;
  float timeToNextMessage = 0;
  Ref<UIAnimation> anim;
  bool shownInverted_ = false;  ///< the message shown last was inverted
};

}  // namespace tess
