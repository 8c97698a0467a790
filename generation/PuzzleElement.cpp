#include "generation/PuzzleElement.h"

#include "generation/KnobShape.h"
#include "generation/ThreadShares.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tess {

/// The knob-shape image as the masks read it: the coverage of each pixel of the knob of a top side and of
/// the same image turned for a left side.
struct PuzzleElement::MaskCache::Knob {
  int width = 0, height = 0;
  std::vector<float> top, left;

  Knob(int _width, int _height, const PixelArray& _top, const PixelArray& _left) : width(_width), height(_height) {
    top.reserve(_top.size());
    left.reserve(_left.size());
    for (const Rgba& p : _top) top.push_back(p.a);
    for (const Rgba& p : _left) left.push_back(p.a);
  }
};

/// A mask and where its rows are not fully covered. The cut needs only the rows' runs, which are found
/// one mask row at a time; all the values together are made only when asked for.
struct PuzzleElement::MaskCache::Mask {
  int width = 0;
  int height = 0;
  Sides sides;
  int baseSize = 0;
  int squareLeft = 0;    ///< the square's first column (the left margin)
  int squareBottom = 0;  ///< the square's first row (the bottom margin)
  /// What each side stamps, in the order top, bottom, left, right: the knob's size along its side and its
  /// depth, where it starts after the square's first column or row, and its coverage (the knob image's
  /// floats, or the shape of the edge's own knob).
  struct SideStamp {
    int along = 0, depth = 0, start = 0;
    const float* floats = nullptr;
    const KnobShape* shape = nullptr;
  };
  std::array<SideStamp, 4> side;
  std::shared_ptr<const Knob> knob;  ///< owns the floats of every side, where the knob image is stamped
  SideKnobs edges;                   ///< own the shapes of the sides, where each edge has its own knob
  /// Each edge has its own knob: the rows' runs are laid out from the shapes' as the cut needs them,
  /// instead of being found once and kept.
  bool shaped = false;

  /// Every side stamping the knob image, centred.
  void stampKnobImage(std::shared_ptr<const Knob> _knob) {
    knob = std::move(_knob);
    const int start = (baseSize - knob->width) / 2;
    side[0] = side[1] = SideStamp{knob->width, knob->height, start, knob->top.data(), nullptr};
    side[2] = side[3] = SideStamp{knob->width, knob->height, start, knob->left.data(), nullptr};
  }
  /// Each side stamping its edge's own knob.
  void stampEdges(SideKnobs _edges) {
    edges = std::move(_edges);
    shaped = true;
    const auto of = [](const EdgeKnob& e) {
      return e.shape ? SideStamp{e.shape->along(), e.shape->depth(), e.start, nullptr, e.shape.get()} : SideStamp{};
    };
    side = {of(edges.top), of(edges.bottom), of(edges.left), of(edges.right)};
    laidCount = stamps(laidStamps);
  }

  // Runs of mask columns that are uncovered or only partly covered, per mask row. They do not depend on
  // where a piece lies on the picture, so every piece sharing the mask shares them; only the stretch of
  // units over pixels is worked out per piece.
  struct Run {
    int begin = 0, end = 0;  ///< mask columns [begin, end)
    int values = -1;         ///< first of its coverage values in `partial`; −1 when uncovered throughout
  };
  struct RowRuns {
    std::uint32_t first = 0, count = 0;
  };
  std::vector<RowRuns> rows;
  std::vector<Run> runs;
  std::vector<float> partial;  ///< the soft edges' values side by side, close at hand while cutting

