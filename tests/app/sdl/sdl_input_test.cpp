// Device events to the engine's input, through SDL's event queue as a window would deliver them:
// finger ids and phases, the first finger as the mouse, the mouse as a finger, touch-made mouse events
// ignored, keys, and the desktop stand-ins for a second finger. The surface is 200 × 200.

#include "OffscreenKit.h"

#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"

#include <cmath>

namespace tess {
namespace {

using namespace testkit;

// Pushes raw SDL events into SDL's own queue, steps an offscreen host and reads back the touches,
// mouse and keys the engine then reports. Each case builds its own Offscreen, so no finger or
// button is carried over from another. Events pushed before a step are taken up in the order they
// were pushed, and a phase or release must be read right after its step because the next one
// changes it. The helpers scale and flip positions by kSize, which has to match the size of the
// surface an Offscreen makes by default.
constexpr float kSize = 200;

// Positions are engine pixels (origin bottom-left); SDL wants normalised or window coordinates, y down.
void finger(Uint32 type, SDL_FingerID id, Vec2 p) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = p.x / kSize;
  // Engine y 150 becomes 1 - 150 / 200 = 0.25, a quarter of the way down from the top.
  e.tfinger.y = 1 - p.y / kSize;
  SDL_PushEvent(&e);
}
void mouseButton(Uint32 type, Uint8 button, Vec2 p, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  // SDL marks a mouse event it made from a touch by setting this to SDL_TOUCH_MOUSEID; the default
  // 0 passes for an ordinary mouse.
  e.button.which = which;
  e.button.x = static_cast<Sint32>(p.x);
  e.button.y = static_cast<Sint32>(kSize - p.y);
  SDL_PushEvent(&e);
}
void mouseMotion(Vec2 p, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = static_cast<Sint32>(p.x);
  e.motion.y = static_cast<Sint32>(kSize - p.y);
  SDL_PushEvent(&e);
}
// No position is set here, so a test moves the mouse first to say where the wheel turns.
void wheel(int steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = steps;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

::testing::AssertionResult at(Vec2 got, Vec2 want) {
  // One whole pixel of rounding along one axis passes; a pixel off on both axes is about 1.41 away
  // and fails.
  if ((got - want).magnitude() < 1.01f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << got.x << ", " << got.y << "), want (" << want.x << ", " << want.y
                                       << ")";
}

TEST(SdlInput, FingersKeepTheirIdsAndPhasesAndTheFirstDrivesTheMouse) {
  Offscreen o;
  const Input& in = o.engine().input();
  // SDL's ids 77 and 12 are arbitrary: the engine must number the fingers 0 and 1 in the order
  // they land.
  finger(SDL_FINGERDOWN, 77, {50, 150});
  o.step();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touch(0).id, 0);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(at(in.touch(0).position, {50, 150}));
  EXPECT_TRUE(in.mouseHeld() && in.mousePressed());
  EXPECT_TRUE(at(in.mousePosition(), {50, 150}));

  finger(SDL_FINGERMOTION, 77, {60, 140});
  finger(SDL_FINGERDOWN, 12, {150, 50});
  o.step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
  EXPECT_TRUE(at(in.touch(0).deltaPosition, {10, -10}));
  EXPECT_EQ(in.touch(1).id, 1);
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Began);
  EXPECT_TRUE(in.mouseHeld() && !in.mousePressed());

  // With no new event, a finger that is still down must turn Stationary and lose its old delta.
  o.step();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
  EXPECT_TRUE(at(in.touch(0).deltaPosition, {0, 0}));

  // A lifted finger stays listed for one frame as Ended, so the count is still 2 after this step
  // and drops to 1 only after the next.
  finger(SDL_FINGERUP, 12, {150, 50});
  o.step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Ended);
  o.step();
  EXPECT_EQ(in.touchCount(), 1);
  finger(SDL_FINGERUP, 77, {60, 140});
  o.step();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(!in.mouseHeld() && in.mouseReleased());
  o.step();
  EXPECT_EQ(in.touchCount(), 0);
}

