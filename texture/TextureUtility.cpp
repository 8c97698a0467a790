#include "texture/TextureUtility.h"

#include "platform/Engine.h"
#include "platform/ImageCodec.h"
#include "platform/Log.h"
#include "platform/TextureRequest.h"
#include "texture/detail/Dispatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess {

namespace {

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
  I4 bits = std::bit_cast<I4>(c) & ~below;
  bits = (bits & ~above) | (std::bit_cast<I4>(one) & above);
  const F4 clamped = std::bit_cast<F4>(bits);
  const I4 q = __builtin_convertvector(clamped * 255.0f + 0.5f, I4);
  return {static_cast<unsigned char>(q[0]), static_cast<unsigned char>(q[1]), static_cast<unsigned char>(q[2]),
          static_cast<unsigned char>(q[3])};
}
#endif

// A new texture, or null with a warning when the sizes are below 1 × 1 or the memory is not there: a huge
// target size from a caller must not end the game.
TexturePtr makeTexture(int w, int h) {
  try {
    return TextureImage::create(w, h);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Log::current().warning("Not enough memory for a texture of " + std::to_string(w) + "x" + std::to_string(h));
  return nullptr;
}

// --- Results written once each ---
//
// A new texture's pixels are built in a vector that is only reserved, never filled first, and handed to the
// texture as they are: filling a large picture with transparent black before overwriting every pixel of it
// costs about as much again as a plain copy.

// The sequence f(0), f(1), … read through random-access iterators, so that a vector constructs its new
// elements straight from it.
template <class F>
class Generated {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using value_type = std::remove_cvref_t<std::invoke_result_t<const F&, difference_type>>;
  using pointer = void;
  using reference = value_type;

  Generated(const F* f, difference_type i) : f_(f), i_(i) {}
  reference operator*() const { return (*f_)(i_); }
  reference operator[](difference_type n) const { return (*f_)(i_ + n); }
  Generated& operator++() { return ++i_, *this; }
  Generated operator++(int) { return {f_, i_++}; }
  Generated& operator--() { return --i_, *this; }
  Generated operator--(int) { return {f_, i_--}; }
  Generated& operator+=(difference_type n) { return i_ += n, *this; }
  Generated& operator-=(difference_type n) { return i_ -= n, *this; }
  friend Generated operator+(Generated a, difference_type n) { return a += n; }
  friend Generated operator+(difference_type n, Generated a) { return a += n; }
  friend Generated operator-(Generated a, difference_type n) { return a -= n; }
  friend difference_type operator-(Generated a, Generated b) { return a.i_ - b.i_; }
  friend bool operator==(Generated a, Generated b) { return a.i_ == b.i_; }
  friend auto operator<=>(Generated a, Generated b) { return a.i_ <=> b.i_; }

 private:
  const F* f_;
  difference_type i_;
};

// Appends f(0) … f(n − 1) to `v` (reserved beforehand, so that nothing is moved).
template <class T, class F>
void appendGenerated(std::vector<T>& v, std::size_t n, const F& f) {
  const auto count = static_cast<std::ptrdiff_t>(n);
  v.insert(v.end(), Generated<F>(&f, 0), Generated<F>(&f, count));
}

// Through the index sequence: the compiler vectorises that loop, while the library's copy of a pointer range
// into new elements of this type stays a pixel-by-pixel loop.
template <class T>
void appendRange(std::vector<T>& v, const T* first, std::size_t n) {
  appendGenerated(v, n, [first](std::ptrdiff_t i) { return first[i]; });
}

// Out of line, so that the kernel's loop is compiled for a destination the compiler knows nothing about:
// knowing it to be the private chunk below, it turned table look-ups into much slower vector code.
template <class Kernel>
__attribute__((noinline)) void runKernel(const Kernel& kernel, std::size_t first, std::size_t count, Rgba8* to) {
  kernel(first, count, to);
}

// Appends the `n` pixels that `kernel(first, count, to)` writes (pixels first … first + count − 1 to
// to[0] … to[count − 1]), a chunk at a time through a buffer that stays in cache.
template <class Kernel>
void appendChunked(std::vector<Rgba8>& out, std::size_t n, const Kernel& kernel) {
  constexpr std::size_t kChunk = 2048;
  std::array<Rgba8, kChunk> chunk;
  for (std::size_t first = 0; first < n; first += kChunk) {
    const std::size_t count = std::min(kChunk, n - first);
    runKernel(kernel, first, count, chunk.data());
    appendRange(out, chunk.data(), count);
  }
}

// Appends f(0) … f(n − 1), a chunk at a time.
template <class F>
void appendMapped(std::vector<Rgba8>& out, std::size_t n, const F& f) {
  appendChunked(out, n, [&f](std::size_t first, std::size_t count, Rgba8* to) {
    const F g = f;  // a private copy: the stores cannot change what it holds, so nothing is read again
    for (std::size_t i = 0; i < count; ++i) to[i] = g(first + i);
  });
}

// A new `w` × `h` texture whose pixels `fill` appends, row by row from the bottom, to the reserved vector
// it is given; null with a warning when the sizes are below 1 × 1 or the memory is not there, as
// makeTexture.
template <class Fill>
TexturePtr buildTexture(int w, int h, Fill fill) {
  if (w < 1 || h < 1) return TextureImage::create(w, h);  // refused with the engine's own warning
  try {
    std::vector<Rgba8> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    fill(pixels);
    auto result = std::make_shared<TextureImage>(w, h, std::move(pixels));
    result->apply();
    return result;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Log::current().warning("Not enough memory for a texture of " + std::to_string(w) + "x" + std::to_string(h));
  return nullptr;
}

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

inline std::size_t area(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }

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

#if defined(__x86_64__) && defined(__GNUC__)
#define TESS_WIDE_KERNELS 1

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
  for (; j < n; ++j) {
    const Tap& col = columns[j];
    const F4 c00 = load(lower[col.i0]), c10 = load(lower[col.i1]);
    const F4 c01 = load(upper[col.i0]), c11 = load(upper[col.i1]);
    const F4 bottom = c00 + (c10 - c00) * col.w;
    const F4 top = c01 + (c11 - c01) * col.w;
    out[j] = store(bottom + (top - bottom) * ty);
  }
}

bool processorHasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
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

bool& detail::wideVectorKernels() {
  static bool on = true;
  return on;
}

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

// --- Shared frames of the per-pixel operations ---

// The platform's byte store, with a channel that is not a number (from not-a-number arguments) stored as
// 0 rather than converted, which has no defined result.
inline std::uint8_t storeByte(float c) { return c == c ? TextureImage::toByte(c) : 0; }
inline Rgba8 storePixel(Rgba c) { return {storeByte(c.r), storeByte(c.g), storeByte(c.b), storeByte(c.a)}; }

using ByteTable = std::array<std::uint8_t, 256>;

// The stored byte of f(channel) for every stored byte of a channel: exact wherever a result channel
// depends on that one input channel alone.
template <class F>
ByteTable byteTable(F f) {
  ByteTable t{};
  for (int b = 0; b < 256; ++b) t[b] = storeByte(f(static_cast<float>(b) * kByteToFloat));
  return t;
}

const ByteTable& identityTable() {
  static const ByteTable t = [] {
    ByteTable r{};
    for (int b = 0; b < 256; ++b) r[b] = static_cast<std::uint8_t>(b);
    return r;
  }();
  return t;
}

// A new texture of the source's size whose pixels are the source's mapped channel by channel.
TexturePtr mapChannels(const TextureImage& src, const ByteTable& tr, const ByteTable& tg, const ByteTable& tb,
                       const ByteTable& ta) {
  const Rgba8* in = src.data();
  return buildTexture(src.width(), src.height(), [&](std::vector<Rgba8>& out) {
    appendChunked(out, src.pixelCount(), [&](std::size_t first, std::size_t count, Rgba8* to) {
      for (std::size_t i = 0; i < count; ++i) {
        const Rgba8 p = in[first + i];
        to[i] = {tr[p.r], tg[p.g], tb[p.b], ta[p.a]};
      }
    });
  });
}

// A new texture whose every pixel is `f` of the source's pixel, in float as the platform reads and stores.
template <class F>
TexturePtr mapPixels(const TextureImage& src, F f) {
  const Rgba8* in = src.data();
  return buildTexture(src.width(), src.height(), [&](std::vector<Rgba8>& out) {
    appendMapped(out, src.pixelCount(), [in, f](std::size_t i) { return storePixel(f(TextureImage::toRgba(in[i]))); });
  });
}

template <class F>
PixelArray mapArray(const PixelArray& src, F f) {
  PixelArray out;
  out.reserve(src.size());
  appendGenerated(out, src.size(), [&](std::ptrdiff_t i) { return f(src[static_cast<std::size_t>(i)]); });
  return out;
}

// Plain mean of r, g and b as a stored byte: round((R + G + B) / 3). The float mean of the three stored
// channels is within 1e-4 of a step of that, and a third never sits on a rounding tie, so the table gives
// exactly what storing the float mean gives (checked over every colour by the tests).
const std::array<std::uint8_t, 766>& greyTable() {
  static const std::array<std::uint8_t, 766> t = [] {
    std::array<std::uint8_t, 766> r{};
    for (int sum = 0; sum < 766; ++sum) r[sum] = static_cast<std::uint8_t>((sum + 1) / 3);
    return r;
  }();
  return t;
}

inline float mean3(Rgba p) { return (p.r + p.g + p.b) / 3; }

// Sum of every channel in index order, one float chain per channel (the lanes keep the chains apart).
Rgba averageOf(const Rgba8* px, std::size_t n) {
  F4 sum = {0, 0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) sum += load(px[i]);
  const float count = static_cast<float>(n);
  return {sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count};
}

// Hue of ColorToHSBA alone, with the same arithmetic.
inline float hueOf(float r, float g, float b) {
  const float mn = std::min(std::min(r, g), b);
  const float mx = std::max(std::max(r, g), b);
  const float d = mx - mn;
  float h;
  if (mx == r) {
    if (g >= b)
      h = d == 0 ? 0.0f : (g - b) * 60 / d;
    else
      h = (g - b) * 60 / d + 360;
  } else if (mx == g) {
    h = (b - r) * 60 / d + 120;
  } else {
    h = (r - g) * 60 / d + 240;
  }
  return h / 360;
}

inline Rgba negativeOf(Rgba p, Rgba m) {
  return {p.r - (p.r - m.r) * 3, p.g - (p.g - m.g) * 3, p.b - (p.b - m.b) * 3, p.a};
}

inline Rgba contrastOf(Rgba p, Rgba m, float k) {
  return {m.r + k * (p.r - m.r), m.g + k * (p.g - m.g), m.b + k * (p.b - m.b), p.a};
}

inline Rgba colorizeOf(Rgba p, Rgba c, float k) { return {k * (p.r * c.r), k * (p.g * c.g), k * (p.b * c.b), p.a}; }

inline Rgba changeHsbOf(Rgba p, float dh, float ds, float dv) {
  const Vec4 hsba = TextureUtility::ColorToHSBA(p);
  return TextureUtility::HSBAtoColor({hsba.x + dh, hsba.y + ds, hsba.z + dv, hsba.w});
}

// Ceiling as an integer, for |v| well inside the int range; branch-free so that row loops vectorise.
inline int ceilToInt(float v) {
  const int t = static_cast<int>(v);  // towards zero: the ceiling already for v ≤ 0
  return t + (static_cast<float>(t) < v ? 1 : 0);
}

// Squared channel differences from one colour, summed in the colour-equality rule's order.
struct ColourMatch {
  std::array<float, 256> dr{}, dg{}, db{}, da{};
  explicit ColourMatch(Rgba c) {
    for (int b = 0; b < 256; ++b) {
      const float v = static_cast<float>(b) * kByteToFloat;
      dr[b] = (v - c.r) * (v - c.r);
      dg[b] = (v - c.g) * (v - c.g);
      db[b] = (v - c.b) * (v - c.b);
      da[b] = (v - c.a) * (v - c.a);
    }
  }
  bool operator()(Rgba8 p) const { return dr[p.r] + dg[p.g] + db[p.b] + da[p.a] < 1e-10f; }
};

// The smallest block that holds every pixel for which `content` holds, as (x, y, width, height);
// the whole picture when none does.
template <class F>
RectF contentBounds(const TextureImage& src, F content) {
  const int w = src.width(), h = src.height();
  int left = w, right = -1, bottom = -1, top = -1;
  for (int y = 0; y < h; ++y) {
    const Rgba8* row = src.data() + static_cast<std::size_t>(y) * w;
    int first = 0;
    while (first < w && !content(row[first])) ++first;
    if (first == w) continue;
    int last = w - 1;
    while (!content(row[last])) --last;
    if (bottom < 0) bottom = y;
    top = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return {0, 0, static_cast<float>(w), static_cast<float>(h)};
  return {static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right - left + 1),
          static_cast<float>(top - bottom + 1)};
}

// --- Several pixels at once, one channel a vector (for the operations that mix channels) ---
//
// Written once for any lane count: four lanes on every processor, eight in the wide kernels. The helpers
// are always inlined, so that the eight-lane forms are only ever compiled inside a wide-vector function.
// Casts between vectors of one size keep the bits.

typedef std::uint32_t U4 __attribute__((vector_size(16)));

template <class F>
struct LanesOf;
template <>
struct LanesOf<F4> {
  using I = I4;
  using U = U4;
};

#define TESS_LANES __attribute__((always_inline)) inline
#if defined(__GNUC__) && !defined(__clang__)
// Eight-lane values passed between these helpers never cross a call (always inlined, internal to this file),
// so the calling convention the compiler warns about never applies. It reports them after the end of the
// file, so the warning stays off from here on.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <class F>
TESS_LANES F select(typename LanesOf<F>::I mask, F a, F b) {
  using I = typename LanesOf<F>::I;
  return (F)(((I)a & mask) | ((I)b & ~mask));
}
template <class F>
TESS_LANES F splat(float v) {
  return F{} + v;
}
// std::min and std::max exactly: (b < a) ? b : a and (a < b) ? b : a.
template <class F>
TESS_LANES F vmin(F a, F b) {
  return select<F>(b < a, b, a);
}
template <class F>
TESS_LANES F vmax(F a, F b) {
  return select<F>(a < b, b, a);
}

// floor, lane by lane, for every float: values of 2^23 or more are whole already (and infinities and
// not-a-number pass through as floor passes them).
template <class F>
TESS_LANES F vfloor(F x) {
  using I = typename LanesOf<F>::I;
  const I small = (x < splat<F>(8388608.0f)) & (x > splat<F>(-8388608.0f));
  const F safe = select<F>(small, x, splat<F>(0));
  const F t = __builtin_convertvector(__builtin_convertvector(safe, I), F);
  const F down = select<F>(t > safe, t - splat<F>(1), t);
  return select<F>(small, down, x);
}

// The byte store of the channels; not-a-number gives 0, as the scalar store does on this hardware.
template <class F>
TESS_LANES typename LanesOf<F>::U storeChannel(F c) {
  using I = typename LanesOf<F>::I;
  c = select<F>(c < splat<F>(0), splat<F>(0), select<F>(c > splat<F>(1), splat<F>(1), c));
  c = select<F>(c == c, c, splat<F>(0));
  return (typename LanesOf<F>::U) __builtin_convertvector(c * 255.0f + 0.5f, I);
}

template <class F>
TESS_LANES F channel(typename LanesOf<F>::U px, int shift) {
  using I = typename LanesOf<F>::I;
  return __builtin_convertvector((I)((px >> shift) & 255u), F) * kByteToFloat;
}

// ChangeHSB of stored pixels, one a lane: ColorToHSBA, the offsets, HSBAtoColor, in the scalar rules'
// arithmetic with every branch taken and the lanes' own results selected.
template <class F>
TESS_LANES typename LanesOf<F>::U changeHsbLanes(typename LanesOf<F>::U px, float dh, float ds, float dv) {
  using I = typename LanesOf<F>::I;
  const F r = channel<F>(px, 0), g = channel<F>(px, 8), b = channel<F>(px, 16);
  const F mn = vmin<F>(vmin<F>(r, g), b), mx = vmax<F>(vmax<F>(r, g), b), d = mx - mn;
  const I isR = mx == r, isG = ~isR & (mx == g), gb = g >= b;
  const F num = select<F>(isR, g - b, select<F>(isG, b - r, r - g));
  const F base =
      select<F>(isR, select<F>(gb, splat<F>(0), splat<F>(360)), select<F>(isG, splat<F>(120), splat<F>(240)));
  F hue = num * 60 / d + base;
  hue = select<F>(isR & gb & (d == 0), splat<F>(0), hue);
  const F h = hue / 360 + dh;
  const F sat = select<F>(mx == 0, splat<F>(0), 1 - mn / mx) + ds;
  const F v = mx + dv;

  const F h6 = h * 360 / 60;
  const F whole = vfloor<F>(h6);
  const F f = h6 - whole;
  const F p = (1 - sat) * v, q = (1 - sat * f) * v, t = (1 - sat * (1 - f)) * v;
  const I e1 = whole == 1, e2 = whole == 2, e3 = whole == 3, e4 = whole == 4, e5 = whole == 5;
  F R = select<F>(e1, q, select<F>(e2, p, select<F>(e3, p, select<F>(e4, t, v))));
  F G = select<F>(e1, v, select<F>(e2, v, select<F>(e3, q, select<F>(e4, p, select<F>(e5, p, t)))));
  F B = select<F>(e1, p, select<F>(e2, t, select<F>(e3, v, select<F>(e4, v, select<F>(e5, q, p)))));
  const I grey = ~(sat > 0);
  R = select<F>(grey, v, R);
  G = select<F>(grey, v, G);
  B = select<F>(grey, v, B);
  return storeChannel<F>(R) | (storeChannel<F>(G) << 8) | (storeChannel<F>(B) << 16) | (px & 0xff000000u);
}

#if defined(TESS_WIDE_KERNELS) && !defined(__clang__)
// (clang refuses to hand eight-lane values to the helpers, which lack the wide target, even inlined.)
#define TESS_WIDE_HSB 1
typedef float F8 __attribute__((vector_size(32)));
typedef std::int32_t I8 __attribute__((vector_size(32)));
typedef std::uint32_t U8 __attribute__((vector_size(32)));
template <>
struct LanesOf<F8> {
  using I = I8;
  using U = U8;
};

// ChangeHSB eight pixels at a time, as many as whole groups of eight allow; returns how many it did.
__attribute__((target("avx2"))) std::size_t changeHsbWide(const Rgba8* in, std::size_t count, Rgba8* to, float dh,
                                                          float ds, float dv) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    U8 px;
    std::memcpy(&px, in + i, sizeof px);
    px = changeHsbLanes<F8>(px, dh, ds, dv);
    std::memcpy(static_cast<void*>(to + i), &px, sizeof px);
  }
  return i;
}
#endif

