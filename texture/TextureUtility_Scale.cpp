#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/detail/Dispatch.h"
#include "texture/detail/PixelConversion.h"
#include "texture/detail/ResultWriting.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess {

using namespace detail;

namespace {

// Texel index along one axis as the texture's wrap mode resolves it.
inline int wrapIndex(int i, int size, WrapMode mode) {
  if (mode == WrapMode::Repeat) {
    const int r = i % size;
    return r < 0 ? r + size : r;
  }
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// The two texels and the blend weight that the bilinear lookup uses at normalised coordinate `t` along
// an axis of `size` texels (texel centres at (i + 0.5) / size).
struct Tap {
  int i0, i1;
  float w;
};

inline Tap bilinearTap(float t, int size, WrapMode mode) {
  const float f = t * static_cast<float>(size) - 0.5f;
  const float f0 = std::floor(f);
  const int i = static_cast<int>(f0);
  return {wrapIndex(i, size, mode), wrapIndex(i + 1, size, mode), f - f0};
}

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The lookup's taps of every target column, and of target row i: they depend on the column alone and on
// the row alone.
std::vector<Tap> columnTaps(const TextureImage& source, int tw) {
  std::vector<Tap> columns(static_cast<std::size_t>(tw));
  for (int j = 0; j < tw; ++j) {
    const float u = clamp01(static_cast<float>(j) / static_cast<float>(tw));
    columns[j] = bilinearTap(u, source.width(), source.wrapMode);
  }
  return columns;
}

inline Tap rowTap(const TextureImage& source, int i, int th) {
  return bilinearTap(clamp01(static_cast<float>(i) / static_cast<float>(th)), source.height(), source.wrapMode);
}

// --- Scale's two passes, as kernels over a row ---

// Bottom or top blend of the bilinear lookup for one source row at every target column.
void blendRowBaseline(const Rgba8* line, const Tap* columns, int n, F4* out) {
  for (int j = 0; j < n; ++j) {
    const Tap& col = columns[j];
    const F4 c0 = load(line[col.i0]), c1 = load(line[col.i1]);
    out[j] = c0 + (c1 - c0) * col.w;
  }
}

// bottom + (top − bottom) · ty, stored.
void blendColumnsBaseline(const F4* bottom, const F4* top, float ty, int n, Rgba8* out) {
  for (int j = 0; j < n; ++j) out[j] = store(bottom[j] + (top[j] - bottom[j]) * ty);
}

#ifdef TESS_WIDE_KERNELS

// One target pixel of the lookup from its two source rows.
inline Rgba8 samplePixel(const Rgba8* lower, const Rgba8* upper, const Tap& col, float ty) {
  const F4 c00 = load(lower[col.i0]), c10 = load(lower[col.i1]);
  const F4 c01 = load(upper[col.i0]), c11 = load(upper[col.i1]);
  const F4 bottom = c00 + (c10 - c00) * col.w;
  const F4 top = c01 + (c11 - c01) * col.w;
  return store(bottom + (top - bottom) * ty);
}

// The same kernels two pixels at a time in 256-bit registers; the same float operations in the same
// order (no fused multiply-add), so the same pixels.
__attribute__((target("avx2"))) void blendRowWide(const Rgba8* line, const Tap* columns, int n, F4* out) {
  const __m256 k = _mm256_set1_ps(kByteToFloat);
  int j = 0;
  for (; j + 2 <= n; j += 2) {
    const Tap& a = columns[j];
    const Tap& b = columns[j + 1];
    const __m128i first = _mm_unpacklo_epi32(_mm_cvtsi32_si128(std::bit_cast<int>(line[a.i0])),
                                             _mm_cvtsi32_si128(std::bit_cast<int>(line[b.i0])));
    const __m128i second = _mm_unpacklo_epi32(_mm_cvtsi32_si128(std::bit_cast<int>(line[a.i1])),
                                              _mm_cvtsi32_si128(std::bit_cast<int>(line[b.i1])));
    const __m256 c0 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(first)), k);
    const __m256 c1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(second)), k);
    const __m256 w = _mm256_set_m128(_mm_set1_ps(b.w), _mm_set1_ps(a.w));
    const __m256 r = _mm256_add_ps(c0, _mm256_mul_ps(_mm256_sub_ps(c1, c0), w));
    _mm256_storeu_ps(reinterpret_cast<float*>(out + j), r);
  }
  if (j < n) blendRowBaseline(line, columns + j, n - j, out + j);
}