// The end of a pinch must not read as a double tap: whichever finger lifts first, the button is
// released once, when the last one lifts, and the mouse follows the finger that stays.
TEST(SdlInput, TwoFingersLiftedInEitherOrderAreOneRelease) {
  for (const bool firstLiftsFirst : {true, false}) {
    SCOPED_TRACE(firstLiftsFirst ? "the first finger lifts first" : "the second finger lifts first");
    Offscreen o;
    const Input& in = o.engine().input();
    // The fingers land in separate frames before the counters start, so the real press is not
    // counted below.
    finger(SDL_FINGERDOWN, 1, {50, 50});
    o.step();
    finger(SDL_FINGERDOWN, 2, {150, 150});
    o.step();
    int releases = 0, presses = 0;
    // The lift is sent at (0, 0), far from both fingers, so a mouse that followed the lifting
    // finger would miss the position expected below.
    finger(SDL_FINGERUP, firstLiftsFirst ? 1 : 2, {});
    // Two frames cover both the one where the finger is Ended and the one where it is gone;
    // neither may release or press the button again.
    for (int frame = 0; frame < 2; ++frame) {
      o.step();
      releases += in.mouseReleased();
      presses += in.mousePressed();
      EXPECT_TRUE(in.mouseHeld());
    }
    EXPECT_TRUE(at(in.mousePosition(), firstLiftsFirst ? Vec2{150, 150} : Vec2{50, 50}));
    finger(SDL_FINGERUP, firstLiftsFirst ? 2 : 1, {});
    o.step();
    releases += in.mouseReleased();
    EXPECT_FALSE(in.mouseHeld());
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(presses, 0);
  }
}

TEST(SdlInput, ATapBetweenTwoFramesStillClicksAButton) {
  Offscreen o;
  SceneNode& n = o.scene().createNode("button");
  n.addComponent<UIRect>().placeCentered({0, 0}, {60, 60}, {100, 100});
  n.addComponent<UIImage>();
  int clicks = 0;
  n.addComponent<UIButton>().onClick.addListener([&clicks](const Argument&) { ++clicks; });
  // Both events wait in the queue for a single step. The landing and the lift must still come out
  // in two successive frames, or the button would never see a press.
  finger(SDL_FINGERDOWN, 5, {100, 100});
  finger(SDL_FINGERUP, 5, {100, 100});
  o.step();
  EXPECT_EQ(o.engine().input().touch(0).phase, TouchPhase::Began);
  o.step();
  EXPECT_EQ(o.engine().input().touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(clicks, 1);
}

TEST(SdlInput, TheMouseIsTouchZeroAndTouchMadeMouseEventsAreIgnored) {
  Offscreen o;
  const Input& in = o.engine().input();
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {30, 40}, SDL_TOUCH_MOUSEID);
  mouseMotion({90, 90}, SDL_TOUCH_MOUSEID);
  o.step();
  EXPECT_EQ(in.touchCount(), 0) << "a finger's echo as a mouse is not a second finger";
  EXPECT_FALSE(in.mouseHeld());

  // The same press as before, now with an ordinary mouse id, so the id alone makes the difference.
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {30, 40});
  o.step();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_TRUE(at(in.touch(0).position, {30, 40}));
  EXPECT_TRUE(in.mouseHeld() && in.mousePressed());
  mouseMotion({70, 40});
  o.step();
  EXPECT_TRUE(at(in.touch(0).deltaPosition, {40, 0}));
  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, {70, 40});
  o.step();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.mouseReleased());
}

TEST(SdlInput, EscapeAndTheBackButtonAreBothEscape) {
  const struct {
    SDL_Keycode sym;
    Key key;
  } cases[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape}, {SDLK_SPACE, Key::Space}};
  Offscreen o;
  for (const auto& c : cases) {
    // Only the key-up is sent: a release must be reported even without a key-down before it.
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = c.sym;
    SDL_PushEvent(&e);
    o.step();
    EXPECT_TRUE(o.engine().input().keyReleased(c.key)) << SDL_GetKeyName(c.sym);
    // This step also clears the release before the next case, which matters because two cases in a
    // row expect Escape on the same host.
    o.step();
    EXPECT_FALSE(o.engine().input().keyReleased(c.key)) << "released in one frame only";
  }
}

