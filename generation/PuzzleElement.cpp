#include "generation/PuzzleElement.h"

#include "generation/PieceMemory.h"
#include "generation/ThreadShares.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tess {

/// A mask and where its rows are not fully covered.
struct PuzzleElement::MaskCache::Mask {
  std::shared_ptr<float> storage;  ///< `width` × `height` values, row by row from the bottom
  const float* values = nullptr;
  int width = 0;
  int height = 0;

  // Runs of mask columns that are uncovered or only partly covered, per mask row. They do not depend on
  // where a piece lies on the picture, so every piece sharing the mask shares them; only the stretch of
  // units over pixels is worked out per piece.
  struct Run {
    int begin = 0, end = 0;  ///< mask columns [begin, end)
    int values = -1;         ///< first of its coverage values in `partial`; −1 when uncovered throughout
  };
  struct RowRuns {
    std::size_t first = 0, count = 0;
  };
  mutable std::vector<RowRuns> rows;
  mutable std::vector<Run> runs;
  mutable std::vector<float> partial;  ///< the soft edges' values side by side, close at hand while cutting

  void findRuns() const {
    if (!rows.empty() || height == 0) return;
    rows.resize(static_cast<std::size_t>(height));
    const auto kind = [](float v) { return v == 1.0f ? 0 : (v == 0.0f ? 1 : 2); };
    for (int r = 0; r < height; ++r) {
      const float* m = values + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
      // Most rows of the square equal the row below; they share its runs.
      if (r > 0 && std::memcmp(m, m - width, static_cast<std::size_t>(width) * sizeof(float)) == 0) {
        rows[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r) - 1];
        continue;
      }
      RowRuns row;
      row.first = runs.size();
      int c = 0;
      while (c < width) {
        const float v = m[c];
        const int k = kind(v);
        int end = c + 1;
        if (k != 2) {
          // Full and empty stretches are long: compare eight values at a time.
          while (end + 8 <= width) {
            bool same = true;
            for (int n = 0; n < 8; ++n) same &= m[end + n] == v;
            if (!same) break;
            end += 8;
          }
          while (end < width && m[end] == v) ++end;
        } else {
          while (end < width && kind(m[end]) == 2) ++end;
        }
        if (k == 1) runs.push_back(Run{c, end, -1});
        if (k == 2) {
          runs.push_back(Run{c, end, static_cast<int>(partial.size())});
          partial.insert(partial.end(), m + c, m + end);
        }
        c = end;
      }
      row.count = runs.size() - row.first;
      rows[static_cast<std::size_t>(r)] = row;
    }
  }
};

namespace {

int truncated(float v) { return static_cast<int>(v); }

/// ⌊(start + k) · num / den⌋ for k = 0, 1, 2, … (start ≥ 0), one step at a time without dividing.
class UnitWalk {
 public:
  UnitWalk(long long start, long long num, long long den)
      : q_(start * num / den), r_(start * num % den), stepQ_(num / den), stepR_(num % den), den_(den) {}
  int next() {
    const long long v = q_;
    q_ += stepQ_;
    r_ += stepR_;
    if (r_ >= den_) {
      ++q_;
      r_ -= den_;
    }
    return static_cast<int>(v);
  }

 private:
  long long q_, r_, stepQ_, stepR_, den_;
};

int maskKey(int top, int left, int bottom, int right) {
  return (((top + 1) * 3 + (left + 1)) * 3 + (bottom + 1)) * 3 + (right + 1);
}

}  // namespace

std::shared_ptr<float> PuzzleElement::MaskCache::room(std::size_t _floats, std::size_t _all) {
  if (!block_) {
    // Where bytes never written cost nothing, the block holds any cut's masks; elsewhere each mask is
    // made on its own.
    if (!PieceMemory::mapped()) return nullptr;
    blockFloats_ = _all;
    block_ = PieceMemory::obtain(blockFloats_ * sizeof(float));
    if (!block_) blockFloats_ = 0;
  }
  if (usedFloats_ + _floats > blockFloats_) return nullptr;
  float* at = static_cast<float*>(block_.get()) + usedFloats_;
  usedFloats_ += (_floats + 15) / 16 * 16;  // each mask on a 64-byte boundary
  return std::shared_ptr<float>(block_, at);
}

