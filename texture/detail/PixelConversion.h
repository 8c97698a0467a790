#pragma once

// Byte ↔ float conversions of pixels, shared by the image operations.

#include "core/BitCast.h"
#include "core/Rgba.h"
#include "platform/TextureImage.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess::detail {

// Four float lanes, one per channel. The lanes carry exactly the float arithmetic that the scalar Rgba
// operators do (no reassociation, no fused operations), so a pixel computed here is bit for bit the one
// the platform's float path gives.
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

constexpr float kByteToFloat = 1.0f / 255.0f;  // the platform's byte / 255 read

#if defined(__SSE2__)
// Byte ↔ float conversions through the vector unit; the same values the scalar reads and stores give.
inline F4 load(Rgba8 p) {
  const auto u = std::bit_cast<std::uint32_t>(p);
  const __m128i zero = _mm_setzero_si128();
  __m128i v = _mm_cvtsi32_si128(static_cast<int>(u));
  v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero);
  return std::bit_cast<F4>(_mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(kByteToFloat)));
}

// The platform's float → byte store: clamp to 0..1, scale, round half up by truncation. (Channels here
// are never not-a-number, for which min/max and the platform's comparisons would differ.)
inline Rgba8 store(F4 c) {
  __m128 v = _mm_max_ps(_mm_min_ps(std::bit_cast<__m128>(c), _mm_set1_ps(1.0f)), _mm_setzero_ps());
  v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  __m128i q = _mm_cvttps_epi32(v);
  q = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
  return std::bit_cast<Rgba8>(_mm_cvtsi128_si32(q));
}
#else
inline F4 load(Rgba8 p) {
  const F4 v = {static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b), static_cast<float>(p.a)};
  return v * kByteToFloat;
}

inline Rgba8 store(F4 c) {
  const F4 zero = {0, 0, 0, 0};
  const F4 one = {1, 1, 1, 1};
  const I4 below = c < zero;
  const I4 above = c > one;
  I4 bits = bitCast<I4>(c) & ~below;
  bits = (bits & ~above) | (bitCast<I4>(one) & above);
  const F4 clamped = bitCast<F4>(bits);
  const I4 q = __builtin_convertvector(clamped * 255.0f + 0.5f, I4);
  return {static_cast<unsigned char>(q[0]), static_cast<unsigned char>(q[1]), static_cast<unsigned char>(q[2]),
          static_cast<unsigned char>(q[3])};
}
#endif

// The platform's byte store, with a channel that is not a number (from not-a-number arguments) stored as
// 0 rather than converted, which has no defined result.
inline std::uint8_t storeByte(float c) { return c == c ? TextureImage::toByte(c) : 0; }
inline Rgba8 storePixel(Rgba c) { return {storeByte(c.r), storeByte(c.g), storeByte(c.b), storeByte(c.a)}; }

inline std::size_t area(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }

}  // namespace tess::detail
