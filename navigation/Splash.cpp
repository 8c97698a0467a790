/*
 * Runs the splash picture through a timed sequence of states and then loads the scene with the
 * next build index. stateTime holds the game time at which the current state ends, and a frame
 * either changes state or moves the alpha, not both. A missing picture skips the sequence.
 */
#include "navigation/Splash.h"

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/UIImage.h"

namespace tess {

TESS_COMPONENT(Splash) {
  t.field("splashTexture", &Splash::splashTexture);
  t.field("animationTime", &Splash::animationTime);
  t.field("stayTime", &Splash::stayTime);
}

void Splash::loadNext() {
  if (leaving_) return;
  leaving_ = true;
  engine().loadScene(engine().scene().buildIndex() + 1);
}

void Splash::onStart() {
  Time& time = engine().time();
  time.setTimeScale(1);
  if (!splashTexture) {
    loadNext();
    return;
  }
  color = splashTexture->color;
  color.a = 0;
  stateTime = time.gameTime() + animationTime;
}

void Splash::onFrame() {
  if (leaving_) return;
  // A tap says the player has seen enough.
  if (engine().input().mouseReleased()) {
    loadNext();
    return;
  }
  const Time& time = engine().time();
  const float now = time.gameTime();
  if (now > stateTime) {
    switch (state) {
      case 0:
        state = 1;
        stateTime = now + stayTime;
        break;
      case 1:
        state = 2;
        stateTime = now + animationTime;
        break;
      case 2:
        state = 3;  // stateTime stays behind, so the next frame moves on at once
        break;
      default:
        loadNext();
        break;
    }
    return;
  }
  // The factor 1 - state gives the direction: +1 fading in, 0 while staying, -1 fading out.
  color.a += time.frameTime() * static_cast<float>(1 - state);
  if (splashTexture) splashTexture->color = color;
}

}  // namespace tess