  /// One side's stamp: the rectangle [x0, x1) × [y0, y1) of the mask and how the knob image fills it.
  struct Stamp {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const float* floats = nullptr;
    const KnobShape* shape = nullptr;
    int invertion = 0, negative = 0;
    bool betweenColumns = false;  ///< a left or right side
  };
  std::array<Stamp, 4> laidStamps;  ///< the sides' stamps, where each edge has its own knob (sizes set first)
  int laidCount = 0;
  /// The stamps of the sides that are not flat, in the order top, bottom, left, right.
  int stamps(std::array<Stamp, 4>& out) const {
    const SideStamp &t = side[0], &b = side[1], &l = side[2], &r = side[3];
    int n = 0;
    if (sides.top != 0)
      out[n++] = Stamp{squareLeft + t.start,
                       height - t.depth,
                       squareLeft + t.start + t.along,
                       height,
                       t.floats,
                       t.shape,
                       sides.top,
                       sides.top};
    if (sides.bottom != 0)
      out[n++] = Stamp{squareLeft + b.start, 0,           squareLeft + b.start + b.along, b.depth, b.floats, b.shape,
                       -sides.bottom,        sides.bottom};
    if (sides.left != 0)
      out[n++] = Stamp{0,          squareBottom + l.start,
                       l.depth,    squareBottom + l.start + l.along,
                       l.floats,   l.shape,
                       sides.left, sides.left,
                       true};
    if (sides.right != 0)
      out[n++] = Stamp{width - r.depth,
                       squareBottom + r.start,
                       width,
                       squareBottom + r.start + r.along,
                       r.floats,
                       r.shape,
                       -sides.right,
                       sides.right,
                       true};
    return n;
  }

  bool inSquare(int r) const { return r >= squareBottom && r < squareBottom + baseSize; }

  /// Mask row `r` (0 at the bottom) into `out`: cleared, the square filled with 1, then the sides
  /// stamped in order, exactly as the whole mask is built.
  void buildRow(int r, float* out, const std::array<Stamp, 4>& s, int n) const {
    std::fill(out, out + width, 0.0f);
    if (inSquare(r)) std::fill(out + squareLeft, out + squareLeft + baseSize, 1.0f);
    for (int i = 0; i < n; ++i) FillMask(s[static_cast<std::size_t>(i)], r, out);
  }

  /// Row `r` of one side's stamp, if it crosses that row: the knob's coverage replaces the old value, a
  /// hole's leaves (1 − coverage) of it. The knob image is walked forwards, or backwards (turned half a
  /// turn) when `invertion` is −1.
  static void FillMask(const Stamp& s, int r, float* out) {
    if (r < s.y0 || r >= s.y1) return;
    const long long across = s.x1 - s.x0;
    const long long size = across * (s.y1 - s.y0);
    long long k = (s.invertion >= 0 ? 0 : size - 1) + static_cast<long long>(r - s.y0) * across * s.invertion;
    for (int column = s.x0; column < s.x1; ++column) {
      const float a = s.floats[k];
      if (s.negative >= 0)
        out[column] = a;
      else
        out[column] = out[column] * (1 - a);
      k += s.invertion;
    }
  }