__attribute__((target("avx2"))) void blendColumnsWide(const F4* bottom, const F4* top, float ty, int n, Rgba8* out) {
  const __m256 t = _mm256_set1_ps(ty), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  const __m256 scale = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  int j = 0;
  for (; j + 2 <= n; j += 2) {
    const __m256 b = _mm256_loadu_ps(reinterpret_cast<const float*>(bottom + j));
    const __m256 u = _mm256_loadu_ps(reinterpret_cast<const float*>(top + j));
    __m256 c = _mm256_add_ps(b, _mm256_mul_ps(_mm256_sub_ps(u, b), t));
    c = _mm256_max_ps(_mm256_min_ps(c, one), zero);  // channels here are never not-a-number
    const __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, scale), half));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(words, words));
  }
  if (j < n) blendColumnsBaseline(bottom + j, top + j, ty, n - j, out + j);
}

// Both rows' blends and the blend between them in registers, for rows that no other target row uses
// (shrinking): the same operations as the two passes, without the round trip through the row buffers.
// Two texels of a row, at x and at y, as [x's channels | y's channels].
__attribute__((target("avx2"))) inline __m256 texelPair(const Rgba8* line, int x, int y) {
  const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(std::bit_cast<int>(line[x])),
                                           _mm_cvtsi32_si128(std::bit_cast<int>(line[y])));
  return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), _mm256_set1_ps(kByteToFloat));
}

// For columns whose two texels sit side by side (all but the clamped or wrapped edges): texels x, x + 1,
// y, y + 1 of a row as [x | y] and [x + 1 | y + 1], from two 8-byte loads.
__attribute__((target("avx2"))) inline void adjacentPairs(const Rgba8* line, int x, int y, __m256& first,
                                                          __m256& second) {
  const __m128i both = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + x)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + y)));
  const __m256 k = _mm256_set1_ps(kByteToFloat);
  first = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(both)), k);
  second = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(both, 8))), k);
}

__attribute__((target("avx2"))) void blendRowsWide(const Rgba8* lower, const Rgba8* upper, const Tap* columns, float ty,
                                                   int n, Rgba8* out) {
  const __m256 t = _mm256_set1_ps(ty);
  const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  const __m256 scale = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  int j = 0;
  for (; j + 2 <= n; j += 2) {
    const Tap& a = columns[j];
    const Tap& b = columns[j + 1];
    const __m256 w = _mm256_set_m128(_mm_set1_ps(b.w), _mm_set1_ps(a.w));
    __m256 c00, c10, c01, c11;
    if (a.i1 == a.i0 + 1 && b.i1 == b.i0 + 1) {
      adjacentPairs(lower, a.i0, b.i0, c00, c10);
      adjacentPairs(upper, a.i0, b.i0, c01, c11);
    } else {
      c00 = texelPair(lower, a.i0, b.i0), c10 = texelPair(lower, a.i1, b.i1);
      c01 = texelPair(upper, a.i0, b.i0), c11 = texelPair(upper, a.i1, b.i1);
    }
    const __m256 bottom = _mm256_add_ps(c00, _mm256_mul_ps(_mm256_sub_ps(c10, c00), w));
    const __m256 top = _mm256_add_ps(c01, _mm256_mul_ps(_mm256_sub_ps(c11, c01), w));
    __m256 c = _mm256_add_ps(bottom, _mm256_mul_ps(_mm256_sub_ps(top, bottom), t));
    c = _mm256_max_ps(_mm256_min_ps(c, one), zero);
    const __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, scale), half));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(words, words));
  }
  for (; j < n; ++j) out[j] = samplePixel(lower, upper, columns[j], ty);
}

