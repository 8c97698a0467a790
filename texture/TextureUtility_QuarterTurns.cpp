#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/detail/PixelConversion.h"
#include "texture/detail/ResultWriting.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess {

using namespace detail;

namespace {

// Quarter turn of a W × H picture, appended to `out` row by row of the result (H wide, W tall).
// Counter-clockwise: result (H − 1 − i) + c·H = source i·W + c; clockwise: result i + c·H = source
// i·W + (W − 1 − c), which is the source read backwards. The result's rows are the source's columns: a
// strip of kStrip of them is gathered in one sweep down the source (each source row gives a run of adjacent
// pixels, so every cache line read is used whole) into a buffer small enough to stay in cache, then appended.
constexpr int kStrip = 16;

// Source rows [i0, i1) of the strip whose first result row is c0, one pixel at a time.
template <class T>
void gatherStrip(const T* src, int W, int H, bool clockwise, int c0, int rows, int i0, int i1, T* strip) {
  const std::size_t height = static_cast<std::size_t>(H);
  for (int i = i0; i < i1; ++i) {
    const T* s = src + static_cast<std::size_t>(i) * W;
    if (clockwise) {
      const T* from = s + (W - 1 - c0);
      T* to = strip + i;
      for (int r = 0; r < rows; ++r) to[r * height] = from[-r];
    } else {
      const T* from = s + c0;
      T* to = strip + (H - 1 - i);
      for (int r = 0; r < rows; ++r) to[r * height] = from[r];
    }
  }
}

#if defined(__SSE2__)
// Four source rows of a full 8-bit strip at a time, as 4 × 4 blocks turned in registers: each block's
// rows are four adjacent pixels of a source row, its columns four adjacent pixels of a result row.
// Returns the first source row it has not done.
int gatherStripBlocks(const Rgba8* src, int W, int H, bool clockwise, int c0, Rgba8* strip) {
  const std::size_t height = static_cast<std::size_t>(H);
  int i = 0;
  for (; i + 4 <= H; i += 4) {
    const Rgba8* row = src + static_cast<std::size_t>(i) * W;
    for (int g = 0; g < kStrip; g += 4) {
      // The block's leftmost source column, and its rows in the order the result reads them.
      const int col = clockwise ? W - 4 - (c0 + g) : c0 + g;
      const std::size_t w = static_cast<std::size_t>(W);
      const Rgba8* p = row + col;
      __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + w));
      __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * w));
      __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * w));
      if (!clockwise) {  // result positions run down the source: the last row first
        std::swap(r0, r3);
        std::swap(r1, r2);
      }
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
      const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
      const __m128i column[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                 _mm_unpackhi_epi64(t2, t3)};
      for (int j = 0; j < 4; ++j) {
        // Source column col + j is result row c0 + g + j (counter-clockwise) or c0 + g + 3 − j (clockwise).
        Rgba8* to = clockwise ? strip + static_cast<std::size_t>(g + 3 - j) * height + i
                              : strip + static_cast<std::size_t>(g + j) * height + (H - 4 - i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), column[j]);
      }
    }
  }
  return i;
}
#endif

template <class T>
void appendQuarterTurn(const T* src, int W, int H, bool clockwise, std::vector<T>& out) {
  const std::size_t height = static_cast<std::size_t>(H);
  std::vector<T> strip(static_cast<std::size_t>(std::min(kStrip, W)) * height);
  for (int c0 = 0; c0 < W; c0 += kStrip) {
    const int rows = std::min(kStrip, W - c0);
    int done = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, Rgba8>)
      if (rows == kStrip) done = gatherStripBlocks(src, W, H, clockwise, c0, strip.data());
#endif
    gatherStrip(src, W, H, clockwise, c0, rows, done, H, strip.data());
    appendRange(out, strip.data(), static_cast<std::size_t>(rows) * height);
  }
}

}  // namespace

PixelArray TextureUtility::Rotate90(const PixelArray& _source, std::int32_t _width, std::int32_t _height,
                                    bool _clockwise) {
  if (_width < 0 || _height < 0 || _source.size() != area(_width, _height)) {
    Log::current().warning("Rotate90 is impossible! The array should hold _width x _height pixels");
    return {};
  }
  PixelArray result;
  result.reserve(_source.size());
  appendQuarterTurn(_source.data(), _width, _height, _clockwise, result);
  return result;
}

TexturePtr TextureUtility::Rotate90(const TextureImage& _source, bool _clockwise) {
  const int w = _source.width(), h = _source.height();
  return buildTexture(h, w, [&](std::vector<Rgba8>& out) { appendQuarterTurn(_source.data(), w, h, _clockwise, out); });
}

}  // namespace tess
