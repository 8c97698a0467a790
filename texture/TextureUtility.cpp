#include "texture/TextureUtility.h"

#include "platform/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// Four float lanes, one per channel. The lanes carry exactly the float arithmetic that the scalar Rgba
// operators do (no reassociation, no fused operations), so a pixel computed here is bit for bit the one
// the platform's float path gives.
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

constexpr float kByteToFloat = 1.0f / 255.0f;  // the platform's byte / 255 read

inline F4 load(Rgba8 p) {
  const F4 v = {static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b), static_cast<float>(p.a)};
  return v * kByteToFloat;
}

// The platform's float → byte store: clamp to 0..1, scale, round half up by truncation.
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

// Quarter turn as an index permutation, in square tiles so that both the reads and the writes stay in cache.
// Counter-clockwise: result (H − 1 − i) + c·H = source i·W + c; clockwise: result i + c·H = source
// i·W + (W − 1 − c), which is the source read backwards.
template <class T>
void quarterTurn(const T* src, T* dst, int W, int H, bool clockwise) {
  constexpr int kTile = 32;
  for (int i0 = 0; i0 < H; i0 += kTile) {
    const int i1 = std::min(i0 + kTile, H);
    for (int c0 = 0; c0 < W; c0 += kTile) {
      const int c1 = std::min(c0 + kTile, W);
      for (int c = c0; c < c1; ++c) {
        T* d = dst + static_cast<std::size_t>(c) * H;
        if (clockwise) {
          const T* s = src + (W - 1 - c);
          for (int i = i0; i < i1; ++i) d[i] = s[static_cast<std::size_t>(i) * W];
        } else {
          const T* s = src + c;
          for (int i = i0; i < i1; ++i) d[H - 1 - i] = s[static_cast<std::size_t>(i) * W];
        }
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Resampling and quarter turns

TexturePtr TextureUtility::Scale(const TextureImage& _source, std::int32_t _targetWidth, std::int32_t _targetHeight) {
  if (_targetWidth < 1 || _targetHeight < 1) {
    Log::current().warning("Scale is impossible! Target size should be at least 1x1");
    return nullptr;
  }
  auto result = TextureImage::create(_targetWidth, _targetHeight);
  if (!result) return nullptr;

  const int sw = _source.width(), sh = _source.height();
  const WrapMode mode = _source.wrapMode;
  // The lookup's taps depend on the column alone and on the row alone: work them out once.
  std::vector<Tap> columns(static_cast<std::size_t>(_targetWidth));
  for (int j = 0; j < _targetWidth; ++j) {
    const float u = clamp01(static_cast<float>(j) / static_cast<float>(_targetWidth));
    columns[j] = bilinearTap(u, sw, mode);
  }

  const Rgba8* src = _source.data();
  Rgba8* dst = result->data();
  for (int i = 0; i < _targetHeight; ++i) {
    const float v = clamp01(static_cast<float>(i) / static_cast<float>(_targetHeight));
    const Tap row = bilinearTap(v, sh, mode);
    const Rgba8* r0 = src + static_cast<std::size_t>(row.i0) * sw;
    const Rgba8* r1 = src + static_cast<std::size_t>(row.i1) * sw;
    Rgba8* out = dst + static_cast<std::size_t>(i) * _targetWidth;
    const float ty = row.w;
    for (int j = 0; j < _targetWidth; ++j) {
      const Tap& col = columns[j];
      const F4 c00 = load(r0[col.i0]), c10 = load(r0[col.i1]);
      const F4 c01 = load(r1[col.i0]), c11 = load(r1[col.i1]);
      const float tx = col.w;
      const F4 bottom = c00 + (c10 - c00) * tx;
      const F4 top = c01 + (c11 - c01) * tx;
      out[j] = store(bottom + (top - bottom) * ty);
    }
  }
  result->apply();
  return result;
}

PixelArray TextureUtility::Rotate90(const PixelArray& _source, std::int32_t _width, std::int32_t _height,
                                    bool _clockwise) {
  if (_width < 0 || _height < 0 || _source.size() != area(_width, _height)) {
    Log::current().warning("Rotate90 is impossible! The array should hold _width x _height pixels");
    return {};
  }
  PixelArray result(_source.size());
  quarterTurn(_source.data(), result.data(), _width, _height, _clockwise);
  return result;
}

TexturePtr TextureUtility::Rotate90(const TextureImage& _source, bool _clockwise) {
  const int w = _source.width(), h = _source.height();
  auto result = TextureImage::create(h, w);
  if (!result) return nullptr;
  quarterTurn(_source.data(), result->data(), w, h, _clockwise);
  result->apply();
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Creation and fill

TexturePtr TextureUtility::CreateTexture(std::int32_t _width, std::int32_t _height, Rgba _color) {
  auto result = TextureImage::create(_width, _height);
  if (!result) return nullptr;
  std::fill_n(result->data(), result->pixelCount(), TextureImage::toRgba8(_color));
  result->apply();
  return result;
}

PixelArray TextureUtility::CreatePixelArray(std::int32_t _width, std::int32_t _height, Rgba _color) {
  if (_width < 0 || _height < 0) return {};
  return PixelArray(area(_width, _height), _color);
}

TexturePtr TextureUtility::Clear(const TextureImage& _source, Rgba _color) {
  return CreateTexture(_source.width(), _source.height(), _color);
}

PixelArray& TextureUtility::Clear(PixelArray& _source, Rgba _color) {
  std::fill(_source.begin(), _source.end(), _color);
  return _source;
}

}  // namespace tess