#undef TESS_LANES

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Resampling and quarter turns

TexturePtr TextureUtility::Scale(const TextureImage& _source, std::int32_t _targetWidth, std::int32_t _targetHeight) {
  if (_targetWidth < 1 || _targetHeight < 1) {
    Log::current().warning("Scale is impossible! Target size should be at least 1x1");
    return nullptr;
  }
  return buildTexture(_targetWidth, _targetHeight, [&](std::vector<Rgba8>& result) {
    const int sw = _source.width(), sh = _source.height();
    const WrapMode mode = _source.wrapMode;
    // The lookup's taps depend on the column alone and on the row alone: work them out once.
    std::vector<Tap> columns(static_cast<std::size_t>(_targetWidth));
    for (int j = 0; j < _targetWidth; ++j) {
      const float u = clamp01(static_cast<float>(j) / static_cast<float>(_targetWidth));
      columns[j] = bilinearTap(u, sw, mode);
    }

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

    auto rowTap = [&](int i) {
      return bilinearTap(clamp01(static_cast<float>(i) / static_cast<float>(_targetHeight)), sh, mode);
    };
#ifdef TESS_WIDE_KERNELS
    auto cached = [&](int r) { return cache[0].row == r || cache[1].row == r; };
    const bool wide = detail::wideVectorKernels() && processorHasWideVectors();
#endif

    // Each target row is made in a buffer that stays in cache and then appended.
    std::vector<Rgba8> line(static_cast<std::size_t>(_targetWidth));
    Rgba8* out = line.data();
    Tap row = rowTap(0);
    for (int i = 0; i < _targetHeight; ++i) {
      const Tap next = i + 1 < _targetHeight ? rowTap(i + 1) : Tap{-1, -1, 0};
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
      appendRange(result, out, line.size());
      row = next;
    }
  });
}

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

