/*
 * Turns a 32-bit seed into four state words and steps them to make repeatable integers, floats and
 * rotations. The draws share that state, so adding or reordering calls changes later results.
 */
#include "platform/Random.h"

#include <cmath>

namespace tess {

namespace {
std::uint32_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}
}  // namespace

void Random::seed(std::int32_t seed) {
  std::uint64_t x = static_cast<std::uint32_t>(seed);
  for (auto& s : s_) s = splitmix(x);
  // An all-zero state would step to itself forever, since xor, shift and rotate of zeros give
  // zeros.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

std::uint32_t Random::next() {
  // xoshiro128**
  const std::uint32_t result = ((s_[1] * 5) << 7 | (s_[1] * 5) >> 25) * 9;
  const std::uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = (s_[3] << 11) | (s_[3] >> 21);
  return result;
}

std::int32_t Random::range(std::int32_t min, std::int32_t maxExclusive) {
  if (maxExclusive <= min) return min;
  // Subtracting in 64 bits avoids overflow: -2147483648 to 2147483647 gives a span of 4294967295,
  // which still fits 32 unsigned bits.
  const std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(min) + next() % span);
}

// Dropping 8 bits leaves 0 to 16777215, which floats hold exactly, so the top draw gives exactly
// 1.
float Random::value() { return static_cast<float>(next() >> 8) / 16777215.0f; }

float Random::range(float a, float b) { return a + (b - a) * value(); }

Quat Random::rotationUniform() {
  // Shoemake's method from three uniform draws.
  const float u1 = value(), u2 = value() * 6.2831853f, u3 = value() * 6.2831853f;
  const float s1 = std::sqrt(1 - u1), s2 = std::sqrt(u1);
  return Quat{s1 * std::sin(u2), s1 * std::cos(u2), s2 * std::sin(u3), s2 * std::cos(u3)}.normalized();
}

}  // namespace tess