// --- Exact halving ---
//
// When a side is halved (the source side twice the target side), target column j's taps are texels
// 2j − 1 and 2j with weight one half: for every column but the first (whose left tap is clamped or
// wrapped) and the few whose weight the float division rounds off a half. Those taps are plain strides,
// so this kernel reads the texels straight from the rows instead of through the tap table. With both
// weights one half the blend of bytes never leaves 0..1 (the tests go through every pair of row blends),
// so the clamp before the store has nothing to do.
//
// The kernel uses fused multiply-adds, each where it rounds exactly as the lookup does: a blend
// a + (b − a) · ½ has an exact product, so fusing it leaves the one rounding of the add; and for every
// pair of row blends a halving can make, c · 255 + 0.5 fused truncates to the byte that the lookup's
// separately rounded multiply and add give (the tests go through all of those pairs). Every other
// product is kept apart from the next add.
inline bool isHalvingTap(const Tap& t, int k) { return t.i0 == 2 * k - 1 && t.i1 == 2 * k && t.w == 0.5f; }

// samplePixel for the halving kernel: out of line and compiled without fused multiply-adds, which the
// compiler could otherwise put in place of its separately rounded multiplies and adds.
__attribute__((noinline)) Rgba8 sampleHalvingPixel(const Rgba8* lower, const Rgba8* upper, const Tap& col) {
  return samplePixel(lower, upper, col, 0.5f);
}

inline bool processorHasFusedMultiplyAdd() {
  static const bool has = __builtin_cpu_supports("fma");
  return has;
}

// A product rounded on its own: the compiler is free to fuse a multiply with the add after it, which would
// round once where the lookup rounds twice.
__attribute__((target("avx2,fma"))) inline __m256 rounded(__m256 v) {
  asm("" : "+x"(v));
  return v;
}

// The four pairs of taps of target pixels x … x + 3 in a row (texels 2x − 1 … 2x + 6, loaded at once),
// spread into channel lanes: left and right taps of pixels x and x + 2, then of x + 1 and x + 3.
__attribute__((target("avx2,fma"))) inline void halvingTaps(const Rgba8* line, int x, __m256 taps[4]) {
  const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + 2 * x - 1));
  const __m256 k = _mm256_set1_ps(kByteToFloat);
  constexpr char z = -128;  // a zero byte
  // Per 128-bit lane, texel t's four bytes to four channel words.
  const __m256i spread[4] = {
      _mm256_setr_epi8(0, z, z, z, 1, z, z, z, 2, z, z, z, 3, z, z, z, 0, z, z, z, 1, z, z, z, 2, z, z, z, 3, z, z, z),
      _mm256_setr_epi8(4, z, z, z, 5, z, z, z, 6, z, z, z, 7, z, z, z, 4, z, z, z, 5, z, z, z, 6, z, z, z, 7, z, z, z),
      _mm256_setr_epi8(8, z, z, z, 9, z, z, z, 10, z, z, z, 11, z, z, z, 8, z, z, z, 9, z, z, z, 10, z, z, z, 11, z, z,
                       z),
      _mm256_setr_epi8(12, z, z, z, 13, z, z, z, 14, z, z, z, 15, z, z, z, 12, z, z, z, 13, z, z, z, 14, z, z, z, 15, z,
                       z, z),
  };
  for (int t = 0; t < 4; ++t)
    taps[t] = rounded(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_shuffle_epi8(texels, spread[t])), k));
}

// a + (b − a) · ½, rounded as the lookup rounds it.
__attribute__((target("avx2,fma"))) inline __m256 halfway(__m256 a, __m256 b) {
  return _mm256_fmadd_ps(_mm256_sub_ps(b, a), _mm256_set1_ps(0.5f), a);
}

// The bottom and top blends of target pixels x … x + 3, each as [x | x + 2] and [x + 1 | x + 3].
struct HalvedBlends {
  __m256 bottom[2], top[2];
};

__attribute__((target("avx2,fma"))) inline HalvedBlends halvedBlends(const Rgba8* lower, const Rgba8* upper, int x) {
  __m256 l[4], u[4];
  halvingTaps(lower, x, l);
  halvingTaps(upper, x, u);
  return {{halfway(l[0], l[1]), halfway(l[2], l[3])}, {halfway(u[0], u[1]), halfway(u[2], u[3])}};
}