  /// Room reused from mask to mask while their runs are found, so that each mask keeps exactly what it needs.
  struct Scratch {
    std::vector<Run> runs;
    std::vector<float> partial, row, below;
  };
  void findRuns() {
    Scratch scratch;
    findRuns(scratch);
  }
  void findRuns(Scratch& scratch) {
    if (shaped || !rows.empty() || height == 0) return;
    scratch.runs.clear();
    scratch.partial.clear();
    findRunsInto(scratch);
    runs.assign(scratch.runs.begin(), scratch.runs.end());
    partial.assign(scratch.partial.begin(), scratch.partial.end());
  }
  void findRunsInto(Scratch& scratch) {
    rows.resize(static_cast<std::size_t>(height));
    std::array<Stamp, 4> s;
    const int n = stamps(s);
    const auto stamped = [&](int r) {
      for (int i = 0; i < n; ++i)
        if (r >= s[static_cast<std::size_t>(i)].y0 && r < s[static_cast<std::size_t>(i)].y1) return true;
      return false;
    };
    std::vector<float>& row = scratch.row;
    std::vector<float>& below = scratch.below;
    row.resize(static_cast<std::size_t>(width));
    below.resize(static_cast<std::size_t>(width));
    bool belowStamped = true;
    for (int r = 0; r < height; ++r) {
      const bool plain = !stamped(r);
      // Rows no side touches are the same as the row below when both lie in the square or both outside.
      if (r > 0 && plain && !belowStamped && inSquare(r) == inSquare(r - 1)) {
        rows[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r) - 1];
        continue;
      }
      belowStamped = !plain;
      buildRow(r, row.data(), s, n);
      // Most rows of the square equal the row below; they share its runs.
      if (r > 0 && std::memcmp(row.data(), below.data(), row.size() * sizeof(float)) == 0) {
        rows[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r) - 1];
        continue;
      }
      rows[static_cast<std::size_t>(r)] = findRowRuns(row.data(), scratch.runs, scratch.partial);
      row.swap(below);
    }
  }

  RowRuns findRowRuns(const float* m, std::vector<Run>& into, std::vector<float>& values) const {
    const auto kind = [](float v) { return v == 1.0f ? 0 : (v == 0.0f ? 1 : 2); };
    RowRuns row;
    row.first = static_cast<std::uint32_t>(into.size());
    int c = 0;
    while (c < width) {
      const float v = m[c];
      const int k = kind(v);
      int end = c + 1;
      if (k != 2) {
        // Full and empty stretches are long: compare eight values at a time.
        while (end + 8 <= width) {
          bool same = true;
          for (int i = 0; i < 8; ++i) same &= m[end + i] == v;
          if (!same) break;
          end += 8;
        }
        while (end < width && m[end] == v) ++end;
      } else {
        while (end < width && kind(m[end]) == 2) ++end;
      }
      if (k == 1) into.push_back(Run{c, end, -1});
      if (k == 2) {
        into.push_back(Run{c, end, static_cast<int>(values.size())});
        values.insert(values.end(), m + c, m + end);
      }
      c = end;
    }
    row.count = static_cast<std::uint32_t>(into.size() - row.first);
    return row;
  }

  /// A stretch of one mask row that is not fully covered, as the cut reads it: uncovered where `values` is
  /// null, else the coverage of mask column c is values[c − `valuesColumn`].
  struct CutRun {
    int begin = 0, end = 0;
    const float* values = nullptr;
    int valuesColumn = 0;
  };
  /// The stretches of mask row `r` (0 at the bottom) that are not fully covered, into `out`.
  void rowRuns(int r, std::vector<CutRun>& out) const {
    out.clear();
    if (shaped) {
      laidRowRuns(r, out);
      return;
    }
    const RowRuns& row = rows[static_cast<std::size_t>(r)];
    for (std::uint32_t n = 0; n < row.count; ++n) {
      const Run& run = runs[row.first + n];
      out.push_back(CutRun{run.begin, run.end, run.values < 0 ? nullptr : partial.data() + run.values, run.begin});
    }
  }
  /// The same laid out from the sides' shapes. Outside the square the mask is uncovered but where a knob
  /// stands; inside it, covered but where a hole is cut. No two of a cell's knobs and holes overlap, so
  /// each stretch comes from one side or from neither.
  void laidRowRuns(int r, std::vector<CutRun>& out) const {
    const std::array<Stamp, 4>& s = laidStamps;
    const int n = laidCount;
    std::array<std::pair<int, int>, 64> knobbed;  // where knobs cover this row, mask columns [first, second)
    std::size_t knobs = 0;
    for (int i = 0; i < n; ++i) {
      const Stamp& st = s[static_cast<std::size_t>(i)];
      if (r < st.y0 || r >= st.y1) continue;
      const KnobShape::Laid& laid = st.shape->laid(st.betweenColumns, st.invertion < 0);
      const std::array<std::uint32_t, 2>& row = laid.rows[static_cast<std::size_t>(r - st.y0)];
      const bool isKnob = st.negative >= 0;
      for (std::uint32_t k = 0; k < row[1]; ++k) {
        const KnobShape::Run& run = laid.runs[row[0] + k];
        const int begin = st.x0 + run.begin, end = st.x0 + run.end;
        const std::vector<float>& cover = isKnob ? laid.knob : laid.hole;
        if (run.values >= 0) out.push_back(CutRun{begin, end, cover.data() + run.values, begin});
        if (isKnob) {
          if (knobs < knobbed.size()) knobbed[knobs++] = {begin, end};
        } else if (run.values < 0) {
          out.push_back(CutRun{begin, end, nullptr, 0});
        }
      }
    }
    // A row crosses one or two knobs: put them in order by hand.
    for (std::size_t k = 1; k < knobs; ++k)
      for (std::size_t j = k; j > 0 && knobbed[j] < knobbed[j - 1]; --j) std::swap(knobbed[j], knobbed[j - 1]);
    const auto uncovered = [&](int from, int to) {
      int at = from;
      for (std::size_t k = 0; k < knobs; ++k) {
        if (knobbed[k].second <= at || knobbed[k].first >= to) continue;
        if (knobbed[k].first > at) out.push_back(CutRun{at, knobbed[k].first, nullptr, 0});
        at = std::max(at, knobbed[k].second);
      }
      if (at < to) out.push_back(CutRun{at, to, nullptr, 0});
    };
    if (inSquare(r)) {
      uncovered(0, squareLeft);
      uncovered(squareLeft + baseSize, width);
    } else {
      uncovered(0, width);
    }
  }

  /// Every value, row by row from the bottom; made at the first call from the rows' runs, which hold every
  /// value that is not 1.
  const float* values() const {
    std::call_once(valuesMade_, [this] {
      values_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1.0f);
      std::vector<CutRun> row;
      for (int r = 0; r < height; ++r) {
        float* out = values_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        rowRuns(r, row);
        for (const CutRun& run : row)
          for (int c = run.begin; c < run.end; ++c) out[c] = run.values ? run.values[c - run.valuesColumn] : 0.0f;
      }
    });
    return values_.data();
  }

 private:
  mutable std::once_flag valuesMade_;
  mutable std::vector<float> values_;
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

