#include "platform/hosts/sdl/SpriteCompositor.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess::sdl {

namespace {

// The stretch keeps 7 bits of each weight, so a mixed channel carries 14 bits before it is cut back.
constexpr int kOne = 128;

struct Texel {
  int r, g, b, a;
};

Texel mix(Rgba8 p00, Rgba8 p01, Rgba8 p10, Rgba8 p11, int fx, int fy) {
  // Down the column first, then across, truncating once at the end.
  const int fy1 = kOne - fy, fx1 = kOne - fx;
  auto channel = [&](int c00, int c01, int c10, int c11) {
    const int left = c00 * fy1 + c10 * fy, right = c01 * fy1 + c11 * fy;
    return (left * fx1 + right * fx) >> 14;
  };
  return {channel(p00.r, p01.r, p10.r, p11.r), channel(p00.g, p01.g, p10.g, p11.g), channel(p00.b, p01.b, p10.b, p11.b),
          channel(p00.a, p01.a, p10.a, p11.a)};
}

std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }

// An untinted picture: opaque pixels replace, clear ones leave, the rest mix in 8-bit steps.
void blendPlain(Rgba8& d, Texel s) {
  if (s.a == 0) return;
  if (s.a == 255) {
    d = {byte(s.r), byte(s.g), byte(s.b), 255};
    return;
  }
  const int k = 255 - s.a;
  d = {byte(((s.r * s.a) >> 8) + ((d.r * k) >> 8)), byte(((s.g * s.a) >> 8) + ((d.g * k) >> 8)),
       byte(((s.b * s.a) >> 8) + ((d.b * k) >> 8)), byte(((s.a * 255) >> 8) + ((d.a * k) >> 8))};
}

// x / 255 for 0 <= x <= 65535, as one multiply.
inline unsigned div255(unsigned x) { return (x * 0x8081u) >> 23; }

// A tinted picture (a shadow, a faded piece): tint, then premultiply, then mix, each divided exactly.
inline void blendTinted(Rgba8& d, Texel s, Rgba8 t) {
  unsigned r = div255(static_cast<unsigned>(s.r) * t.r), g = div255(static_cast<unsigned>(s.g) * t.g),
           b = div255(static_cast<unsigned>(s.b) * t.b);
  const unsigned a = div255(static_cast<unsigned>(s.a) * t.a);
  if (a == 0) return;
  if (a < 255) {
    r = div255(r * a);
    g = div255(g * a);
    b = div255(b * a);
  }
  const unsigned k = 255 - a;
  d = {byte(static_cast<int>(r + div255(k * d.r))), byte(static_cast<int>(g + div255(k * d.g))),
       byte(static_cast<int>(b + div255(k * d.b))), byte(static_cast<int>(a + div255(k * d.a)))};
}

#if defined(__SSE2__)
// x / 255 in each 16-bit lane, exact for 0..65025.
inline __m128i div255x8(__m128i v) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
}

// Two pixels at 16 bits a channel: each one's alpha in all four of its lanes.
inline __m128i spreadAlpha(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Runs `mix` (two pixels of the picture and of the target, 16 bits a channel) four pixels at a time, the
// same sums as one by one; returns how many pixels it did.
template <class Mix>
int fourAtATime(const Rgba8* in, Rgba8* out, int n, Mix mix) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                      mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero))));
  }
  return i;
}
#endif

// One row of an untinted picture over the target.
void plainSpan(const Rgba8* in, Rgba8* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0), all = _mm_set1_epi16(255);
  i = fourAtATime(in, out, n, [&](__m128i s, __m128i d) {
    const __m128i a = spreadAlpha(s);
    const __m128i mixed = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, _mm_or_si128(a, alphaLanes)), 8),
                                        _mm_srli_epi16(_mm_mullo_epi16(d, _mm_xor_si128(a, all)), 8));
    const __m128i opaque = _mm_cmpeq_epi16(a, all), clear = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    const __m128i kept = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, mixed));
    return _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, kept));
  });
#endif
  for (; i < n; ++i) {
    const Rgba8 p = in[i];
    if (p.a == 255)
      out[i] = p;
    else if (p.a != 0)
      blendPlain(out[i], Texel{p.r, p.g, p.b, p.a});
  }
}