// Target pixels x … x + 3 as channel words: x, x + 1 in the low 128-bit lane, x + 2, x + 3 in the high one.
__attribute__((target("avx2,fma"))) inline __m256i halvedWords(const HalvedBlends& b) {
  const __m256 scale = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  const __m256i even = _mm256_cvttps_epi32(_mm256_fmadd_ps(halfway(b.bottom[0], b.top[0]), scale, half));
  const __m256i odd = _mm256_cvttps_epi32(_mm256_fmadd_ps(halfway(b.bottom[1], b.top[1]), scale, half));
  return _mm256_packs_epi32(even, odd);
}

// Target row `out` (n pixels) of a halving from its two source rows, written straight to memory past the
// caches: the result is far larger than they are and is not read back here, so bringing its lines in
// before overwriting them all would only cost memory traffic. Columns listed in `other` (sorted, column 0
// among them) have taps of their own and go through the lookup's general form, as do the pixels before
// the first whole 32-byte block and after the last. The blends of the next eight pixels are made while
// the current eight are finished, so that the processor always has work that does not wait.
__attribute__((target("avx2,fma"))) void halveRowStreamed(const Rgba8* lower, const Rgba8* upper, const Tap* columns,
                                                          int n, const int* other, const int* otherEnd, Rgba8* out) {
  auto single = [&](int j) {
    _mm_stream_si32(reinterpret_cast<int*>(out + j), std::bit_cast<int>(sampleHalvingPixel(lower, upper, columns[j])));
  };
  int j = 0;
  do single(j++);  // column 0 always, so that the blocks below never reach left of the row
  while (j < n && reinterpret_cast<std::uintptr_t>(out + j) % 32 != 0);
  while (other != otherEnd && *other < j) ++other;
  if (j + 8 <= n) {
    HalvedBlends first = halvedBlends(lower, upper, j), second = halvedBlends(lower, upper, j + 4);
    for (;;) {
      const __m256i words0 = halvedWords(first), words1 = halvedWords(second);
      const bool more = j + 16 <= n;
      if (more) {
        first = halvedBlends(lower, upper, j + 8);
        second = halvedBlends(lower, upper, j + 12);
      }
      // Pixel pairs (j, j + 1), (j + 4, j + 5) | (j + 2, j + 3), (j + 6, j + 7) put in order.
      __m256i block = _mm256_permute4x64_epi64(_mm256_packus_epi16(words0, words1), 0xD8);
      if (other != otherEnd && *other < j + 8) {
        alignas(32) Rgba8 patched[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(patched), block);
        for (; other != otherEnd && *other < j + 8; ++other)
          patched[*other - j] = sampleHalvingPixel(lower, upper, columns[*other]);
        block = _mm256_load_si256(reinterpret_cast<const __m256i*>(patched));
      }
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + j), block);
      j += 8;
      if (!more) break;
    }
  }
  for (; j < n; ++j) single(j);
}

// The rows of a target whose both sides are halved (the source's sides twice the target's), written into
// `first` on a processor with the wide kernels and fused multiply-adds.
__attribute__((target("avx2"))) void halveRows(const TextureImage& source, int tw, int th, Rgba8* first) {
  const int sw = source.width();
  const std::vector<Tap> columns = columnTaps(source, tw);
  std::vector<int> other;
  for (int j = 0; j < tw; ++j)
    if (!isHalvingTap(columns[j], j)) other.push_back(j);
  const Rgba8* src = source.data();
  for (int i = 0; i < th; ++i) {
    const Tap row = rowTap(source, i, th);
    const Rgba8* lower = src + static_cast<std::size_t>(row.i0) * sw;
    const Rgba8* upper = src + static_cast<std::size_t>(row.i1) * sw;
    Rgba8* out = first + static_cast<std::size_t>(i) * tw;
    if (isHalvingTap(row, i))
      halveRowStreamed(lower, upper, columns.data(), tw, other.data(), other.data() + other.size(), out);
    else
      blendRowsWide(lower, upper, columns.data(), row.w, tw, out);
  }
  _mm_sfence();  // the streamed stores are seen before the texture is handed on
}
#endif

