#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/detail/ColourMatch.h"
#include "texture/detail/PixelConversion.h"
#include "texture/detail/ResultWriting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tess {

using namespace detail;

namespace {

// Ceiling as an integer, for |v| well inside the int range; branch-free so that row loops vectorise.
inline int ceilToInt(float v) {
  const int t = static_cast<int>(v);  // towards zero: the ceiling already for v ≤ 0
  return t + (static_cast<float>(t) < v ? 1 : 0);
}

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

}  // namespace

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

}  // namespace tess
