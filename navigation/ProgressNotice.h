#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

namespace tess {

class SceneNode;
class UIText;

/// Tells the player once, on screen, that saved progress was lost to a damaged prefs file (the file is
/// kept aside and the log says more): `panel` shows with the message in `label` for `seconds`, in the
/// first scene with a notice after the damage was found. Put it on a node other than `panel`.
class ProgressNotice : public Component {
 public:
  static constexpr const char* kMessage = "Some saved progress could not be read";

  Ref<SceneNode> panel;
  Ref<UIText> label;
  float seconds = 6;

  void onCreate() override;
  void onFrame() override;

 private:
  float shownAt = -1;  ///< real time the notice came up; -1: not showing
};

}  // namespace tess
