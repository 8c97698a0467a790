// Draws the game's icon, one jigsaw piece with two knobs and two holes over a dusk sky, at the sizes that
// desktop menus and a phone's home screen ask for, and writes them as PNG files.
// Usage: make_icons <output folder>   (writes tessarine-<size>.png for 16, 32, 48, 64, 128, 192, 256 and
// 512, and tessarine-maskable-512.png: the piece inside the middle of a full square of the table's colour,
// which a phone may cut to a circle or a rounded square)

#include "platform/TextureImage.h"
#include "tools/PaintKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using tess::Rgba;
using tess::paint::mix;

struct Circle {
  double x, y, r;
  bool contains(double px, double py, double grow) const {
    return (px - x) * (px - x) + (py - y) * (py - y) < (r + grow) * (r + grow);
  }
};

// The piece in unit coordinates, y down: a square body, knobs to the right and on top, holes to the left
// and at the bottom. `grow` < 0 gives the piece shrunk by that much, for the outline.
bool inPiece(double x, double y, double grow) {
  const double lo = 0.2 - grow, hi = 0.8 + grow;
  const Circle knobs[] = {{0.89, 0.5, 0.1}, {0.5, 0.11, 0.1}};
  const Circle holes[] = {{0.28, 0.5, 0.09}, {0.5, 0.72, 0.09}};
  bool inside = x > lo && x < hi && y > lo && y < hi;
  // Each knob sits on a neck that runs from the body into the knob's middle.
  const double neck = 0.055 + grow;
  inside =
      inside || (x > lo && x < 0.89 && std::abs(y - 0.5) < neck) || (y > 0.11 && y < hi && std::abs(x - 0.5) < neck);
  for (const Circle& k : knobs) inside = inside || k.contains(x, y, grow);
  for (const Circle& h : holes) inside = inside && !h.contains(x, y, -grow);
  return inside;
}

// The piece's face: a dusk sky over a dark hill, the colours of the bundled "Hills at dusk".
Rgba face(double x, double y) {
  const Rgba sky = mix({0.99f, 0.76f, 0.36f, 1}, {0.42f, 0.33f, 0.66f, 1}, 1.0 - y * 1.4);
  const double hill = 0.62 + 0.08 * std::sin(x * 6.0 + 0.6);
  if (y > hill) return mix({0.24f, 0.45f, 0.30f, 1}, {0.12f, 0.27f, 0.20f, 1}, (y - hill) * 4);
  const double sun = std::hypot(x - 0.62, y - 0.42);
  return sun < 0.09 ? Rgba{1.0f, 0.95f, 0.78f, 1} : sky;
}

constexpr double kMaskableScale = 0.66;  // the piece's farthest points stay inside the kept circle
constexpr Rgba kTable{0.114f, 0.133f, 0.188f, 1};

// `maskable`: the piece shrunk into the circle that a phone's mask always keeps (four fifths of the side
// across), over the table's colour up to the edges.

bool draw(const std::filesystem::path& file, int size, bool maskable = false) {
  auto t = tess::TextureImage::create(size, size);
  if (!t) return false;
  constexpr int kSub = 4;  // samples per pixel side, for smooth edges at the small sizes
  const double outline = std::max(0.025, 1.2 / size);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          double x = (px + (sx + 0.5) / kSub) / size, y = (py + (sy + 0.5) / kSub) / size;
          if (maskable) {
            x = (x - 0.5) / kMaskableScale + 0.5;
            y = (y - 0.5) / kMaskableScale + 0.5;
          }
          if (!inPiece(x, y, 0)) {
            if (maskable) sum = {sum.r + kTable.r, sum.g + kTable.g, sum.b + kTable.b, sum.a + 1};
            continue;
          }
          const Rgba c = inPiece(x, y, -outline) ? face(x, y) : Rgba{0.16f, 0.12f, 0.22f, 1};
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + 1};
        }
      // Straight alpha: the colour is the mean of the covered samples.
      const float n = static_cast<float>(kSub * kSub);
      const Rgba c = sum.a > 0 ? Rgba{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / n} : Rgba{0, 0, 0, 0};
      // Texture rows run from the bottom up.
      t->data()[static_cast<std::size_t>(size - 1 - py) * size + px] = tess::TextureImage::toRgba8(c);
    }
  return tess::paint::writePng(file, *t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  bool ok = true;
  for (int size : {16, 32, 48, 64, 128, 192, 256, 512})
    ok = ok && draw(dir / ("tessarine-" + std::to_string(size) + ".png"), size);
  ok = ok && draw(dir / "tessarine-maskable-512.png", 512, true);
  if (!ok) {
    std::fprintf(stderr, "make_icons: cannot write into %s\n", dir.string().c_str());
    return 1;
  }
  return 0;
}
