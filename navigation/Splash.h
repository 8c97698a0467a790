#pragma once

#include "core/Rgba.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>

namespace tess {

class UIImage;

/// The splash screen: fades its picture in, holds it, fades it out, then loads the next scene of the
/// build list. The alpha moves by the frame time and is not clamped, so a fade longer than a second
/// overshoots full opacity and a shorter one never reaches it. A tap moves on at once.
class Splash : public Component {
 public:
  Ref<UIImage> splashTexture;
  float animationTime = 1;  ///< seconds of the fade-in and of the fade-out
  float stayTime = 2;       ///< seconds the picture stays

  Splash() = default;
  Splash(const Splash&) = default;

  void onStart() override;
  void onFrame() override;

  std::int32_t currentState() const { return state; }

 private:
  void loadNext();

  float stateTime = 0;
  std::int32_t state = 0;  ///< 0 fading in, 1 staying, 2 fading out, 3 done
  Rgba color{0, 0, 0, 0};
  bool leaving_ = false;  ///< the next scene was asked for: once, even if the build has none
};

}  // namespace tess
