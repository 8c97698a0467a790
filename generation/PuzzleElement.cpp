#include "generation/PuzzleElement.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace tess {

/// A mask and, for the piece-image size last asked for, where its stretched rows are not fully covered.
struct PuzzleElement::MaskCache::Mask {
  std::vector<float> values;
  int width = 0;
  int height = 0;

  // The pieces of one puzzle that share a mask also share their image size, so one sampling plan per
  // mask serves the whole grid.
  struct Run {
    int begin = 0, end = 0;  ///< result columns [begin, end)
    int values = -1;         ///< first entry in `partial`; −1 when the whole run is uncovered
  };
  struct Pattern {
    std::size_t firstRun = 0, runCount = 0;
  };
  struct Plan {
    int width = 0, height = 0;
    std::vector<std::size_t> rowPattern;  ///< per result row
    std::vector<Pattern> patterns;        ///< per distinct sampled mask row
    std::vector<Run> runs;
    std::vector<float> partial;
  };
  mutable Plan plan;

  const Plan& planFor(int w, int h) const {
    if (plan.width == w && plan.height == h) return plan;
    Plan p;
    p.width = w;
    p.height = h;
    p.rowPattern.resize(static_cast<std::size_t>(h));
    // Result column j samples mask column j·width / w; firstColumn[c] is the first j that samples c or a
    // later column, so mask columns [c0, c1) cover result columns [firstColumn[c0], firstColumn[c1]).
    std::vector<int> firstColumn(static_cast<std::size_t>(width) + 1);
    for (int c = 0; c <= width; ++c)
      firstColumn[static_cast<std::size_t>(c)] = static_cast<int>((static_cast<long long>(c) * w + width - 1) / width);
    const auto kind = [](float v) { return v == 1.0f ? 0 : (v == 0.0f ? 1 : 2); };
    int lastRow = -1;
    for (int i = 0; i < h; ++i) {
      const int row = static_cast<int>(static_cast<long long>(i) * height / h);
      const float* m = values.data() + static_cast<std::size_t>(row) * width;
      const bool sameAsLast = lastRow >= 0 && std::memcmp(m, values.data() + static_cast<std::size_t>(lastRow) * width,
                                                          static_cast<std::size_t>(width) * sizeof(float)) == 0;
      if (!sameAsLast) {
        Pattern pattern;
        pattern.firstRun = p.runs.size();
        int c = 0;
        while (c < width) {
          const int k = kind(m[c]);
          int end = c + 1;
          while (end < width && kind(m[end]) == k) ++end;
          const int begin = firstColumn[static_cast<std::size_t>(c)];
          const int stop = firstColumn[static_cast<std::size_t>(end)];
          if (k != 0 && begin < stop) {
            Run run{begin, stop, -1};
            if (k == 2) {
              run.values = static_cast<int>(p.partial.size());
              for (int j = begin; j < stop; ++j) p.partial.push_back(m[static_cast<long long>(j) * width / w]);
            }
            p.runs.push_back(run);
          }
          c = end;
        }
        pattern.runCount = p.runs.size() - pattern.firstRun;
        p.patterns.push_back(pattern);
      }
      lastRow = row;
      p.rowPattern[static_cast<std::size_t>(i)] = p.patterns.size() - 1;
    }
    plan = std::move(p);
    return plan;
  }
};

namespace {

int truncated(float v) { return static_cast<int>(v); }

int maskKey(int top, int left, int bottom, int right) {
  return (((top + 1) * 3 + (left + 1)) * 3 + (bottom + 1)) * 3 + (right + 1);
}

}  // namespace

PuzzleElement::PuzzleElement(std::int32_t _top, std::int32_t _left, std::int32_t _bottom, std::int32_t _right,
                             std::int32_t _baseSize, const TextureImage& _subElement, const PixelArray& _topPixels,
                             const PixelArray& _leftPixels)
    : top(_top), left(_left), bottom(_bottom), right(_right) {
  auto m = std::make_shared<MaskCache::Mask>();
  build(_baseSize, _subElement.width(), _subElement.height(), _topPixels, _leftPixels, &m->values);
  m->width = maskWidth;
  m->height = maskHeight;
  mask = std::move(m);
}