std::shared_ptr<PuzzleElement::MaskCache::Mask> PuzzleElement::roomForMask(int baseSize, const TextureImage& subElement,
                                                                           const PixelArray& topPixels,
                                                                           const PixelArray& leftPixels,
                                                                           MaskCache* cache) {
  build(baseSize, subElement.width(), subElement.height(), topPixels, leftPixels, nullptr);  // the sizes only
  auto m = std::make_shared<MaskCache::Mask>();
  m->width = maskWidth;
  m->height = maskHeight;
  const std::size_t count = static_cast<std::size_t>(maskWidth) * static_cast<std::size_t>(maskHeight);
  // All 81 side combinations together: a mask is B wide, plus the knob depth for a left and for a right
  // knob, so the nine left-right pairs add up to 9 B + 6 depths across, and the same holds downwards.
  const std::size_t across = 9 * static_cast<std::size_t>(baseSize) + 6 * static_cast<std::size_t>(subElement.height());
  if (cache) m->storage = cache->room(count, across * across + 81 * 16);
  if (!m->storage) {
    auto own = std::make_shared<std::vector<float>>(count);
    float* first = own->data();
    m->storage = std::shared_ptr<float>(std::move(own), first);
  }
  m->values = m->storage.get();
  return m;
}

std::shared_ptr<PuzzleElement::MaskCache::Mask> PuzzleElement::newMask(int baseSize, const TextureImage& subElement,
                                                                       const PixelArray& topPixels,
                                                                       const PixelArray& leftPixels, MaskCache* cache) {
  std::shared_ptr<MaskCache::Mask> m = roomForMask(baseSize, subElement, topPixels, leftPixels, cache);
  build(baseSize, subElement.width(), subElement.height(), topPixels, leftPixels, m->storage.get());
  return m;
}

void PuzzleElement::PrepareMasks(const std::vector<Sides>& _sides, std::int32_t _baseSize,
                                 const TextureImage& _subElement, const PixelArray& _topPixels,
                                 const PixelArray& _leftPixels, MaskCache& _masks, std::size_t _threads) {
  // The room for each new mask is taken here, in order; the values are built side by side.
  std::vector<PuzzleElement> builders;
  std::vector<std::shared_ptr<MaskCache::Mask>> made;
  builders.reserve(81);  // sides are −1, 0 or 1: 81 combinations at most
  made.reserve(81);
  for (const Sides& sides : _sides) {
    std::shared_ptr<const MaskCache::Mask>& slot =
        _masks.masks_[maskKey(sides.top, sides.left, sides.bottom, sides.right)];
    if (slot) continue;
    builders.push_back(PuzzleElement(sides));
    std::shared_ptr<MaskCache::Mask> m =
        builders.back().roomForMask(_baseSize, _subElement, _topPixels, _leftPixels, &_masks);
    made.push_back(m);
    slot = std::move(m);
  }
  const int kw = _subElement.width(), kh = _subElement.height();
  constexpr std::size_t kMasksPerThread = 4;  // a small grid's few masks are not worth a thread
  ThreadShares::run(std::max<std::size_t>(1, std::min(_threads, made.size() / kMasksPerThread)),
                    [&](std::size_t first, std::size_t step) {
                      for (std::size_t i = first; i < made.size(); i += step) {
                        builders[i].build(_baseSize, kw, kh, _topPixels, _leftPixels, made[i]->storage.get());
                        made[i]->findRuns();
                      }
                    });
}

PuzzleElement::PuzzleElement(std::int32_t _top, std::int32_t _left, std::int32_t _bottom, std::int32_t _right,
                             std::int32_t _baseSize, const TextureImage& _subElement, const PixelArray& _topPixels,
                             const PixelArray& _leftPixels)
    : top(_top), left(_left), bottom(_bottom), right(_right) {
  mask = newMask(_baseSize, _subElement, _topPixels, _leftPixels, nullptr);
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
  std::shared_ptr<const MaskCache::Mask> made = newMask(_baseSize, _subElement, _topPixels, _leftPixels, &_masks);
  shared = made;
  mask = std::move(made);
}

