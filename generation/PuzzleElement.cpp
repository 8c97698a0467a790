#include "generation/PuzzleElement.h"

#include <array>
#include <cassert>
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
    std::vector<int> column(static_cast<std::size_t>(w));
    for (int j = 0; j < w; ++j)
      column[static_cast<std::size_t>(j)] = static_cast<int>(static_cast<long long>(j) * width / w);
    int lastRow = -1;
    for (int i = 0; i < h; ++i) {
      const int row = static_cast<int>(static_cast<long long>(i) * height / h);
      if (row != lastRow) {
        lastRow = row;
        Pattern pattern;
        pattern.firstRun = p.runs.size();
        const float* m = values.data() + static_cast<std::size_t>(row) * width;
        int j = 0;
        while (j < w) {
          const float v = m[column[static_cast<std::size_t>(j)]];
          if (v == 1.0f) {
            ++j;
            continue;
          }
          Run run;
          run.begin = j;
          if (v == 0.0f) {
            while (j < w && m[column[static_cast<std::size_t>(j)]] == 0.0f) ++j;
          } else {
            run.values = static_cast<int>(p.partial.size());
            while (j < w) {
              const float u = m[column[static_cast<std::size_t>(j)]];
              if (u == 0.0f || u == 1.0f) break;
              p.partial.push_back(u);
              ++j;
            }
          }
          run.end = j;
          p.runs.push_back(run);
        }
        pattern.runCount = p.runs.size() - pattern.firstRun;
        p.patterns.push_back(pattern);
      }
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
  const std::size_t pictureWidth = static_cast<std::size_t>(_picture.width());
  for (int i = 0; i < h; ++i) {
    const Rgba8* src = _picture.data() + static_cast<std::size_t>(_y + i) * pictureWidth + _x;
    Rgba8* dst = _result.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(w);
    // Colours pass unchanged (a byte read as a float and written back is the same byte), and so does
    // the alpha wherever the coverage is 1; only the runs below need arithmetic.
    std::memcpy(dst, src, static_cast<std::size_t>(w) * sizeof(Rgba8));
    const auto& pattern = plan.patterns[plan.rowPattern[static_cast<std::size_t>(i)]];
    for (std::size_t r = 0; r < pattern.runCount; ++r) {
      const auto& run = plan.runs[pattern.firstRun + r];
      if (run.values < 0) {
        for (int j = run.begin; j < run.end; ++j) dst[j].a = 0;
      } else {
        const float* cover = plan.partial.data() + run.values - run.begin;
        for (int j = run.begin; j < run.end; ++j) dst[j].a = TextureImage::toByte(byteToFloat[dst[j].a] * cover[j]);
      }
    }
  }
  _result.apply();
}

float PuzzleElement::maskAt(int _column, int _row) const {
  assert(_column >= 0 && _row >= 0 && _column < maskWidth && _row < maskHeight);
  return mask->values[static_cast<std::size_t>(_row) * static_cast<std::size_t>(maskWidth) + _column];
}

const std::vector<float>& PuzzleElement::maskValues() const { return mask->values; }

}  // namespace tess