std::shared_ptr<const PuzzleElement::MaskCache::Knob> PuzzleElement::knobFor(const TextureImage& subElement,
                                                                             const PixelArray& topPixels,
                                                                             const PixelArray& leftPixels,
                                                                             MaskCache* cache) {
  if (cache && cache->knob_) return cache->knob_;
  auto knob = std::make_shared<const MaskCache::Knob>(subElement.width(), subElement.height(), topPixels, leftPixels);
  if (cache) cache->knob_ = knob;
  return knob;
}

std::shared_ptr<PuzzleElement::MaskCache::Mask> PuzzleElement::maskOfSides(int baseSize, const TextureImage& subElement,
                                                                           const PixelArray& topPixels,
                                                                           const PixelArray& leftPixels,
                                                                           MaskCache* cache) {
  build(baseSize, subElement.width(), subElement.height(), topPixels, leftPixels);
  auto m = std::make_shared<MaskCache::Mask>();
  m->width = maskWidth;
  m->height = maskHeight;
  m->sides = Sides{top, left, bottom, right};
  m->baseSize = baseSize;
  m->squareLeft = truncated(pixelOffset.x);
  m->squareBottom = maskHeight - baseSize - truncated(pixelOffset.y);
  m->stampKnobImage(knobFor(subElement, topPixels, leftPixels, cache));
  return m;
}

std::shared_ptr<PuzzleElement::MaskCache::Mask> PuzzleElement::newMask(int baseSize, const TextureImage& subElement,
                                                                       const PixelArray& topPixels,
                                                                       const PixelArray& leftPixels, MaskCache* cache) {
  std::shared_ptr<MaskCache::Mask> m = maskOfSides(baseSize, subElement, topPixels, leftPixels, cache);
  m->findRuns();
  return m;
}

void PuzzleElement::PrepareMasks(const std::vector<Sides>& _sides, std::int32_t _baseSize,
                                 const TextureImage& _subElement, const PixelArray& _topPixels,
                                 const PixelArray& _leftPixels, MaskCache& _masks, std::size_t _threads) {
  // Each new mask is made here, in order; their runs are found side by side.
  std::vector<std::shared_ptr<MaskCache::Mask>> made;
  made.reserve(81);  // sides are −1, 0 or 1: 81 combinations at most
  for (const Sides& sides : _sides) {
    std::shared_ptr<const MaskCache::Mask>& slot =
        _masks.masks_[maskKey(sides.top, sides.left, sides.bottom, sides.right)];
    if (slot) continue;
    std::shared_ptr<MaskCache::Mask> m =
        PuzzleElement(sides).maskOfSides(_baseSize, _subElement, _topPixels, _leftPixels, &_masks);
    made.push_back(m);
    slot = std::move(m);
  }
  findAllRuns(made, _threads);
}

