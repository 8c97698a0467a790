#pragma once

#include "core/Vec2.h"
#include "core/Vec3.h"

#include <algorithm>
#include <cmath>

namespace tess {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 57.29578f;

constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

/// a + (b − a) · t with t clamped to 0..1.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

/// Difference b − a of two angles in degrees, wrapped into −180..180.
inline float deltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

/// Unsigned angle in degrees between two vectors (0..180); 0 when either has zero length.
inline float angle(Vec2 a, Vec2 b) {
  const float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (denom < 1e-15f) return 0;
  return std::acos(clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

/// Signed angle in degrees from a to b: negative when a.x·b.y − a.y·b.x is below 0.
inline float signedAngle(Vec2 a, Vec2 b) {
  const float u = angle(a, b);
  return cross(a, b) < 0 ? -u : u;
}

/// Critically damped spring towards `target`; `velocity` carries the state between calls.
/// A zero `deltaTime` leaves both the position and the velocity as they are.
inline Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime) {
  const float t = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / t;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vec3 change = current - target;
  const Vec3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * k;
  Vec3 next = target + (change + temp) * k;
  if (dot(target - current, next - target) > 0) {
    next = target;
    velocity = {};
  }
  return next;
}

/// Rounds to the nearest integer, halves to the even neighbour.
inline int roundToEven(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace tess
