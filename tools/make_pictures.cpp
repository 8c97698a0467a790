// Paints the game's bundled pictures and writes them as PNG files: procedural scenes with large, clearly
// different regions, so that every piece of a cut picture has something of its own to show.
// Usage: make_pictures <output folder>   (writes hills.png, mosaic.png and meadow.png)

#include "platform/TextureImage.h"
#include "tools/PaintKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using tess::Rgba;
using tess::paint::mix;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

double hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xffffffu) / 16777215.0;
}

// Smooth value noise in 0..1, several octaves.
double noise(double x, double y, int seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < 5; ++o) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash(xi, yi, seed + o), b = hash(xi + 1, yi, seed + o);
    const double c = hash(xi, yi + 1, seed + o), d = hash(xi + 1, yi + 1, seed + o);
    sum += amp * ((a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy);
    norm += amp;
    amp *= 0.5;
    x *= 2;
    y *= 2;
  }
  return sum / norm;
}

// Colour from hue (0..1), saturation and value.
Rgba hsv(double h, double s, double v) {
  h = (h - std::floor(h)) * 6;
  const int i = static_cast<int>(h);
  const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (i % 6) {
    case 1:
      r = q;
      g = v;
      b = p;
      break;
    case 2:
      r = p;
      g = v;
      b = t;
      break;
    case 3:
      r = p;
      g = q;
      b = v;
      break;
    case 4:
      r = t;
      g = p;
      b = v;
      break;
    case 5:
      r = v;
      g = p;
      b = q;
      break;
    default:
      break;
  }
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1};
}

// Sunset over layered hills and a lake that mirrors them. (u, v) run 0..1 from the bottom-left.
Rgba hills(double u, double v) {
  const double lake = 0.28;
  const bool mirrored = v < lake;
  const double y = mirrored ? 2 * lake - v : v;
  Rgba c = mix(Rgba{0.98f, 0.62f, 0.28f}, Rgba{0.32f, 0.16f, 0.46f}, (y - 0.3) / 0.7);
  const double sx = u - 0.68, sy = (y - 0.56) * 0.75;
  const double sun = std::sqrt(sx * sx + sy * sy);
  if (sun < 0.09) c = mix(Rgba{1.0f, 0.93f, 0.62f}, c, sun / 0.09 * 0.3);
  const Rgba layers[3] = {{0.45f, 0.24f, 0.42f}, {0.28f, 0.15f, 0.33f}, {0.12f, 0.07f, 0.18f}};
  for (int k = 0; k < 3; ++k) {
    const double ridge = 0.62 - 0.1 * k + 0.07 * std::sin(u * (5 + 3 * k) + k * 1.7) +
                         0.04 * (noise(u * (4 + k * 2), k * 3.1, 7 + k) - 0.5) * 2;
    if (y < ridge) c = layers[k];
  }
  if (mirrored) {
    const double ripple = 0.5 + 0.5 * std::sin(v * 260 + noise(u * 8, v * 40, 3) * 6);
    c = mix(c, Rgba{0.1f, 0.12f, 0.3f}, 0.35 + 0.15 * ripple);
  }
  return c;
}

// A mosaic of coloured tiles with a rose of rings in the middle.
Rgba mosaic(double u, double v) {
  const double x = u * kWidth, y = v * kHeight;
  const double cell = 64;
  const int cx = static_cast<int>(x / cell), cy = static_cast<int>(y / cell);
  const double fx = x / cell - cx, fy = y / cell - cy;
  Rgba c = hsv(0.55 + 0.35 * hash(cx, cy, 11), 0.55 + 0.3 * hash(cx, cy, 12), 0.55 + 0.4 * hash(cx, cy, 13));
  if (fx < 0.06 || fy < 0.06) c = Rgba{0.93f, 0.9f, 0.82f};
  const double dx = u - 0.5, dy = (v - 0.5) * kHeight / kWidth;
  const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  if (r < 0.3) {
    const double petals = 0.5 + 0.5 * std::cos(a * 8 + r * 20);
    const Rgba rose = hsv(0.95 - r * 1.2, 0.75, 0.95 - 0.4 * petals * (1 - r / 0.3));
    c = mix(rose, c, std::pow(r / 0.3, 6));
  }
  return c;
}

// A meadow with clouds, a blue sky, green rolling ground and scattered flowers.
Rgba meadow(double u, double v) {
  const double ground = 0.42 + 0.06 * std::sin(u * 6.0 + 0.5) + 0.03 * std::sin(u * 17.0);
  if (v > ground) {
    Rgba sky = mix(Rgba{0.62f, 0.82f, 0.98f}, Rgba{0.18f, 0.42f, 0.85f}, (v - ground) / (1 - ground));
    const double cloud = noise(u * 6, v * 10, 21);
    if (cloud > 0.58) sky = mix(sky, Rgba{1, 1, 1}, (cloud - 0.58) * 5);
    return sky;
  }
  const double depth = (ground - v) / ground;
  Rgba grass = mix(Rgba{0.45f, 0.72f, 0.3f}, Rgba{0.16f, 0.42f, 0.14f}, depth + 0.3 * (noise(u * 30, v * 30, 5) - 0.5));
  // Flowers on a grid of cells, each a round dot that grows nearer the viewer.
  const double fs = 36;
  const int fx = static_cast<int>(u * fs * 4 / 3), fy = static_cast<int>(v * fs);
  if (hash(fx, fy, 31) > 0.7) {
    const double ox = u * fs * 4 / 3 - fx - 0.5, oy = v * fs - fy - 0.5;
    const double radius = 0.12 + 0.22 * depth;
    if (ox * ox + oy * oy < radius * radius) grass = hsv(hash(fx, fy, 32) < 0.5 ? 0.0 : 0.13, 0.8, 0.98);
  }
  return grass;
}

bool paint(const std::filesystem::path& file, const std::function<Rgba(double, double)>& f) {
  auto t = tess::TextureImage::create(kWidth, kHeight);
  if (!t) return false;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Rgba c = f((x + 0.5) / kWidth, (y + 0.5) / kHeight);
      c.a = 1;
      t->data()[static_cast<std::size_t>(y) * kWidth + x] = tess::TextureImage::toRgba8(c);
    }
  return tess::paint::writePng(file, *t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const bool ok =
      paint(dir / "hills.png", hills) && paint(dir / "mosaic.png", mosaic) && paint(dir / "meadow.png", meadow);
  if (!ok) std::fprintf(stderr, "make_pictures: cannot write into %s\n", dir.string().c_str());
  return ok ? 0 : 1;
}