PuzzleElement::PuzzleElement(std::int32_t _top, std::int32_t _left, std::int32_t _bottom, std::int32_t _right,
                             std::int32_t _baseSize, const TextureImage& _subElement, const PixelArray& _topPixels,
                             const PixelArray& _leftPixels, MaskCache& _masks)
    : top(_top), left(_left), bottom(_bottom), right(_right) {
  std::shared_ptr<const MaskCache::Mask>& shared = _masks.masks_[maskKey(top, left, bottom, right)];
  if (shared) {
    // Same sides, same base size and knob: only the margins need working out again.
    build(_baseSize, _subElement.width(), _subElement.height(), _topPixels, _leftPixels, nullptr);
    assert(shared->width == maskWidth && shared->height == maskHeight);
    mask = shared;
    return;
  }
  auto m = std::make_shared<MaskCache::Mask>();
  build(_baseSize, _subElement.width(), _subElement.height(), _topPixels, _leftPixels, &m->values);
  m->width = maskWidth;
  m->height = maskHeight;
  shared = m;
  mask = std::move(m);
}

// Sets the sizes and margins and, when `out` is given, builds the mask into it.
void PuzzleElement::build(int B, int kw, int kh, const PixelArray& topPixels, const PixelArray& leftPixels,
                          std::vector<float>* out) {
  assert(top >= -1 && top <= 1 && left >= -1 && left <= 1 && bottom >= -1 && bottom <= 1 && right >= -1 && right <= 1 &&
         "a side is a knob (1), a hole (-1) or flat (0)");
  assert(B >= kw && "the cell must be at least as wide as the knob");
  assert(topPixels.size() == static_cast<std::size_t>(kw) * static_cast<std::size_t>(kh));
  assert(leftPixels.size() == topPixels.size());

  maskWidth = B;
  maskHeight = B;
  pixelOffset = RectF{0, 0, 0, 0};
  const float depth = static_cast<float>(kh);
  if (top == 1) {
    maskHeight += kh;
    pixelOffset.y = depth;
  }
  if (bottom == 1) {
    maskHeight += kh;
    pixelOffset.height = depth;
  }
  if (left == 1) {
    maskWidth += kh;
    pixelOffset.x = depth;
  }
  if (right == 1) {
    maskWidth += kh;
    pixelOffset.width = depth;
  }
  if (!out) return;

  const int ox = truncated(pixelOffset.x);
  const int oy = truncated(pixelOffset.y);
  const int c0 = (B - kw) / 2;
  const int mw = maskWidth, mh = maskHeight;
  std::vector<float>& m = *out;
  m.assign(static_cast<std::size_t>(mw) * static_cast<std::size_t>(mh), 0.0f);

  for (int row = mh - 1 - oy; row >= mh - B - oy; --row)
    for (int column = ox; column < ox + B; ++column) m[static_cast<std::size_t>(row) * mw + column] = 1.0f;

  const int squareBottom = mh - B - oy;  // the first row of the square (the bottom margin's height)
  if (top != 0) FillMask(ox + c0, mh - kh, ox + c0 + kw, mh, mw, m, topPixels, top, top);
  if (bottom != 0) FillMask(ox + c0, 0, ox + c0 + kw, kh, mw, m, topPixels, -bottom, bottom);
  if (left != 0) FillMask(0, squareBottom + c0, kh, squareBottom + c0 + kw, mw, m, leftPixels, left, left);
  if (right != 0) FillMask(mw - kh, squareBottom + c0, mw, squareBottom + c0 + kw, mw, m, leftPixels, -right, right);
}

void PuzzleElement::FillMask(int _x, int _y, int _width, int _height, int _rowWidth, std::vector<float>& _mask,
                             const PixelArray& _fill, int invertion, int _negative) {
  long long k = invertion >= 0 ? 0 : static_cast<long long>(_fill.size()) - 1;
  for (int row = _y; row < _height; ++row) {
    for (int column = _x; column < _width; ++column) {
      const std::size_t d = static_cast<std::size_t>(row) * static_cast<std::size_t>(_rowWidth) + column;
      const float a = _fill[static_cast<std::size_t>(k)].a;
      if (_negative >= 0)
        _mask[d] = a;
      else
        _mask[d] = _mask[d] * (1 - a);
      k += invertion;
    }
  }
}

