#include "generation/VariedKnobs.h"

#include "generation/KnobShape.h"
#include "generation/ThreadShares.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

namespace tess {

namespace {

using EdgeKnob = PuzzleElement::EdgeKnob;

enum class Side { Top, Left, Bottom, Right };

/// A knob reaching into a cell from one of its sides (the cell's hole there), in the cell square's
/// columns from the left and rows from the top.
struct Hole {
  Side side = Side::Top;
  const KnobShape* shape = nullptr;
  int start = 0;
};

struct Box {
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0;  ///< [c0, c1) × [r0, r1)
};

Box boxOf(const Hole& h, int B) {
  const int w = h.shape->along(), d = h.shape->depth(), s = h.start;
  switch (h.side) {
    case Side::Top:
      return {s, 0, s + w, d};
    case Side::Bottom:
      return {s, B - d, s + w, B};
    case Side::Left:
      return {0, B - s - w, d, B - s};
    case Side::Right:
      return {B - d, B - s - w, B, B - s};
  }
  return {};
}

/// Whether the hole takes any picture at square column `c`, row `r` (inside its box). The knob is
/// stamped turned half a turn on the top and left sides (as the cut stamps a hole there), so it runs
/// backwards along the edge there.
bool takes(const Hole& h, int B, int c, int r) {
  const KnobShape& k = *h.shape;
  switch (h.side) {
    case Side::Top:
      return k.covers(k.along() - 1 - (c - h.start), r);
    case Side::Bottom:
      return k.covers(c - h.start, B - 1 - r);
    case Side::Left:
      return k.covers(k.along() - 1 - (B - 1 - r - h.start), c);
    case Side::Right:
      return k.covers(B - 1 - r - h.start, B - 1 - c);
  }
  return false;
}

bool overlap(const Hole& a, const Hole& b, int B) {
  const Box p = boxOf(a, B), q = boxOf(b, B);
  const int c0 = std::max(p.c0, q.c0), c1 = std::min(p.c1, q.c1);
  const int r0 = std::max(p.r0, q.r0), r1 = std::min(p.r1, q.r1);
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c)
      if (takes(a, B, c, r) && takes(b, B, c, r)) return true;
  return false;
}

/// How a shape bends the knob image.
struct Bend {
  float size = 1;   ///< both sides scaled
  float width = 1;  ///< the width scaled again
  float neck = 0;   ///< > 0 narrows the neck, < 0 widens it
  float lean = 0;   ///< the head's lean, in knob widths at the tip
};

Random streamOf(std::int32_t seed, std::uint32_t what, std::size_t index, int attempt) {
  Random random;
  random.seed(static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) * 2654435761u ^ what * 668265263u ^
                                        static_cast<std::uint32_t>(index) * 2246822519u ^
                                        static_cast<std::uint32_t>(attempt) * 3266489917u));
  return random;
}

float signedDraw(Random& random) { return 2 * random.value() - 1; }

/// The knob image (`kw` × `kh` alphas, bottom row first) bent.
std::shared_ptr<const KnobShape> bent(const std::vector<float>& knob, int kw, int kh, int B, const Bend& b) {
  const int w = std::clamp(static_cast<int>(std::lround(static_cast<float>(kw) * b.size * b.width)), 1, B);
  const int d = std::clamp(static_cast<int>(std::lround(static_cast<float>(kh) * b.size)), 1, B);
  std::vector<std::uint8_t> cover(static_cast<std::size_t>(w) * static_cast<std::size_t>(d));
  const float across = static_cast<float>(kw) / static_cast<float>(w);
  for (int v = 0; v < d; ++v) {
    const float t = (static_cast<float>(v) + 0.5f) / static_cast<float>(d);  // 0 at the edge, 1 at the tip
    // The neck is the knob's lower part: bent fully up to an eighth of its depth, not at all past 45 %.
    const float n = std::clamp((t - 0.12f) / 0.33f, 0.0f, 1.0f);
    const float f = across * (1 + b.neck * (1 - n * n * (3 - 2 * n)));
    // Read between two rows of the knob image, its bottom and top rows held beyond them.
    const float y = std::clamp(t * static_cast<float>(kh) - 0.5f, 0.0f, static_cast<float>(kh - 1));
    const int y0 = std::min(static_cast<int>(y), kh - 1), y1 = std::min(y0 + 1, kh - 1);
    const float fy = y - static_cast<float>(y0);
    const float* low = knob.data() + static_cast<std::size_t>(y0) * static_cast<std::size_t>(kw);
    const float* high = knob.data() + static_cast<std::size_t>(y1) * static_cast<std::size_t>(kw);
    const auto at = [kw](const float* row, int x) { return x < 0 || x >= kw ? 0.0f : row[x]; };
    const float x0 = static_cast<float>(kw) / 2 + (0.5f - static_cast<float>(w) / 2) * f -
                     b.lean * static_cast<float>(kw) * t * t - 0.5f;
    std::uint8_t* out = cover.data() + static_cast<std::size_t>(v) * static_cast<std::size_t>(w);
    for (int u = 0; u < w; ++u) {
      const float x = x0 + static_cast<float>(u) * f;
      const float fl = std::floor(x);
      const int xi = static_cast<int>(fl);
      const float fx = x - fl;
      const float a0 = at(low, xi) + (at(low, xi + 1) - at(low, xi)) * fx;
      const float a1 = at(high, xi) + (at(high, xi + 1) - at(high, xi)) * fx;
      out[u] = static_cast<std::uint8_t>(std::clamp(a0 + (a1 - a0) * fy, 0.0f, 1.0f) * 255 + 0.5f);
    }
  }
  return std::make_shared<const KnobShape>(w, d, std::move(cover));
}

