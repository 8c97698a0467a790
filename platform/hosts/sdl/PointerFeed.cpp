/*
 * Events between frames only edit a list of fingers and a few pending values; buildFrame turns
 * these into one InputState and then ages the list. Each finger is found by its kind together with
 * a key, so keys of different kinds never clash. Mouse buttons and the wheel add, steer and lift
 * such fingers too, which takes them through the same phases. Call buildFrame once per frame,
 * after that frame's events, because each call moves the phases and the pinch on by one step.
 */
#include "platform/hosts/sdl/PointerFeed.h"

#include <algorithm>
#include <cmath>

namespace tess::sdl {

namespace {
constexpr std::int64_t kMouseKey = 0;
constexpr std::int64_t kTwistKey = 0;
constexpr std::int64_t kPinchLeft = 0;
constexpr std::int64_t kPinchRight = 1;
}  // namespace

// Lifted fingers don't match, so a new press with the same key starts a new finger while the old
// one still waits to be reported Ended. The pointer is valid only until the next add, which may
// move the vector's storage.
PointerFeed::Finger* PointerFeed::find(Kind kind, std::int64_t key) {
  for (auto& f : fingers_)
    if (f.kind == kind && f.key == key && !f.ended && !f.liftPending) return &f;
  return nullptr;
}

// Ended fingers count as used until buildFrame removes them, so an id is not reused before its
// Ended is reported. With ids 0 and 2 in the list, the result is 1.
int PointerFeed::freeId() const {
  for (int id = 0;; ++id) {
    const bool used = std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
    if (!used) return id;
  }
}

void PointerFeed::add(Kind kind, std::int64_t key, int id, Vec2 position) {
  if (static_cast<int>(fingers_.size()) >= InputState::kMaxTouches) return;  // more fingers than the game reads
  Finger f;
  f.kind = kind;
  f.key = key;
  f.id = id;
  f.position = position;
  f.previous = position;
  fingers_.push_back(f);
}

// A finger not reported yet must first be seen as Began, so its end is put off by one frame;
// ending it at once would lose the press.
void PointerFeed::lift(Finger& f) {
  if (f.began)
    f.liftPending = true;
  else
    f.ended = true;
}

void PointerFeed::fingerDown(std::int64_t key, Vec2 position) {
  if (Finger* f = find(Kind::Device, key)) {
    f->position = position;
    return;
  }
  add(Kind::Device, key, freeId(), position);
}

void PointerFeed::fingerMove(std::int64_t key, Vec2 position) {
  if (Finger* f = find(Kind::Device, key)) f->position = position;
}

void PointerFeed::fingerUp(std::int64_t key) {
  if (Finger* f = find(Kind::Device, key)) lift(*f);
}

void PointerFeed::scriptDown(int id, Vec2 position) {
  if (Finger* f = find(Kind::Script, id)) {
    f->position = position;
    return;
  }
  add(Kind::Script, id, id, position);
}

void PointerFeed::scriptMove(int id, Vec2 position) {
  if (Finger* f = find(Kind::Script, id)) f->position = position;
}

void PointerFeed::scriptUp(int id) {
  if (Finger* f = find(Kind::Script, id)) lift(*f);
}

void PointerFeed::mouseMove(Vec2 position) {
  mouse_ = position;
  if (twist_) {
    steerTwist();
    return;
  }
  if (Finger* f = find(Kind::Mouse, kMouseKey)) f->position = position;
}

void PointerFeed::leftButton(bool down) {
  if (down == leftHeld_) return;
  leftHeld_ = down;
  if (down) {
    if (!find(Kind::Mouse, kMouseKey)) add(Kind::Mouse, kMouseKey, freeId(), mouse_);
    return;
  }
  // A twist in progress keeps the pinned finger until the right button lets go.
  if (twist_) {
    // With the left button gone, the right button's release becomes the one that lifts the finger.
    twistOwnsMouseFinger_ = true;
    return;
  }
  if (Finger* f = find(Kind::Mouse, kMouseKey)) lift(*f);
}

void PointerFeed::rightButton(bool down) {
  if (down == twist_) return;
  if (down) {
    Finger* pinned = find(Kind::Mouse, kMouseKey);
    twistOwnsMouseFinger_ = pinned == nullptr;
    if (!pinned) {
      add(Kind::Mouse, kMouseKey, freeId(), mouse_);
      pinned = find(Kind::Mouse, kMouseKey);
      if (!pinned) return;
    }
    twist_ = true;
    // The pivot is copied before the next add, which may leave pinned dangling.
    twistPivot_ = pinned->position;
    twistHasReference_ = false;
    add(Kind::Twist, kTwistKey, freeId(), twistPivot_ + Vec2{kTwistRadius, 0});
    return;
  }
  twist_ = false;
  if (Finger* t = find(Kind::Twist, kTwistKey)) lift(*t);
  if (Finger* m = find(Kind::Mouse, kMouseKey)) {
    if (twistOwnsMouseFinger_ && !leftHeld_)
      lift(*m);
    else
      m->position = mouse_;  // the left button still holds: the finger follows the mouse again
  }
}

void PointerFeed::steerTwist() {
  Finger* t = find(Kind::Twist, kTwistKey);
  if (!t) return;
  const Vec2 v = mouse_ - twistPivot_;
  if (v.magnitude() < kTwistDeadZone) return;
  const float direction = std::atan2(v.y, v.x);
  if (!twistHasReference_) {
    twistHasReference_ = true;
    twistReference_ = direction;
  }
  // Only the change since steering began counts, so the first turn is 0 and the finger doesn't
  // jump. From a reference of 0.5 radians, a direction of 0.8 gives a turn of 0.3 and puts the
  // finger about (143, 44) from the pivot.
  const float turn = direction - twistReference_;
  t->position = twistPivot_ + Vec2{std::cos(turn), std::sin(turn)} * kTwistRadius;
}

void PointerFeed::wheel(float steps) { wheelPending_ += steps; }

// Runs one stage per frame: the fingers land in the first, move in the second and lift in the
// third. The fourth only returns to Idle, so the next pinch starts in the fifth at the earliest.
void PointerFeed::advancePinch() {
  switch (pinchStage_) {
    case PinchStage::Idle:
      // A pinch needs both hands of the mouse free: no button held, no finger of its own pinned.
      if (wheelPending_ != 0 && !leftHeld_ && !twist_ && !find(Kind::Mouse, kMouseKey)) {
        pinchAmount_ = wheelPending_;
        wheelPending_ = 0;
        add(Kind::Pinch, kPinchLeft, freeId(), mouse_ - Vec2{kPinchHalfSpan, 0});
        add(Kind::Pinch, kPinchRight, freeId(), mouse_ + Vec2{kPinchHalfSpan, 0});
        pinchStage_ = PinchStage::Placed;
      } else if (leftHeld_ || twist_) {
        wheelPending_ = 0;  // steps taken while dragging are dropped, not saved for later
      }
      break;
    case PinchStage::Placed: {
      // Two steps up give 150 + 30 = 180, so each finger moves 30 pixels outwards. Ten steps down
      // give 0, raised to 10, so the fingers stop 20 pixels apart instead of meeting or crossing.
      const float half = std::max(10.0f, kPinchHalfSpan + kPinchStep * pinchAmount_);
      if (Finger* l = find(Kind::Pinch, kPinchLeft)) l->position = l->position + Vec2{kPinchHalfSpan - half, 0};
      if (Finger* r = find(Kind::Pinch, kPinchRight)) r->position = r->position + Vec2{half - kPinchHalfSpan, 0};
      pinchStage_ = PinchStage::Spread;
      break;
    }
    case PinchStage::Spread:
      if (Finger* l = find(Kind::Pinch, kPinchLeft)) lift(*l);
      if (Finger* r = find(Kind::Pinch, kPinchRight)) lift(*r);
      pinchStage_ = PinchStage::Lifted;
      break;
    case PinchStage::Lifted:
      pinchStage_ = PinchStage::Idle;
      break;
  }
}

void PointerFeed::releaseKey(Key key) { keys_[static_cast<std::size_t>(key)] = true; }

void PointerFeed::type(const char* text) {
  if (text) typed_ += text;
}

void PointerFeed::buildFrame(InputState& out) {
  advancePinch();

  out.touchCount = 0;
  const Finger* driver = nullptr;
  for (const Finger& f : fingers_) {
    if (out.touchCount >= InputState::kMaxTouches) break;
    Touch& t = out.touches[static_cast<std::size_t>(out.touchCount++)];
    t.id = f.id;
    t.position = f.position;
    t.deltaPosition = f.began ? Vec2{} : f.position - f.previous;
    if (f.ended)
      t.phase = TouchPhase::Ended;
    else if (f.began)
      t.phase = TouchPhase::Began;
    else
      t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
    // The first finger still down drives the mouse, so that lifting the first of two fingers hands the
    // pointer to the other without a release and a new press (which would read as a second tap).
    if (f.kind != Kind::Twist && f.kind != Kind::Pinch && (!driver || (driver->ended && !f.ended))) driver = &f;
  }

  out.pointerIsMouse = !fingers_.empty() && fingers_.front().kind == Kind::Mouse;
  const bool held = driver && !driver->ended;
  // A driver that has just ended still gives its position, so the release is reported where the
  // finger lifted.
  out.mousePosition = driver ? driver->position : mouse_;
  out.mouseHeld = held;
  out.mousePressed = held && !mouseWasHeld_;
  out.mouseReleased = !held && mouseWasHeld_;
  mouseWasHeld_ = held;
  out.keysReleased = keys_;
  keys_.fill(false);
  out.typed = std::move(typed_);
  typed_.clear();
  // The stage is Placed here only in the frame where the pinch fingers land, so each pinch reports
  // its wheel amount once.
  out.wheel = pinchStage_ == PinchStage::Placed ? pinchAmount_ : 0;

  // Advance the phases for the next frame.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.ended; }),
                 fingers_.end());
  for (Finger& f : fingers_) {
    f.previous = f.position;
    if (f.began) {
      f.began = false;
      if (f.liftPending) {
        f.liftPending = false;
        // Set only after the removal above, so the finger lives through one more frame and is
        // reported Ended there.
        f.ended = true;
      }
    }
  }
}

}  // namespace tess::sdl