// Sets the sizes and margins and, when `out` is given, builds the mask into it.
void PuzzleElement::build(int B, int kw, int kh, const PixelArray& topPixels, const PixelArray& leftPixels,
                          float* out) {
  assert(top >= -1 && top <= 1 && left >= -1 && left <= 1 && bottom >= -1 && bottom <= 1 && right >= -1 && right <= 1 &&
         "a side is a knob (1), a hole (-1) or flat (0)");
  // A knob or hole outside the cell would be cut beyond the mask: refused as the generation's failure.
  if (B < kw || B < kh)
    throw std::runtime_error("The knob-shape image (" + std::to_string(kw) + "x" + std::to_string(kh) +
                             " pixels) does not fit a piece's cell of " + std::to_string(B) + " pixels");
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
  float* const m = out;
  std::fill(m, m + static_cast<std::size_t>(mw) * static_cast<std::size_t>(mh), 0.0f);

  for (int row = mh - 1 - oy; row >= mh - B - oy; --row)
    for (int column = ox; column < ox + B; ++column) m[static_cast<std::size_t>(row) * mw + column] = 1.0f;

  const int squareBottom = mh - B - oy;  // the first row of the square (the bottom margin's height)
  if (top != 0) FillMask(ox + c0, mh - kh, ox + c0 + kw, mh, mw, m, topPixels, top, top);
  if (bottom != 0) FillMask(ox + c0, 0, ox + c0 + kw, kh, mw, m, topPixels, -bottom, bottom);
  if (left != 0) FillMask(0, squareBottom + c0, kh, squareBottom + c0 + kw, mw, m, leftPixels, left, left);
  if (right != 0) FillMask(mw - kh, squareBottom + c0, mw, squareBottom + c0 + kw, mw, m, leftPixels, -right, right);
}

