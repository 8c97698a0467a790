#pragma once

namespace tess::detail {

/// Whether the image operations may use the wider vector kernels that the processor offers (on by
/// default). Both kernels give identical pixels; tests switch this off to check the baseline ones.
inline bool& wideVectorKernels() {
  static bool on = true;
  return on;
}

/// Whether halving a picture's sides may take its own kernel (on by default; identical pixels). Tests
/// switch it off to compare with the general one.
inline bool& halvingKernels() {
  static bool on = true;
  return on;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Kernels in 256-bit registers are compiled in; whether this processor runs them is asked once.
#define TESS_WIDE_KERNELS 1

inline bool processorHasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace tess::detail
