#pragma once

#include "platform/Component.h"

#include <string>

namespace tess {

/// An animation player with a current clip, by name. The game sets and reads the clip; hosts may show it.
/// No shipped scene holds one: the dialog reads it where a scene gives its panel one.
class UIAnimation : public Component {
 public:
  std::string clip;
  void play(const std::string& clipName) {
    clip = clipName;
    ++plays_;
  }
  int playCount() const { return plays_; }

 private:
  int plays_ = 0;
};

}  // namespace tess