void PuzzleElement::FillMask(int _x, int _y, int _width, int _height, int _rowWidth, float* _mask,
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
  const float* m = mask->values;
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

PuzzleElement::Block PuzzleElement::BlockOn(const PictureUnits& _units, int _x, int _y) const {
  assert(maskWidth == _units.baseSize + truncated(pixelOffset.x) + truncated(pixelOffset.width) &&
         maskHeight == _units.baseSize + truncated(pixelOffset.y) + truncated(pixelOffset.height) &&
         "the picture's units are for another base size");
  const long long unitLeft = static_cast<long long>(_x) * _units.baseSize - truncated(pixelOffset.x);
  const long long unitTop = static_cast<long long>(_y) * _units.baseSize - truncated(pixelOffset.y);
  const int firstColumn = _units.firstColumn(unitLeft);
  const int topRow = _units.firstRow(unitTop);
  const int bottomRow = _units.firstRow(unitTop + maskHeight);  // exclusive, from the top
  Block b;
  b.x = firstColumn;
  b.width = _units.firstColumn(unitLeft + maskWidth) - firstColumn;
  b.y = _units.height - bottomRow;
  b.height = bottomRow - topRow;
  return b;
}

TexturePtr PuzzleElement::CutFromPicture(const TextureImage& _picture, const PictureUnits& _units, int _x,
                                         int _y) const {
  const Block b = BlockOn(_units, _x, _y);
  if (b.width < 1 || b.height < 1) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * sizeof(Rgba8);
  // Not cleared first: the cut writes every pixel once.
  std::shared_ptr<Rgba8> pixels(static_cast<Rgba8*>(::operator new(bytes)), [](Rgba8* p) { ::operator delete(p); });
  return CutFromPicture(_picture, _units, _x, _y, std::move(pixels));
}

TexturePtr PuzzleElement::CutFromPicture(const TextureImage& _picture, const PictureUnits& _units, int _x, int _y,
                                         std::shared_ptr<Rgba8> _pixels) const {
  assert(_picture.width() == _units.width && _picture.height() == _units.height);
  const Block b = BlockOn(_units, _x, _y);
  if (b.width < 1 || b.height < 1 || !_pixels) return nullptr;
  const int w = b.width, h = b.height;
  const int unitLeft = _x * _units.baseSize - truncated(pixelOffset.x);
  const int unitTop = _y * _units.baseSize - truncated(pixelOffset.y);

  // The float value a byte reads as, exactly as a float block read makes it.
  static const std::array<float, 256> byteToFloat = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v)
      t[static_cast<std::size_t>(v)] = TextureImage::toRgba(Rgba8{0, 0, 0, static_cast<unsigned char>(v)}).a;
    return t;
  }();
  // Clears the alpha byte of a pixel moved as one 32-bit word, whatever the byte order.
  static const std::uint32_t keepColour = [] {
    const Rgba8 m{255, 255, 255, 0};
    std::uint32_t v = 0;
    std::memcpy(&v, &m, sizeof v);
    return v;
  }();

  // This piece's stretch of units over pixels, walked without a division per step: the mask column of
  // each block column, the first block column of each mask column (mask columns [c0, c1) cover block
  // columns [firstColumn[c0], firstColumn[c1])) and the mask row of each block row.
  std::vector<int> scratch(static_cast<std::size_t>(w) + static_cast<std::size_t>(maskWidth) + 1 +
                           static_cast<std::size_t>(h));
  int* const maskColumn = scratch.data();
  int* const firstColumn = maskColumn + w;
  int* const maskRow = firstColumn + maskWidth + 1;
  {
    UnitWalk walk(b.x, static_cast<long long>(_units.cols) * _units.baseSize, _units.width);
    for (int j = 0; j < w; ++j) maskColumn[j] = walk.next() - unitLeft;
  }
  for (int c = 0, j = 0; c <= maskWidth; ++c) {
    while (j < w && maskColumn[j] < c) ++j;
    firstColumn[c] = j;
  }
  {
    // Texture rows and mask rows count from the bottom, units from the top: walk down from the top row.
    UnitWalk walk(_units.height - (b.y + h), static_cast<long long>(_units.rows) * _units.baseSize, _units.height);
    for (int i = h - 1; i >= 0; --i) {
      const int fromTop = walk.next() - unitTop;
      assert(fromTop >= 0 && fromTop < maskHeight);
      maskRow[i] = maskHeight - 1 - fromTop;
    }
  }

  mask->findRuns();
  const std::size_t pictureWidth = static_cast<std::size_t>(_picture.width());
  // The piece's memory is written once, row by row, never cleared first.
  Rgba8* const pixels = _pixels.get();
  for (int i = 0; i < h; ++i) {
    const int pictureRow = b.y + i;
    const std::size_t r = static_cast<std::size_t>(maskRow[i]);
    // Colours pass unchanged (a byte read as a float and written back is the same byte), and so does the
    // alpha wherever the coverage is 1: the row is copied whole, then uncovered runs lose their alpha and
    // only the soft edges need the float product.
    const Rgba8* src = _picture.data() + static_cast<std::size_t>(pictureRow) * pictureWidth + b.x;
    Rgba8* dst = pixels + static_cast<std::size_t>(i) * static_cast<std::size_t>(w);
    std::memcpy(static_cast<void*>(dst), src, static_cast<std::size_t>(w) * sizeof(Rgba8));
    const MaskCache::Mask::RowRuns& row = mask->rows[r];
    for (std::size_t n = 0; n < row.count; ++n) {
      const MaskCache::Mask::Run& run = mask->runs[row.first + n];
      const int begin = firstColumn[run.begin];
      const int end = firstColumn[run.end];
      if (run.values < 0) {
        for (int j = begin; j < end; ++j) {
          std::uint32_t v;
          std::memcpy(&v, dst + j, sizeof v);
          v &= keepColour;
          std::memcpy(static_cast<void*>(dst + j), &v, sizeof v);
        }
      } else {
        const float* cover = mask->partial.data() + run.values - run.begin;
        for (int j = begin; j < end; ++j) dst[j].a = TextureImage::toByte(byteToFloat[dst[j].a] * cover[maskColumn[j]]);
      }
    }
  }
  return std::make_shared<TextureImage>(w, h, std::move(_pixels));
}

void PuzzleElement::PrepareCut() const {
  if (mask) mask->findRuns();
}

float PuzzleElement::maskAt(int _column, int _row) const {
  assert(_column >= 0 && _row >= 0 && _column < maskWidth && _row < maskHeight);
  return mask->values[static_cast<std::size_t>(_row) * static_cast<std::size_t>(maskWidth) + _column];
}

std::vector<float> PuzzleElement::maskValues() const {
  return std::vector<float>(
      mask->values, mask->values + static_cast<std::size_t>(mask->width) * static_cast<std::size_t>(mask->height));
}

}  // namespace tess
