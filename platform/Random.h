#pragma once

#include "core/Quat.h"

#include <cstdint>

namespace tess {

/// The global seedable generator: the same seed gives the same sequence on every platform
/// (integer arithmetic only; floats are made from 24-bit integers).
class Random {
 public:
  Random() { seed(0); }
  void seed(std::int32_t seed);

  /// min ≤ r < max; min when max ≤ min.
  std::int32_t range(std::int32_t min, std::int32_t maxExclusive);
  /// A float between a and b, both ends included; either may be the larger.
  float range(float a, float b);
  /// 0..1, both ends included.
  float value();
  /// A rotation drawn uniformly from all rotations.
  Quat rotationUniform();

 private:
  std::uint32_t next();
  std::uint32_t s_[4] = {};
};

}  // namespace tess