// One row of a shadow (black at `alpha`) over the target: a clear texel leaves the target as it is.
void shadeSpan(const Rgba8* in, Rgba8* out, int n, unsigned alpha) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i tint = _mm_set1_epi16(static_cast<short>(alpha)), all = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  i = fourAtATime(in, out, n, [&](__m128i s, __m128i d) {
    const __m128i a = div255x8(_mm_mullo_epi16(spreadAlpha(s), tint));
    return _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_sub_epi16(all, a), d)), _mm_and_si128(a, alphaLanes));
  });
#endif
  for (; i < n; ++i) {
    const unsigned a = div255(static_cast<unsigned>(in[i].a) * alpha);
    if (a == 0) continue;
    const unsigned k = 255 - a;
    Rgba8& d = out[i];
    d = {byte(static_cast<int>(div255(k * d.r))), byte(static_cast<int>(div255(k * d.g))),
         byte(static_cast<int>(div255(k * d.b))), byte(static_cast<int>(a + div255(k * d.a)))};
  }
}

// One row of a picture tinted some other way (a faded one, a coloured one) over the target.
void tintSpan(const Rgba8* in, Rgba8* out, int n, Rgba8 t) {
  int i = 0;
#if defined(__SSE2__)
  // No branches needed: a clear texel mixes in nothing, an opaque one premultiplies by one.
  const __m128i tint = _mm_set_epi16(t.a, t.b, t.g, t.r, t.a, t.b, t.g, t.r), all = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  i = fourAtATime(in, out, n, [&](__m128i s, __m128i d) {
    const __m128i m = div255x8(_mm_mullo_epi16(s, tint));
    const __m128i a = spreadAlpha(m);
    const __m128i premultiplied = div255x8(_mm_mullo_epi16(m, _mm_or_si128(a, alphaLanes)));
    return _mm_add_epi16(premultiplied, div255x8(_mm_mullo_epi16(_mm_sub_epi16(all, a), d)));
  });
#endif
  for (; i < n; ++i)
    if (in[i].a != 0) blendTinted(out[i], Texel{in[i].r, in[i].g, in[i].b, in[i].a}, t);
}

long long cross(SpriteCompositor::Point a, SpriteCompositor::Point b, int cx, int cy) {
  return static_cast<long long>(b.x - a.x) * (cy - a.y) - static_cast<long long>(b.y - a.y) * (cx - a.x);
}

// The fill rule that keeps a shared edge of two triangles from being painted twice.
bool topLeft(SpriteCompositor::Point a, SpriteCompositor::Point b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

}  // namespace

void SpriteCompositor::begin(Rgba8* target, int width, int height, int pitch, Rgba8 clear) {
  target_ = target;
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  for (int y = 0; y < height_; ++y) {
    Rgba8* row = target_ + static_cast<std::ptrdiff_t>(y) * pitch_;
    std::fill(row, row + width_, clear);
  }
}

void SpriteCompositor::taps(int srcSize, int dstSize, std::vector<Tap>& out) {
  out.resize(static_cast<std::size_t>(dstSize));
  // 16.16 fixed point: the first destination pixel's centre, in source pixels, less half a pixel.
  const int step = static_cast<int>((static_cast<std::uint32_t>(srcSize) << 16) / static_cast<std::uint32_t>(dstSize));
  int pos = static_cast<int>((static_cast<std::int64_t>(step) * 0x8000 + 0x8000) >> 16) - 0x8000;
  for (Tap& t : out) {
    if (pos < 0) {
      t = {0, 0, 0};
    } else {
      const int index = static_cast<int>(static_cast<std::uint32_t>(pos) >> 16);
      if (index > srcSize - 2)
        t = {srcSize - 1, srcSize - 1, 0};
      else
        t = {index, index + 1, static_cast<int>(static_cast<std::uint32_t>(pos >> 9) & (kOne - 1))};
    }
    pos += step;
  }
}

