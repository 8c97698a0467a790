/*
 * Combines pictures pixel by pixel: takes alpha from a mask, lays one picture over another by a
 * boolean rule, and outlines transparent edges and the picture border. New textures come from
 * buildTexture, whose callbacks append the pixels row by row from row 0; one ApplyMask overload
 * writes into the caller's array and texture instead. Stroke works on a float copy, sends each
 * edge hit through BlendColors and converts to bytes only at the end.
 */
#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/detail/PixelConversion.h"
#include "texture/detail/ResultWriting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tess {

using namespace detail;

namespace {

// Source column → mask column of the nearest-lower stretch, for every source column.
std::vector<int> stretchIndex(int size, int maskSize) {
  std::vector<int> index(static_cast<std::size_t>(size));
  // The 64-bit product keeps i * maskSize from overflowing int. As i < size, the quotient stays
  // below maskSize: size 4 over maskSize 6 gives 0, 1, 3, 4.
  for (int i = 0; i < size; ++i) index[i] = static_cast<int>(static_cast<std::int64_t>(i) * maskSize / size);
  return index;
}

}  // namespace

// The mask's alpha replaces the source's rather than multiplying it. The mask is stretched to the
// source, so the two may differ in size.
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
  // The loop below indexes _sourcePixels by _result's size, and the transform writes one pixel of
  // _result per array entry, so a mismatch would run past one of the buffers.
  if (_sourcePixels.size() != area(w, h)) {
    Log::current().warning("ApplyMask is impossible! _sourcePixels should hold as many pixels as _result");
    return;
  }
  const std::vector<int> mx = stretchIndex(w, _mask.width());
  for (int y = 0; y < h; ++y) {
    const int my = static_cast<int>(static_cast<std::int64_t>(_mask.height()) * y / h);
    const Rgba8* maskRow = _mask.data() + static_cast<std::size_t>(my) * _mask.width();
    Rgba* row = _sourcePixels.data() + static_cast<std::size_t>(y) * w;
    // Written into the caller's array, so the new alpha remains there after the call.
    for (int x = 0; x < w; ++x) row[x].a = static_cast<float>(maskRow[mx[x]].a) * kByteToFloat;
  }
  std::transform(_sourcePixels.begin(), _sourcePixels.end(), _result.data(), storePixel);
  _result.apply();
}

TexturePtr TextureUtility::ApplyBooleanOperation(BooleanOperation _operationType, const TextureImage& _base,
                                                 const TextureImage& _addition, Vec2 _additionOffset) {
  // Far-off or non-numeric offsets would ask for a canvas no device can hold.
  constexpr float kMaxOffset = 16384;
  // The negated <= also refuses NaN, for which each comparison is false; the limit keeps the int
  // casts below in range.
  if (!(std::fabs(_additionOffset.x) <= kMaxOffset && std::fabs(_additionOffset.y) <= kMaxOffset)) {
    Log::current().warning("ApplyBooleanOperation is impossible! _additionOffset is too far away");
    return nullptr;
  }
  const int bw = _base.width(), bh = _base.height(), aw = _addition.width(), ah = _addition.height();
  const int ox = static_cast<int>(std::ceil(_additionOffset.x));
  const int oy = static_cast<int>(std::ceil(_additionOffset.y));
  // With bw 10, aw 4 and ox 8, ex is 2 and sw 12: the base fills columns 0 to 9, the addition 8 to
  // 11. For either sign of the offset bx + bw and ax + aw stay within sw, and likewise for rows,
  // so the overlay loops need no bounds checks.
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
          // Any non-zero alpha counts as covered, however faint, and the addition's pixel is
          // copied whole, without mixing.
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
    // Taken only after the last insert, since growing the vector could move its storage.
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
        // Read before the overwrite, which replaces the base's alpha. Where both pictures cover a
        // pixel, the addition's colour is left with alpha 0.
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
        // Looks exactly l pixels away in four directions, or for the border at that distance. Step
        // 0 sees p itself, which has just passed the alpha test, so only the border can hit. Each
        // step that hits blends again: with _thickness 3 and Additive, an inner pixel with
        // transparent neighbours at distances 1 and 2 takes _color twice, as long as its alpha
        // stays above 0.01.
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

// The arithmetic modes treat alpha like the colour channels and clamp nothing. Normal returns
// _color2 whole, with no mixing by alpha; an unknown mode leaves _color1 unchanged.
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