void PuzzleElement::findAllRuns(const std::vector<std::shared_ptr<MaskCache::Mask>>& _made, std::size_t _threads) {
  constexpr std::size_t kMasksPerThread = 8;  // a small grid's few masks are not worth a thread
  ThreadShares::run(std::max<std::size_t>(1, std::min(_threads, _made.size() / kMasksPerThread)),
                    [&](std::size_t first, std::size_t step) {
                      MaskCache::Mask::Scratch scratch;
                      for (std::size_t i = first; i < _made.size(); i += step) _made[i]->findRuns(scratch);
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
    build(_baseSize, _subElement.width(), _subElement.height(), _topPixels, _leftPixels);
    assert(shared->width == maskWidth && shared->height == maskHeight);
    mask = shared;
    return;
  }
  std::shared_ptr<const MaskCache::Mask> made = newMask(_baseSize, _subElement, _topPixels, _leftPixels, &_masks);
  shared = made;
  mask = std::move(made);
}

// Sets the sizes and margins of the mask of these sides.
void PuzzleElement::build(int B, int kw, int kh, [[maybe_unused]] const PixelArray& topPixels,
                          [[maybe_unused]] const PixelArray& leftPixels) {
  assert(top >= -1 && top <= 1 && left >= -1 && left <= 1 && bottom >= -1 && bottom <= 1 && right >= -1 && right <= 1 &&
         "a side is a knob (1), a hole (-1) or flat (0)");
  // A knob or hole outside the cell would be cut beyond the mask: refused as the generation's failure.
  if (B < kw || B < kh)
    throw std::runtime_error("The knob-shape image (" + std::to_string(kw) + "x" + std::to_string(kh) +
                             " pixels) does not fit a piece's cell of " + std::to_string(B) + " pixels");
  assert(topPixels.size() == static_cast<std::size_t>(kw) * static_cast<std::size_t>(kh));
  assert(leftPixels.size() == topPixels.size());

  setMargins(B, {kh, kh, kh, kh});
}

void PuzzleElement::setMargins(int B, const std::array<int, 4>& _depths) {
  maskWidth = B;
  maskHeight = B;
  pixelOffset = RectF{0, 0, 0, 0};
  if (top == 1) {
    maskHeight += _depths[0];
    pixelOffset.y = static_cast<float>(_depths[0]);
  }
  if (bottom == 1) {
    maskHeight += _depths[2];
    pixelOffset.height = static_cast<float>(_depths[2]);
  }
  if (left == 1) {
    maskWidth += _depths[1];
    pixelOffset.x = static_cast<float>(_depths[1]);
  }
  if (right == 1) {
    maskWidth += _depths[3];
    pixelOffset.width = static_cast<float>(_depths[3]);
  }
}

std::vector<PuzzleElement> PuzzleElement::MakeShaped(const std::vector<Sides>& _sides,
                                                     const std::vector<SideKnobs>& _knobs, std::int32_t _baseSize) {
  assert(_sides.size() == _knobs.size());
  const auto depthOf = [](const EdgeKnob& e) { return e.shape ? e.shape->depth() : 0; };
  std::vector<PuzzleElement> out;
  out.reserve(_sides.size());
  for (std::size_t i = 0; i < _sides.size(); ++i) {
    const SideKnobs& k = _knobs[i];
    PuzzleElement& e = out.emplace_back(PuzzleElement(_sides[i]));
    for (const auto& [value, knob] : {std::pair{e.top, &k.top}, std::pair{e.left, &k.left},
                                      std::pair{e.bottom, &k.bottom}, std::pair{e.right, &k.right}}) {
      assert(value >= -1 && value <= 1 && "a side is a knob (1), a hole (-1) or flat (0)");
      if ((value != 0) != (knob->shape != nullptr))
        throw std::runtime_error("A side with a knob or a hole has no knob shape, or a flat side has one");
      if (knob->shape &&
          (knob->start < 0 || knob->start + knob->shape->along() > _baseSize || knob->shape->depth() > _baseSize))
        throw std::runtime_error("An edge's knob does not fit a piece's cell of " + std::to_string(_baseSize) +
                                 " pixels");
    }
    e.setMargins(_baseSize, {depthOf(k.top), depthOf(k.left), depthOf(k.bottom), depthOf(k.right)});
    auto m = std::make_shared<MaskCache::Mask>();
    m->width = e.maskWidth;
    m->height = e.maskHeight;
    m->sides = _sides[i];
    m->baseSize = _baseSize;
    m->squareLeft = truncated(e.pixelOffset.x);
    m->squareBottom = e.maskHeight - _baseSize - truncated(e.pixelOffset.y);
    m->stampEdges(k);
    e.mask = std::move(m);
  }
  return out;
}

void PuzzleElement::ApplyMask(PixelArray& _sourcePixels, TextureImage& _result) const {
  const int w = _result.width(), h = _result.height();
  assert(_sourcePixels.size() >= static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const float* m = mask->values();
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
    for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = KnobShape::coverOfByte(static_cast<std::uint8_t>(v));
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

  const std::size_t pictureWidth = static_cast<std::size_t>(_picture.width());
  // The piece's memory is written once, row by row, never cleared first.
  Rgba8* const pixels = _pixels.get();
  std::vector<MaskCache::Mask::CutRun> runs;  // those of the mask row under the block row, kept for the next
  for (int i = 0; i < h; ++i) {
    const int pictureRow = b.y + i;
    const std::size_t r = static_cast<std::size_t>(maskRow[i]);
    // Colours pass unchanged (a byte read as a float and written back is the same byte), and so does the
    // alpha wherever the coverage is 1: the row is copied whole, then uncovered runs lose their alpha and
    // only the soft edges need the float product.
    const Rgba8* src = _picture.data() + static_cast<std::size_t>(pictureRow) * pictureWidth + b.x;
    Rgba8* dst = pixels + static_cast<std::size_t>(i) * static_cast<std::size_t>(w);
    // The picture's rows lie a whole picture width apart, too far for the processor to see the next
    // one coming: ask for the row two below now, so that it is close at hand when its turn comes.
    constexpr int kRowsAhead = 2;
    if (i + kRowsAhead < h) {
      const char* ahead = reinterpret_cast<const char*>(src + kRowsAhead * pictureWidth);
      for (std::size_t at = 0; at < static_cast<std::size_t>(w) * sizeof(Rgba8); at += 64)
        __builtin_prefetch(ahead + at);
    }
    std::memcpy(static_cast<void*>(dst), src, static_cast<std::size_t>(w) * sizeof(Rgba8));
    if (i == 0 || maskRow[i] != maskRow[i - 1]) mask->rowRuns(static_cast<int>(r), runs);
    for (const MaskCache::Mask::CutRun& run : runs) {
      const int begin = firstColumn[run.begin];
      const int end = firstColumn[run.end];
      if (!run.values) {
        for (int j = begin; j < end; ++j) {
          std::uint32_t v;
          std::memcpy(&v, dst + j, sizeof v);
          v &= keepColour;
          std::memcpy(static_cast<void*>(dst + j), &v, sizeof v);
        }
      } else {
        const float* cover = run.values;
        for (int j = begin; j < end; ++j)
          dst[j].a = TextureImage::toByte(byteToFloat[dst[j].a] * cover[maskColumn[j] - run.valuesColumn]);
      }
    }
  }
  return std::make_shared<TextureImage>(w, h, std::move(_pixels));
}

float PuzzleElement::maskAt(int _column, int _row) const {
  assert(_column >= 0 && _row >= 0 && _column < maskWidth && _row < maskHeight);
  return mask->values()[static_cast<std::size_t>(_row) * static_cast<std::size_t>(maskWidth) + _column];
}

std::vector<float> PuzzleElement::maskValues() const {
  const float* all = mask->values();
  return std::vector<float>(all, all + static_cast<std::size_t>(mask->width) * static_cast<std::size_t>(mask->height));
}

}  // namespace tess