constexpr std::size_t kShapes = 160;  ///< shapes a puzzle's edges choose from, at most
constexpr int kTries = 6;             ///< places and shapes tried for an edge before a plain small knob

}  // namespace

std::vector<PuzzleElement::SideKnobs> VariedKnobs::Make(std::vector<PuzzleElement::Sides>& _sides, std::int32_t _cols,
                                                        std::int32_t _rows, std::int32_t _baseSize,
                                                        const PixelArray& _knobPixels, std::int32_t _knobWidth,
                                                        std::int32_t _knobHeight, std::int32_t _seed,
                                                        std::size_t _threads) {
  const std::size_t cells = static_cast<std::size_t>(_cols) * static_cast<std::size_t>(_rows);
  std::vector<PuzzleElement::SideKnobs> knobs(cells);
  if (_sides.size() != cells || _knobPixels.size() != static_cast<std::size_t>(_knobWidth) * _knobHeight) return knobs;
  const int B = _baseSize;
  std::vector<float> alpha;
  alpha.reserve(_knobPixels.size());
  for (const Rgba& p : _knobPixels) alpha.push_back(p.a);

  // The interior edges in grid order (a cell's bottom side, then its right side): between cell `a` and the
  // cell `b` after it, `a`'s side on it reaching into `b` when 1 and into `a` when −1.
  struct Edge {
    std::size_t a = 0, b = 0;
    bool betweenColumns = false;
  };
  std::vector<Edge> edges;
  edges.reserve(2 * cells);
  for (std::size_t here = 0; here < cells; ++here) {
    const std::size_t x = here % static_cast<std::size_t>(_cols), y = here / static_cast<std::size_t>(_cols);
    if (y + 1 < static_cast<std::size_t>(_rows) && _sides[here].bottom != 0)
      edges.push_back({here, here + static_cast<std::size_t>(_cols), false});
    if (x + 1 < static_cast<std::size_t>(_cols) && _sides[here].right != 0) edges.push_back({here, here + 1, true});
  }

  // The shapes: one per edge in a small puzzle, a few dozen to choose from in a large one (each edge also
  // has a place of its own along the edge), and a plain small knob for an edge where none of them fits.
  const std::size_t shapeCount = std::min(edges.size(), kShapes);
  std::vector<std::shared_ptr<const KnobShape>> shapes(shapeCount + 1);
  constexpr std::size_t kShapesPerThread = 16;
  ThreadShares::run(std::max<std::size_t>(1, std::min(_threads, shapeCount / kShapesPerThread)),
                    [&](std::size_t from, std::size_t step) {
                      for (std::size_t i = from; i < shapeCount; i += step) {
                        Random random = streamOf(_seed, 1, i, 0);
                        Bend bend;
                        bend.size = 1 - 0.24f * random.value();
                        bend.width = 1 + 0.12f * signedDraw(random);
                        bend.neck = 0.3f * signedDraw(random);
                        bend.lean = 0.08f * signedDraw(random);
                        shapes[i] = bent(alpha, _knobWidth, _knobHeight, B, bend);
                      }
                    });
  Bend plain;
  plain.size = 0.6f;
  shapes[shapeCount] = bent(alpha, _knobWidth, _knobHeight, B, plain);

  // In grid order, each edge's knob is checked against what already reaches into the cell it reaches
  // into; where it would overlap, another shape is tried, placed nearer the middle.
  std::vector<std::vector<Hole>> holes(cells);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Edge& edge = edges[i];
    std::int32_t& valueA = edge.betweenColumns ? _sides[edge.a].right : _sides[edge.a].bottom;
    std::int32_t& valueB = edge.betweenColumns ? _sides[edge.b].left : _sides[edge.b].top;
    const std::size_t host = valueA == 1 ? edge.b : edge.a;
    Side side;
    if (edge.betweenColumns)
      side = valueA == 1 ? Side::Left : Side::Right;
    else
      side = valueA == 1 ? Side::Top : Side::Bottom;
    Hole chosen;
    for (int attempt = 0; attempt <= kTries && !chosen.shape; ++attempt) {
      Random random = streamOf(_seed, 2, i, attempt);
      std::size_t pick = shapeCount;
      float shift = 0;
      if (attempt < kTries) {
        pick = attempt == 0 && edges.size() <= kShapes
                   ? i
                   : static_cast<std::size_t>(random.range(0, static_cast<std::int32_t>(shapeCount)));
        shift = (1 - 0.16f * static_cast<float>(attempt)) * 0.16f * static_cast<float>(B) * signedDraw(random);
      }
      const KnobShape& shape = *shapes[pick];
      const int start =
          std::clamp((B - shape.along()) / 2 + static_cast<int>(std::lround(shift)), 0, B - shape.along());
      const Hole h{side, &shape, start};
      if (std::none_of(holes[host].begin(), holes[host].end(), [&](const Hole& o) { return overlap(h, o, B); })) {
        chosen = h;
        const EdgeKnob knob{shapes[pick], start};
        if (edge.betweenColumns)
          knobs[edge.a].right = knobs[edge.b].left = knob;
        else
          knobs[edge.a].bottom = knobs[edge.b].top = knob;
      }
    }
    if (!chosen.shape) {
      valueA = valueB = 0;  // no room for any knob here: a straight edge
      continue;
    }
    holes[host].push_back(chosen);
  }
  return knobs;
}

}  // namespace tess