// ---------------------------------------------------------------------------------------------------------
// Creation and fill

TexturePtr TextureUtility::CreateTexture(std::int32_t _width, std::int32_t _height, Rgba _color) {
  return buildTexture(_width, _height,
                      [&](std::vector<Rgba8>& out) { out.insert(out.end(), out.capacity(), storePixel(_color)); });
}

PixelArray TextureUtility::CreatePixelArray(std::int32_t _width, std::int32_t _height, Rgba _color) {
  if (_width < 0 || _height < 0) return {};
  try {
    return PixelArray(area(_width, _height), _color);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Log::current().warning("Not enough memory for a pixel array of " + std::to_string(_width) + "x" +
                         std::to_string(_height));
  return {};
}

TexturePtr TextureUtility::Clear(const TextureImage& _source, Rgba _color) {
  return CreateTexture(_source.width(), _source.height(), _color);
}

PixelArray& TextureUtility::Clear(PixelArray& _source, Rgba _color) {
  std::fill(_source.begin(), _source.end(), _color);
  return _source;
}

// ---------------------------------------------------------------------------------------------------------
// Files

void TextureUtility::SaveAsPNG(const TextureImage& _texture, const std::string& _filename) {
  Engine* engine = Engine::current();
  if (!engine) {
    Log::current().warning("SaveAsPNG needs a running engine for its data folder: " + _filename + ".png");
    return;
  }
  const std::vector<std::uint8_t> bytes = ImageCodec::encodePng(_texture);
  if (bytes.empty()) {
    Log::current().warning("SaveAsPNG could not encode the texture as PNG: " + _filename + ".png");
    return;
  }
  // The data folder refuses names that would leave it and reports write failures itself.
  engine->dataFolder().writeFile(_filename + ".png", bytes);
}

TexturePtr TextureUtility::LoadTexture(const std::string& _path, std::int32_t _width, std::int32_t _height) {
  Engine* engine = Engine::current();
  std::unique_ptr<TextureRequest> request;
  if (engine) {
    request = engine->requests().getTexture(_path);
    request->wait();
  }
  if (!request || request->networkError() || request->httpError() || !request->texture()) {
    Log::current().warning("Probably this is wrong external source: " + _path);
    Log::current().message(
        "DON'T FORGET: the path should starts from 'http://'(for online image) or from 'file://'(for local)");
    Log::current().message(request ? request->errorText() : std::string("No engine is running"));
    return makeTexture(_width, _height);
  }
  return request->texture();
}

// ---------------------------------------------------------------------------------------------------------
// Colour adjustments

TexturePtr TextureUtility::InvertTransparency(const TextureImage& _source) {
  const ByteTable alpha = byteTable([](float a) { return std::fabs(a - 1); });
  const ByteTable& same = identityTable();
  return mapChannels(_source, same, same, same, alpha);
}

PixelArray TextureUtility::InvertTransparency(const PixelArray& _source) {
  return mapArray(_source, [](Rgba p) { return Rgba{p.r, p.g, p.b, std::fabs(p.a - 1)}; });
}

TexturePtr TextureUtility::MakeColorTransparent(const TextureImage& _source, Rgba _color) {
  // The squared difference of each channel depends on that channel alone.
  const ColourMatch matches(_color);
  const Rgba8* in = _source.data();
  return buildTexture(_source.width(), _source.height(), [&](std::vector<Rgba8>& out) {
    appendMapped(out, _source.pixelCount(), [in, m = &matches](std::size_t i) {
      Rgba8 p = in[i];
      if ((*m)(p)) p.a = 0;
      return p;
    });
  });
}

PixelArray TextureUtility::MakeColorTransparent(const PixelArray& _source, Rgba _color) {
  return mapArray(_source, [_color](Rgba p) {
    if (p == _color) p.a = 0;
    return p;
  });
}

TexturePtr TextureUtility::ChangeHSB(const TextureImage& _source, float _hue, float _saturation, float _brightness) {
  if constexpr (std::endian::native != std::endian::little) {
    return mapPixels(_source, [=](Rgba p) { return changeHsbOf(p, _hue, _saturation, _brightness); });
  }
  const Rgba8* in = _source.data();
  const std::size_t n = _source.pixelCount();
  return buildTexture(_source.width(), _source.height(), [&](std::vector<Rgba8>& out) {
  // Eight or four pixels at a time into a small buffer that stays in cache, appended a chunk at a time.
#ifdef TESS_WIDE_HSB
    const bool wide = detail::wideVectorKernels() && processorHasWideVectors();
#endif
    constexpr std::size_t kChunk = 1024;
    std::array<Rgba8, kChunk> chunk;
    for (std::size_t first = 0; first < n; first += kChunk) {
      const std::size_t count = std::min(kChunk, n - first);
      const Rgba8* from = in + first;
      std::size_t i = 0;
#ifdef TESS_WIDE_HSB
      if (wide) i = changeHsbWide(from, count, chunk.data(), _hue, _saturation, _brightness);
#endif
      for (; i + 4 <= count; i += 4) {
        U4 px;
        std::memcpy(&px, from + i, sizeof px);
        px = changeHsbLanes<F4>(px, _hue, _saturation, _brightness);
        std::memcpy(static_cast<void*>(chunk.data() + i), &px, sizeof px);
      }
      for (; i < count; ++i)
        chunk[i] = storePixel(changeHsbOf(TextureImage::toRgba(from[i]), _hue, _saturation, _brightness));
      appendRange(out, chunk.data(), count);
    }
  });
}

PixelArray TextureUtility::ChangeHSB(const PixelArray& _source, float _hue, float _saturation, float _brightness) {
  return mapArray(_source, [=](Rgba p) { return changeHsbOf(p, _hue, _saturation, _brightness); });
}

TexturePtr TextureUtility::Contrast(const TextureImage& _source, float _contrast) {
  const Rgba m = averageOf(_source.data(), _source.pixelCount());
  const float k = std::max(_contrast, 0.0f);
  return mapChannels(_source, byteTable([&](float c) { return m.r + k * (c - m.r); }),
                     byteTable([&](float c) { return m.g + k * (c - m.g); }),
                     byteTable([&](float c) { return m.b + k * (c - m.b); }), identityTable());
}

PixelArray TextureUtility::Contrast(const PixelArray& _source, float _contrast) {
  const Rgba m = GetAverageColor(_source);
  const float k = std::max(_contrast, 0.0f);
  return mapArray(_source, [&](Rgba p) { return contrastOf(p, m, k); });
}

TexturePtr TextureUtility::ColorDiapason(const TextureImage& _source, Rgba _colorStart, Rgba _colorEnd) {
  const float hs = ColorToHSBA(_colorStart).x;
  const float he = ColorToHSBA(_colorEnd).x;
  const Rgba8* in = _source.data();
  return buildTexture(_source.width(), _source.height(), [&](std::vector<Rgba8>& out) {
    appendMapped(out, _source.pixelCount(), [in, hs, he, greys = greyTable().data()](std::size_t i) {
      const Rgba8 p = in[i];
      const float h = hueOf(static_cast<float>(p.r) * kByteToFloat, static_cast<float>(p.g) * kByteToFloat,
                            static_cast<float>(p.b) * kByteToFloat);
      if (hs <= h && h <= he) return p;
      const std::uint8_t grey = greys[p.r + p.g + p.b];
      return Rgba8{grey, grey, grey, p.a};
    });
  });
}

PixelArray TextureUtility::ColorDiapason(const PixelArray& _source, Rgba _colorStart, Rgba _colorEnd) {
  const float hs = ColorToHSBA(_colorStart).x;
  const float he = ColorToHSBA(_colorEnd).x;
  return mapArray(_source, [=](Rgba p) {
    const float h = hueOf(p.r, p.g, p.b);
    if (hs <= h && h <= he) return p;
    const float grey = mean3(p);
    return Rgba{grey, grey, grey, p.a};
  });
}

TexturePtr TextureUtility::Colorize(const TextureImage& _source, Rgba _color, float _intensity) {
  const float k = std::max(_intensity, 0.0f);
  return mapChannels(_source, byteTable([&](float c) { return k * (c * _color.r); }),
                     byteTable([&](float c) { return k * (c * _color.g); }),
                     byteTable([&](float c) { return k * (c * _color.b); }), identityTable());
}

PixelArray TextureUtility::Colorize(const PixelArray& _source, Rgba _color, float _intensity) {
  const float k = std::max(_intensity, 0.0f);
  return mapArray(_source, [&](Rgba p) { return colorizeOf(p, _color, k); });
}

TexturePtr TextureUtility::Grayscale(const TextureImage& _source) {
  const Rgba8* in = _source.data();
  return buildTexture(_source.width(), _source.height(), [&](std::vector<Rgba8>& out) {
    appendMapped(out, _source.pixelCount(), [in, greys = greyTable().data()](std::size_t i) {
      const Rgba8 p = in[i];
      const std::uint8_t grey = greys[p.r + p.g + p.b];
      return Rgba8{grey, grey, grey, p.a};
    });
  });
}

PixelArray TextureUtility::Grayscale(const PixelArray& _source) {
  return mapArray(_source, [](Rgba p) {
    const float grey = mean3(p);
    return Rgba{grey, grey, grey, p.a};
  });
}

TexturePtr TextureUtility::Negative(const TextureImage& _source) {
  const Rgba m = averageOf(_source.data(), _source.pixelCount());
  return mapChannels(_source, byteTable([&](float c) { return c - (c - m.r) * 3; }),
                     byteTable([&](float c) { return c - (c - m.g) * 3; }),
                     byteTable([&](float c) { return c - (c - m.b) * 3; }), identityTable());
}

PixelArray TextureUtility::Negative(const PixelArray& _source) {
  const Rgba m = GetAverageColor(_source);
  return mapArray(_source, [&](Rgba p) { return negativeOf(p, m); });
}

Rgba TextureUtility::GetAverageColor(const PixelArray& _pixels) {
  float r = 0, g = 0, b = 0, a = 0;
  for (const Rgba& p : _pixels) {
    r += p.r;
    g += p.g;
    b += p.b;
    a += p.a;
  }
  const float n = static_cast<float>(_pixels.size());
  return {r / n, g / n, b / n, a / n};
}

Vec4 TextureUtility::ColorToHSBA(Rgba _color) {
  const float mn = std::min(std::min(_color.r, _color.g), _color.b);
  const float mx = std::max(std::max(_color.r, _color.g), _color.b);
  const float saturation = mx == 0 ? 0.0f : 1 - mn / mx;
  return {hueOf(_color.r, _color.g, _color.b), saturation, mx, _color.a};
}

Rgba TextureUtility::HSBAtoColor(Vec4 hsba) {
  const float h = hsba.x, s = hsba.y, v = hsba.z, a = hsba.w;
  if (!(s > 0)) return {v, v, v, a};  // also a saturation that is not a number
  const float h6 = h * 360 / 60;
  // floor(h6) - h6 is the fraction whatever the sector; the sector only needs telling 1..5 from the rest,
  // which also keeps huge hues clear of an integer overflow.
  const float whole = std::floor(h6);
  const float f = h6 - whole;
  const int sector = (whole >= 1 && whole <= 5) ? static_cast<int>(whole) : 0;
  const float p = (1 - s) * v;
  const float q = (1 - s * f) * v;
  const float t = (1 - s * (1 - f)) * v;
  switch (sector) {
    case 1:
      return {q, v, p, a};
    case 2:
      return {p, v, t, a};
    case 3:
      return {p, q, v, a};
    case 4:
      return {t, p, v, a};
    case 5:
      return {v, p, q, a};
    default:
      return {v, t, p, a};
  }
}

// ---------------------------------------------------------------------------------------------------------
// Geometric transforms

TexturePtr TextureUtility::FlipHorizontally(const TextureImage& _source) {
  const int w = _source.width(), h = _source.height();
  return buildTexture(w, h, [&](std::vector<Rgba8>& out) {
    for (int y = 0; y < h; ++y) {
      const Rgba8* last = _source.data() + static_cast<std::size_t>(y) * w + (w - 1);
      appendGenerated(out, static_cast<std::size_t>(w), [last](std::ptrdiff_t x) { return last[-x]; });
    }
  });
}

TexturePtr TextureUtility::FlipVertically(const TextureImage& _source) {
  const int w = _source.width(), h = _source.height();
  return buildTexture(w, h, [&](std::vector<Rgba8>& out) {
    for (int y = h - 1; y >= 0; --y)
      appendRange(out, _source.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
  });
}

TexturePtr TextureUtility::Expand(const TextureImage& _source, std::int32_t _newWidth, std::int32_t _newHeight,
                                  Alignment _sourceAlignment) {
  const int w = _source.width(), h = _source.height();
  if (_newWidth < w || _newHeight < h) {
    Log::current().warning("Expand is impossible! New size should be bigger than _source rect");
    return nullptr;
  }
  int x0 = 0, y0 = 0;
  bool place = true;
  switch (_sourceAlignment) {
    case Alignment::TopLeft:
      x0 = 0, y0 = _newHeight - h;
      break;
    case Alignment::TopRight:
      x0 = _newWidth - w, y0 = _newHeight - h;
      break;
    case Alignment::TopCenter:
      x0 = (_newWidth - w) / 2, y0 = _newHeight - h;
      break;
    case Alignment::BottomLeft:
      x0 = 0, y0 = 0;
      break;
    case Alignment::BottomRight:
      x0 = _newWidth - w, y0 = 0;
      break;
    case Alignment::BottomCenter:
      x0 = (_newWidth - w) / 2, y0 = 0;
      break;
    default:
      place = false;  // an unknown alignment leaves the bare canvas
  }
  const Rgba8 canvas = storePixel(Rgba{1, 0, 0, 0});
  const std::size_t width = static_cast<std::size_t>(_newWidth);
  return buildTexture(_newWidth, _newHeight, [&](std::vector<Rgba8>& out) {
    for (int y = 0; y < _newHeight; ++y) {
      if (!place || y < y0 || y >= y0 + h) {
        out.insert(out.end(), width, canvas);
        continue;
      }
      out.insert(out.end(), static_cast<std::size_t>(x0), canvas);
      appendRange(out, _source.data() + static_cast<std::size_t>(y - y0) * w, static_cast<std::size_t>(w));
      out.insert(out.end(), static_cast<std::size_t>(_newWidth - x0 - w), canvas);
    }
  });
}

TexturePtr TextureUtility::Crop(const TextureImage& _source, RectF _rect) {
  const float W = static_cast<float>(_source.width()), H = static_cast<float>(_source.height());
  const RectF& r = _rect;
  bool possible = !(r.x < 0 || r.y < 0 || r.width < 0 || r.x + r.width > W || r.height < 0 || r.y + r.height > H);
  int x0 = 0, y0 = 0, w = 0, h = 0;
  if (possible) {
    // Also refused: fields that are not numbers, and rounded-up fields whose block is empty or reaches past
    // the picture (x 0.5 with width 9.5 on a width of 10 would read column 10).
    possible = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
    if (possible) {
      x0 = static_cast<int>(std::ceil(r.x));
      y0 = static_cast<int>(std::ceil(r.y));
      w = static_cast<int>(std::ceil(r.width));
      h = static_cast<int>(std::ceil(r.height));
      possible = w >= 1 && h >= 1 && x0 + w <= _source.width() && y0 + h <= _source.height();
    }
  }
  if (!possible) {
    Log::current().warning("Crop is impossible! Crop _rect should be within _source rect");
    return nullptr;
  }
  const std::size_t stride = static_cast<std::size_t>(_source.width());
  const Rgba8* first = _source.data() + static_cast<std::size_t>(y0) * stride + x0;
  return buildTexture(w, h, [&](std::vector<Rgba8>& out) {
    for (int y = 0; y < h; ++y)
      appendRange(out, first + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(w));
  });
}

TexturePtr TextureUtility::AutoCropTransparency(const TextureImage& _source) {
  return Crop(_source, contentBounds(_source, [](Rgba8 p) { return p.a != 0; }));
}

TexturePtr TextureUtility::AutoCropColor(const TextureImage& _source, Rgba _color) {
  const ColourMatch matches(_color);
  return Crop(_source, contentBounds(_source, [&](Rgba8 p) { return !matches(p); }));
}

TexturePtr TextureUtility::Rotate(const TextureImage& _source, float _angle) {
  const int w = _source.width(), h = _source.height();
  const float rad = _angle * 0.017453292f;
  const float c = std::cos(rad), s = std::sin(rad);
  if (!std::isfinite(c) || !std::isfinite(s)) {
    // An angle that is not a finite number maps every pixel outside the picture.
    return buildTexture(w, h, [&](std::vector<Rgba8>& out) { out.insert(out.end(), area(w, h), Rgba8{}); });
  }
  const int cx = w / 2, cy = h / 2;
  const float cxf = static_cast<float>(cx), cyf = static_cast<float>(cy);
  // c·dx and s·dx depend on the column alone; the row adds its own terms in the rule's order.
  std::vector<float> cdx(static_cast<std::size_t>(w)), sdx(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) {
    const float dx = static_cast<float>(x - cx);
    cdx[x] = c * dx;
    sdx[x] = s * dx;
  }
  // The result is made a strip of rows at a time, in square blocks across the strip, so that the source
  // pixels one block reads lie close together (a whole result row reads along a slanted line through the
  // picture, a new source row every few pixels); each finished strip is appended.
  constexpr int kRows = 64, kColumns = 64;
  std::vector<int> sx(kColumns), sy(kColumns);
  const Rgba8* src = _source.data();
  const std::size_t width = static_cast<std::size_t>(w);
  return buildTexture(w, h, [&](std::vector<Rgba8>& out) {
    std::vector<Rgba8> strip(static_cast<std::size_t>(std::min(kRows, h)) * width);
    for (int y0 = 0; y0 < h; y0 += kRows) {
      const int rows = std::min(kRows, h - y0);
      for (int x0 = 0; x0 < w; x0 += kColumns) {
        const int columns = std::min(kColumns, w - x0);
        for (int y = y0; y < y0 + rows; ++y) {
          const float dy = static_cast<float>(y - cy);
          const float sdy = s * dy, cdy = c * dy;
          for (int x = 0; x < columns; ++x) {
            sx[x] = ceilToInt((cdx[x0 + x] + sdy) + cxf);
            sy[x] = ceilToInt((cdy - sdx[x0 + x]) + cyf);
          }
          Rgba8* to = strip.data() + static_cast<std::size_t>(y - y0) * width + x0;
          for (int x = 0; x < columns; ++x) {
            const unsigned ux = static_cast<unsigned>(sx[x]), uy = static_cast<unsigned>(sy[x]);
            to[x] = (ux < static_cast<unsigned>(w) && uy < static_cast<unsigned>(h))
                        ? src[static_cast<std::size_t>(uy) * w + ux]
                        : Rgba8{};
          }
        }
      }
      appendRange(out, strip.data(), static_cast<std::size_t>(rows) * width);
    }
  });
}

// ---------------------------------------------------------------------------------------------------------
// Compositing

namespace {

// Source column → mask column of the nearest-lower stretch, for every source column.
std::vector<int> stretchIndex(int size, int maskSize) {
  std::vector<int> index(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) index[i] = static_cast<int>(static_cast<std::int64_t>(i) * maskSize / size);
  return index;
}

}  // namespace

TexturePtr TextureUtility::ApplyMask(const TextureImage& _source, const TextureImage& _mask) {
  const int w = _source.width(), h = _source.height();
  const std::vector<int> mx = stretchIndex(w, _mask.width());
  return buildTexture(w, h, [&](std::vector<Rgba8>& out) {
    for (int y = 0; y < h; ++y) {
      const int my = static_cast<int>(static_cast<std::int64_t>(_mask.height()) * y / h);
      const Rgba8* in = _source.data() + static_cast<std::size_t>(y) * w;
      const Rgba8* maskRow = _mask.data() + static_cast<std::size_t>(my) * _mask.width();
      appendGenerated(out, static_cast<std::size_t>(w), [&](std::ptrdiff_t x) {
        return Rgba8{in[x].r, in[x].g, in[x].b, maskRow[mx[x]].a};
      });
    }
  });
}

void TextureUtility::ApplyMask(PixelArray& _sourcePixels, const TextureImage& _mask, TextureImage& _result) {
  const int w = _result.width(), h = _result.height();
  if (_sourcePixels.size() != area(w, h)) {
    Log::current().warning("ApplyMask is impossible! _sourcePixels should hold as many pixels as _result");
    return;
  }
  const std::vector<int> mx = stretchIndex(w, _mask.width());
  for (int y = 0; y < h; ++y) {
    const int my = static_cast<int>(static_cast<std::int64_t>(_mask.height()) * y / h);
    const Rgba8* maskRow = _mask.data() + static_cast<std::size_t>(my) * _mask.width();
    Rgba* row = _sourcePixels.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) row[x].a = static_cast<float>(maskRow[mx[x]].a) * kByteToFloat;
  }
  std::transform(_sourcePixels.begin(), _sourcePixels.end(), _result.data(), storePixel);
  _result.apply();
}

TexturePtr TextureUtility::ApplyBooleanOperation(BooleanOperation _operationType, const TextureImage& _base,
                                                 const TextureImage& _addition, Vec2 _additionOffset) {
  // Far-off or non-numeric offsets would ask for a canvas no device can hold.
  constexpr float kMaxOffset = 16384;
  if (!(std::fabs(_additionOffset.x) <= kMaxOffset && std::fabs(_additionOffset.y) <= kMaxOffset)) {
    Log::current().warning("ApplyBooleanOperation is impossible! _additionOffset is too far away");
    return nullptr;
  }
  const int bw = _base.width(), bh = _base.height(), aw = _addition.width(), ah = _addition.height();
  const int ox = static_cast<int>(std::ceil(_additionOffset.x));
  const int oy = static_cast<int>(std::ceil(_additionOffset.y));
  const int ex = std::max(std::abs(ox) + aw - bw, 0);
  const int ey = std::max(std::abs(oy) + ah - bh, 0);
  const int sw = bw + ex, sh = bh + ey;
  const int bx = ox > 0 ? 0 : ex, by = oy > 0 ? 0 : ey;
  const int ax = ox > 0 ? ox : 0, ay = oy > 0 ? oy : 0;

  const Rgba8* base = _base.data();
  const Rgba8* addition = _addition.data();
  const std::size_t width = static_cast<std::size_t>(sw);

  if (_operationType == BooleanOperation::Intersection) {
    // Only where the addition lies over an opaque pixel of the base does anything stay: the addition's pixel.
    return buildTexture(sw, sh, [&](std::vector<Rgba8>& out) {
      for (int y = 0; y < sh; ++y) {
        const int baseRow = y - by, additionRow = y - ay;
        if (baseRow < 0 || baseRow >= bh || additionRow < 0 || additionRow >= ah) {
          out.insert(out.end(), width, Rgba8{});
          continue;
        }
        const Rgba8* b = base + static_cast<std::size_t>(baseRow) * bw;
        const Rgba8* a = addition + static_cast<std::size_t>(additionRow) * aw;
        appendGenerated(out, width, [&](std::ptrdiff_t xl) {
          const int x = static_cast<int>(xl);
          if (x < ax || x >= ax + aw || x < bx || x >= bx + bw) return Rgba8{};
          const Rgba8 over = a[x - ax];
          return b[x - bx].a != 0 && over.a != 0 ? over : Rgba8{};
        });
      }
    });
  }

  return buildTexture(sw, sh, [&](std::vector<Rgba8>& canvas) {
    // The base on a transparent black canvas, then the addition over it.
    for (int y = 0; y < sh; ++y) {
      if (y < by || y >= by + bh) {
        canvas.insert(canvas.end(), width, Rgba8{});
        continue;
      }
      canvas.insert(canvas.end(), static_cast<std::size_t>(bx), Rgba8{});
      appendRange(canvas, base + static_cast<std::size_t>(y - by) * bw, static_cast<std::size_t>(bw));
      canvas.insert(canvas.end(), static_cast<std::size_t>(sw - bx - bw), Rgba8{});
    }
    Rgba8* out = canvas.data();
    if (_operationType == BooleanOperation::Union) {
      for (int y = 0; y < ah; ++y) {
        const Rgba8* a = addition + static_cast<std::size_t>(y) * aw;
        Rgba8* r = out + static_cast<std::size_t>(ay + y) * sw + ax;
        for (int x = 0; x < aw; ++x)
          if (a[x].a != 0) r[x] = a[x];
      }
      return;
    }
    // Subtraction, and any unknown operation.
    for (int y = 0; y < ah; ++y) {
      const Rgba8* a = addition + static_cast<std::size_t>(y) * aw;
      Rgba8* r = out + static_cast<std::size_t>(ay + y) * sw + ax;
      for (int x = 0; x < aw; ++x) {
        if (a[x].a == 0) continue;
        const bool under = r[x].a != 0;
        r[x] = a[x];
        if (under) r[x].a = 0;
      }
    }
  });
}

TexturePtr TextureUtility::Stroke(const TextureImage& _source, std::int32_t _thickness, Rgba _color,
                                  BlendMode _blendMode) {
  const int w = _source.width(), h = _source.height();
  // The scan reads what it has just blended, so it keeps the rule's order: columns, rows, steps.
  PixelArray P = _source.getPixels();
  auto alpha = [&](int x, int y) { return P[static_cast<std::size_t>(y) * w + x].a; };
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      Rgba& p = P[static_cast<std::size_t>(y) * w + x];
      for (int l = 0; l < _thickness; ++l) {
        if (!(p.a > 0.01f)) break;  // it stays so for the remaining steps: only p's own blends change p
        const bool edge = (x + l < w && alpha(x + l, y) < 0.01f) || (x - l >= 0 && alpha(x - l, y) < 0.01f) ||
                          (y - l >= 0 && alpha(x, y - l) < 0.01f) || (y + l < h && alpha(x, y + l) < 0.01f) || x == l ||
                          y == l || x + l == w - 1 || y + l == h - 1;
        if (edge) p = BlendColors(p, _color, _blendMode);
      }
    }
  }
  return buildTexture(w, h, [&](std::vector<Rgba8>& out) {
    appendGenerated(out, P.size(), [&](std::ptrdiff_t i) { return storePixel(P[static_cast<std::size_t>(i)]); });
  });
}

Rgba TextureUtility::BlendColors(Rgba _color1, Rgba _color2, BlendMode _blendMode) {
  switch (_blendMode) {
    case BlendMode::Normal:
      return _color2;
    case BlendMode::Additive:
      return _color1 + _color2;
    case BlendMode::Subtraction:
      return _color1 - _color2;
    case BlendMode::Multiply:
      return _color1 * _color2;
    case BlendMode::Subdivide:
      return {_color1.r / _color2.r, _color1.g / _color2.g, _color1.b / _color2.b, _color1.a / _color2.a};
    case BlendMode::MaskAlpha:
      return {_color1.r, _color1.g, _color1.b, _color2.a};
  }
  return _color1;
}

}  // namespace tess