void SpriteCompositor::stretchPart(const TextureImage& texture, Rect src, int width, const std::vector<Tap>& cols,
                                   const std::vector<Tap>& rows, Rect part, Rgba8* out) {
  const int texW = texture.width(), texH = texture.height();
  // The picture's rows run from the bottom; `src` counts them from the top.
  auto sourceRow = [&](int fromTop) {
    return texture.data() + static_cast<std::ptrdiff_t>(texH - 1 - (src.y + fromTop)) * texW + src.x;
  };
  for (int j = part.y; j < part.y + part.h; ++j) {
    const Tap& ty = rows[static_cast<std::size_t>(j)];
    const Rgba8* a = sourceRow(ty.i0);
    const Rgba8* b = sourceRow(ty.i1);
    Rgba8* o = out + static_cast<std::ptrdiff_t>(j) * width + part.x;
    for (int i = part.x; i < part.x + part.w; ++i) {
      const Tap& tx = cols[static_cast<std::size_t>(i)];
      const Rgba8 p00 = a[tx.i0], p01 = a[tx.i1], p10 = b[tx.i0], p11 = b[tx.i1];
      if (p00 == p01 && p00 == p10 && p00 == p11) {
        *o++ = p00;  // inside a patch of one colour the mix is that colour
      } else if ((p00.a | p01.a | p10.a | p11.a) == 0) {
        *o++ = Rgba8{};  // outside the outline: nothing of it shows
      } else {
        const Texel t = mix(p00, p01, p10, p11, tx.frac, ty.frac);
        *o++ = {byte(t.r), byte(t.g), byte(t.b), byte(t.a)};
      }
    }
  }
}

namespace {

bool inside(const TextureImage& texture, SpriteCompositor::Rect src) {
  return src.w > 0 && src.h > 0 && src.x >= 0 && src.y >= 0 && src.x + src.w <= texture.width() &&
         src.y + src.h <= texture.height();
}

}  // namespace

void SpriteCompositor::stretch(const TextureImage& texture, Rect src, int width, int height, std::vector<Rgba8>& out) {
  out.assign(static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height)), Rgba8{});
  if (width <= 0 || height <= 0 || !inside(texture, src)) return;
  std::vector<Tap> cols, rows;
  taps(src.w, width, cols);
  taps(src.h, height, rows);
  stretchPart(texture, src, width, cols, rows, {0, 0, width, height}, out.data());
}

bool SpriteCompositor::restretch(const TextureImage& texture, Rect src, int width, int height, Rect changed,
                                 std::vector<Rgba8>& out) {
  if (width <= 0 || height <= 0 || !inside(texture, src)) return false;
  if (out.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
  // The changed pixels inside `src`, in its own pixels.
  const int x0 = std::max(changed.x, src.x) - src.x, x1 = std::min(changed.x + changed.w, src.x + src.w) - src.x;
  const int y0 = std::max(changed.y, src.y) - src.y, y1 = std::min(changed.y + changed.h, src.y + src.h) - src.y;
  if (x0 >= x1 || y0 >= y1) return true;
  std::vector<Tap> cols, rows;
  taps(src.w, width, cols);
  taps(src.h, height, rows);
  // The destination pixels that read any changed pixel: the taps run in order, so they lie together.
  auto reach = [](const std::vector<Tap>& t, int lo, int hi, int& first, int& last) {
    first = -1;
    for (int k = 0; k < static_cast<int>(t.size()); ++k) {
      const Tap& p = t[static_cast<std::size_t>(k)];
      if ((p.i0 >= lo && p.i0 < hi) || (p.i1 >= lo && p.i1 < hi)) {
        if (first < 0) first = k;
        last = k;
      }
    }
    return first >= 0;
  };
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!reach(cols, x0, x1, c0, c1) || !reach(rows, y0, y1, r0, r1)) return true;
  stretchPart(texture, src, width, cols, rows, {c0, r0, c1 - c0 + 1, r1 - r0 + 1}, out.data());
  return true;
}