void PuzzleElement::ApplyMask(PixelArray& _sourcePixels, TextureImage& _result) const {
  const int w = _result.width(), h = _result.height();
  assert(_sourcePixels.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const std::vector<float>& m = mask->values;
  for (int i = 0; i < h; ++i) {
    const int row = static_cast<int>(static_cast<long long>(i) * maskHeight / h);
    for (int j = 0; j < w; ++j) {
      const int column = static_cast<int>(static_cast<long long>(j) * maskWidth / w);
      _sourcePixels[static_cast<std::size_t>(i) * w + j].a *=
          m[static_cast<std::size_t>(row) * static_cast<std::size_t>(maskWidth) + column];
    }
  }
  _result.setPixels(0, 0, w, h, _sourcePixels.data());
  _result.apply();
}

void PuzzleElement::CutFromPicture(const TextureImage& _picture, int _x, int _y, TextureImage& _result) const {
  const int w = _result.width(), h = _result.height();
  assert(_x >= 0 && _y >= 0 && _x + w <= _picture.width() && _y + h <= _picture.height());
  // The float value a byte reads as, exactly as a float block read makes it.
  static const std::array<float, 256> byteToFloat = [] {
    std::array<float, 256> t{};
    for (int b = 0; b < 256; ++b)
      t[static_cast<std::size_t>(b)] = TextureImage::toRgba(Rgba8{0, 0, 0, static_cast<unsigned char>(b)}).a;
    return t;
  }();
  const MaskCache::Mask::Plan& plan = mask->planFor(w, h);
  // Clears the alpha byte of a pixel moved as one 32-bit word, whatever the byte order.
  static const std::uint32_t keepColour = [] {
    const Rgba8 m{255, 255, 255, 0};
    std::uint32_t v = 0;
    std::memcpy(&v, &m, sizeof v);
    return v;
  }();
  const std::size_t pictureWidth = static_cast<std::size_t>(_picture.width());
  for (int i = 0; i < h; ++i) {
    const Rgba8* src = _picture.data() + static_cast<std::size_t>(_y + i) * pictureWidth + _x;
    Rgba8* dst = _result.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(w);
    // Colours pass unchanged (a byte read as a float and written back is the same byte), and so does the
    // alpha wherever the coverage is 1; uncovered runs only lose their alpha, and only the soft edges
    // need the float product.
    const auto& pattern = plan.patterns[plan.rowPattern[static_cast<std::size_t>(i)]];
    int done = 0;
    for (std::size_t r = 0; r < pattern.runCount; ++r) {
      const auto& run = plan.runs[pattern.firstRun + r];
      std::memcpy(dst + done, src + done, static_cast<std::size_t>(run.begin - done) * sizeof(Rgba8));
      if (run.values < 0) {
        for (int j = run.begin; j < run.end; ++j) {
          std::uint32_t v;
          std::memcpy(&v, src + j, sizeof v);
          v &= keepColour;
          std::memcpy(static_cast<void*>(dst + j), &v, sizeof v);
        }
      } else {
        const float* cover = plan.partial.data() + run.values;
        for (int j = run.begin; j < run.end; ++j) {
          dst[j] = src[j];
          dst[j].a = TextureImage::toByte(byteToFloat[src[j].a] * cover[j - run.begin]);
        }
      }
      done = run.end;
    }
    std::memcpy(dst + done, src + done, static_cast<std::size_t>(w - done) * sizeof(Rgba8));
  }
  _result.apply();
}

float PuzzleElement::maskAt(int _column, int _row) const {
  assert(_column >= 0 && _row >= 0 && _column < maskWidth && _row < maskHeight);
  return mask->values[static_cast<std::size_t>(_row) * static_cast<std::size_t>(maskWidth) + _column];
}

const std::vector<float>& PuzzleElement::maskValues() const { return mask->values; }

}  // namespace tess
