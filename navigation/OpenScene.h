#pragma once

#include "platform/Component.h"

#include <string>

namespace tess {

/// A button's way to another screen by the scene's path ("scenes/DailyCalendar"), so that it keeps
/// working wherever that scene stands in the build list. Time runs again, as after any scene change.
class OpenScene : public Component {
 public:
  void Open(const std::string& _path);
};

}  // namespace tess