TEST(SdlInput, TheRightButtonPinsAFingerAndCirclesASecondOneAroundIt) {
  Offscreen o;
  const Input& in = o.engine().input();
  const Vec2 pivot{60, 60};
  const float r = sdl::PointerFeed::kTwistRadius;
  mouseMotion(pivot);
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, pivot);
  o.step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_TRUE(at(in.touch(0).position, pivot));
  // The second finger starts directly to the right of the pinned one, at angle 0.
  EXPECT_TRUE(at(in.touch(1).position, pivot + Vec2{r, 0}));
  EXPECT_TRUE(in.mouseHeld()) << "the pinned finger holds what lies under it";

  // Both motions fall in one step. The mouse goes from (80, 60) to (60, 80) around the pivot (60,
  // 60), from 0° to 90°, and the second finger turns as far but at its own radius r, not the
  // mouse's 20 pixels.
  mouseMotion(pivot + Vec2{20, 0});  // leaves the dead zone: the direction to follow from here
  mouseMotion(pivot + Vec2{0, 20});  // a quarter turn counter-clockwise
  o.step();
  EXPECT_TRUE(at(in.touch(0).position, pivot)) << "the pinned finger stays";
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
  EXPECT_TRUE(at(in.touch(1).position, pivot + Vec2{0, r}));
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Moved);

  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, pivot + Vec2{0, 20});
  o.step();
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.mouseReleased());
  o.step();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(SdlInput, ATwistDuringALeftDragPinsTheDraggingFingerUntilTheRightButtonLetsGo) {
  Offscreen o;
  const Input& in = o.engine().input();
  // Press and motion share a step, so the drag has already reached (50, 40) when the right button
  // goes down.
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, {40, 40});
  mouseMotion({50, 40});
  o.step();
  mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, {50, 40});
  mouseMotion({50, 90});
  o.step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_TRUE(at(in.touch(0).position, {50, 40}));
  mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, {50, 90});
  o.step();
  // The second finger may still be listed as Ended in this frame, so only a lower bound on the
  // count is checked.
  ASSERT_GE(in.touchCount(), 1);
  EXPECT_NE(in.touch(0).phase, TouchPhase::Ended) << "the left button still holds";
  EXPECT_TRUE(at(in.touch(0).position, {50, 90})) << "and the finger follows the mouse again";
  EXPECT_TRUE(in.mouseHeld());
}

TEST(SdlInput, AWheelStepIsAPinchOfTwoFingersOverTwoFrames) {
  // Both fingers move by kPinchStep for each wheel step, in opposite directions: 2 steps widen the
  // gap by 2 × 2 = 4 of them, and -1 narrows it by 2.
  const struct {
    int steps;
    float spreadChange;  // of the distance between the fingers, pixels
  } cases[] = {{2, 4 * sdl::PointerFeed::kPinchStep}, {-1, -2 * sdl::PointerFeed::kPinchStep}};
  for (const auto& c : cases) {
    Offscreen o;
    const Input& in = o.engine().input();
    // The middle of the surface leaves room for a finger on either side.
    mouseMotion({100, 100});
    wheel(c.steps);
    // The pinch runs over fixed frames: the fingers land in this one, move in the second, are
    // Ended in the third and gone in the fourth.
    o.step();
    ASSERT_EQ(in.touchCount(), 2);
    const float before = (in.touch(0).position - in.touch(1).position).magnitude();
    EXPECT_FALSE(in.mouseHeld()) << "a pinch holds nothing";
    o.step();
    ASSERT_EQ(in.touchCount(), 2);
    const float now = (in.touch(0).position - in.touch(1).position).magnitude();
    EXPECT_NEAR(now - before, c.spreadChange, 0.5f);
    // Position minus delta is where each finger stood a frame ago, so the gap rebuilt from the
    // deltas must equal the one measured then.
    const float previous =
        ((in.touch(0).position - in.touch(0).deltaPosition) - (in.touch(1).position - in.touch(1).deltaPosition))
            .magnitude();
    EXPECT_NEAR(previous, before, 0.5f) << "the movement is reported as this frame's delta";
    o.step();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    o.step();
    EXPECT_EQ(in.touchCount(), 0);
  }
}

}  // namespace
}  // namespace tess