void SpriteCompositor::blit(const Rgba8* pixels, int width, int height, int x, int y, Rgba8 tint) {
  if (!target_ || !pixels) return;
  const int x0 = std::max(0, x), x1 = std::min(width_, x + width);
  const int y0 = std::max(0, y), y1 = std::min(height_, y + height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
  const bool shade = tint.r == 0 && tint.g == 0 && tint.b == 0;  // a shadow: only its outline counts
  const int n = x1 - x0;
  for (int row = y0; row < y1; ++row) {
    const Rgba8* in = pixels + static_cast<std::ptrdiff_t>(row - y) * width + (x0 - x);
    Rgba8* out = target_ + static_cast<std::ptrdiff_t>(row) * pitch_ + x0;
    if (!tinted) {
      plainSpan(in, out, n);
    } else if (shade) {
      shadeSpan(in, out, n, tint.a);
    } else {
      tintSpan(in, out, n, tint);
    }
  }
}

void SpriteCompositor::triangle(const TextureImage& texture, Point origin, const Point (&dst)[3], Point src[3],
                                Rgba8 tint) {
  if (!target_) return;
  const Point d0 = dst[0], d1 = dst[1], d2 = dst[2];
  long long area = cross(d0, d1, d2.x, d2.y);
  if (area == 0) return;
  const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
  const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
  const int rx = minX >> 1, ry = minY >> 1;
  const int rw = (maxX - minX) >> 1, rh = (maxY - minY) >> 1;
  // Texel corners are inclusive: the far edge steps back one texel.
  const int srcMaxX = std::max({src[0].x, src[1].x, src[2].x}), srcMinX = std::min({src[0].x, src[1].x, src[2].x});
  const int srcMaxY = std::max({src[0].y, src[1].y, src[2].y}), srcMinY = std::min({src[0].y, src[1].y, src[2].y});
  for (int i = 0; i < 3; ++i) {
    if (srcMaxX > srcMinX && src[i].x == srcMaxX) --src[i].x;
    if (srcMaxY > srcMinY && src[i].y == srcMaxY) --src[i].y;
  }
  const int x0 = std::max(0, rx), x1 = std::min(width_, rx + rw);
  const int y0 = std::max(0, ry), y1 = std::min(height_, ry + rh);
  if (x0 >= x1 || y0 >= y1) return;

  const bool clockwise = area > 0;
  if (!clockwise) area = -area;
  const int sign = clockwise ? 1 : -1;
  const long long stepX0 = sign * ((d1.y - d2.y) * 2LL), stepX1 = sign * ((d2.y - d0.y) * 2LL),
                  stepX2 = sign * ((d0.y - d1.y) * 2LL);
  const long long stepY0 = sign * ((d2.x - d1.x) * 2LL), stepY1 = sign * ((d0.x - d2.x) * 2LL),
                  stepY2 = sign * ((d1.x - d0.x) * 2LL);
  // Edge values at the first covered pixel's centre.
  const int px = x0 * 2 + 1, py = y0 * 2 + 1;
  long long row0 = sign * cross(d1, d2, px, py), row1 = sign * cross(d2, d0, px, py),
            row2 = sign * cross(d0, d1, px, py);
  const int bias0 = topLeft(d1, d2, clockwise) ? 0 : -1, bias1 = topLeft(d2, d0, clockwise) ? 0 : -1,
            bias2 = topLeft(d0, d1, clockwise) ? 0 : -1;
  const long long s20x = src[0].x - src[2].x, s21x = src[1].x - src[2].x;
  const long long s20y = src[0].y - src[2].y, s21y = src[1].y - src[2].y;
  const long long s2ax = src[2].x * area, s2ay = src[2].y * area;
  const int texW = texture.width(), texH = texture.height();
  for (int y = y0; y < y1; ++y) {
    long long w0 = row0, w1 = row1, w2 = row2;
    Rgba8* out = target_ + static_cast<std::ptrdiff_t>(y) * pitch_;
    for (int x = x0; x < x1; ++x) {
      if (w0 + bias0 >= 0 && w1 + bias1 >= 0 && w2 + bias2 >= 0) {
        const int sx = static_cast<int>((w0 * s20x + w1 * s21x + s2ax) / area) - origin.x;
        const int sy = static_cast<int>((w0 * s20y + w1 * s21y + s2ay) / area) - origin.y;
        const int cx = std::clamp(sx, 0, texW - 1), cy = std::clamp(sy, 0, texH - 1);
        const Rgba8 p = texture.data()[static_cast<std::ptrdiff_t>(texH - 1 - cy) * texW + cx];
        blendTinted(out[x], Texel{p.r, p.g, p.b, p.a}, tint);
      }
      w0 += stepX0;
      w1 += stepX1;
      w2 += stepX2;
    }
    row0 += stepY0;
    row1 += stepY1;
    row2 += stepY2;
  }
}

}  // namespace tess::sdl
