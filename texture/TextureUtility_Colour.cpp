#include "texture/TextureUtility.h"

#include "texture/detail/ColourMatch.h"
#include "texture/detail/Dispatch.h"
#include "texture/detail/PixelConversion.h"
#include "texture/detail/ResultWriting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace tess {

using namespace detail;

namespace {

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

}  // namespace tess