void blendRow(const Rgba8* line, const Tap* columns, int n, F4* out) {
#ifdef TESS_WIDE_KERNELS
  if (detail::wideVectorKernels() && processorHasWideVectors()) return blendRowWide(line, columns, n, out);
#endif
  blendRowBaseline(line, columns, n, out);
}

void blendColumns(const F4* bottom, const F4* top, float ty, int n, Rgba8* out) {
#ifdef TESS_WIDE_KERNELS
  if (detail::wideVectorKernels() && processorHasWideVectors()) return blendColumnsWide(bottom, top, ty, n, out);
#endif
  blendColumnsBaseline(bottom, top, ty, n, out);
}

}  // namespace

TexturePtr TextureUtility::Scale(const TextureImage& _source, std::int32_t _targetWidth, std::int32_t _targetHeight) {
  if (_targetWidth < 1 || _targetHeight < 1) {
    Log::current().warning("Scale is impossible! Target size should be at least 1x1");
    return nullptr;
  }
#ifdef TESS_WIDE_KERNELS
  const bool wide = detail::wideVectorKernels() && processorHasWideVectors();
  if (wide && processorHasFusedMultiplyAdd() && detail::halvingKernels() && _source.width() == 2 * _targetWidth &&
      _source.height() == 2 * _targetHeight)
    return writtenTexture(_targetWidth, _targetHeight,
                          [&](Rgba8* first) { halveRows(_source, _targetWidth, _targetHeight, first); });
#endif
  return writtenTexture(_targetWidth, _targetHeight, [&](Rgba8* first) {
    const int sw = _source.width();
    const std::vector<Tap> columns = columnTaps(_source, _targetWidth);

    // The bottom and top blends of the lookup depend on a source row and a target column only. A source
    // row is the upper row of one target row and often the lower row of the next, so the last two rows'
    // blends are kept.
    struct RowBlend {
      int row = -1;
      std::vector<F4> px;
    };
    RowBlend cache[2];
    for (RowBlend& c : cache) c.px.resize(static_cast<std::size_t>(_targetWidth));
    const Rgba8* src = _source.data();
    auto cachedRow = [&](int r, int keep) -> const F4* {
      for (RowBlend& c : cache)
        if (c.row == r) return c.px.data();
      RowBlend& slot = cache[0].row == keep
                           ? cache[1]
                           : (cache[1].row == keep ? cache[0] : (cache[0].row < cache[1].row ? cache[0] : cache[1]));
      slot.row = r;
      blendRow(src + static_cast<std::size_t>(r) * sw, columns.data(), _targetWidth, slot.px.data());
      return slot.px.data();
    };
#ifdef TESS_WIDE_KERNELS
    auto cached = [&](int r) { return cache[0].row == r || cache[1].row == r; };
#endif

    Tap row = rowTap(_source, 0, _targetHeight);
    for (int i = 0; i < _targetHeight; ++i) {
      Rgba8* out = first + static_cast<std::size_t>(i) * _targetWidth;
      const Tap next = i + 1 < _targetHeight ? rowTap(_source, i + 1, _targetHeight) : Tap{-1, -1, 0};
#ifdef TESS_WIDE_KERNELS
      const bool shared = cached(row.i0) || cached(row.i1) || next.i0 == row.i0 || next.i0 == row.i1 ||
                          next.i1 == row.i0 || next.i1 == row.i1;
      if (wide && !shared) {
        blendRowsWide(src + static_cast<std::size_t>(row.i0) * sw, src + static_cast<std::size_t>(row.i1) * sw,
                      columns.data(), row.w, _targetWidth, out);
      } else
#endif
      {
        const F4* bottom = cachedRow(row.i0, row.i1);
        const F4* top = cachedRow(row.i1, row.i0);
        blendColumns(bottom, top, row.w, _targetWidth, out);
      }
      row = next;
    }
  });
}

}  // namespace tess
