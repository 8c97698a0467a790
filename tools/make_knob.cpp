// Draws the knob shape that puzzles cut while the game runs use for their knobs and holes, and writes it
// as a PNG: the knob of a top side, pointing up, its alpha the coverage, its bottom row the row that
// meets the piece. Usage: make_knob [output.png] (default app/data/knob.png).
//
// The shape is a round head on a straight neck that widens into the piece's edge through two concave
// fillets. It leaves the outer columns empty, so the piece's edge stays straight beside the knob, and it
// is small enough that the holes of two neighbouring sides never meet, even at the smallest cell the
// generator allows (twice the knob's width).

#include "platform/TextureImage.h"
#include "platform/services/ImageCodec.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 56;

constexpr double kCentreX = kWidth / 2.0;
constexpr double kHeadRadius = 22;
constexpr double kHeadCentreY = kHeight - 1 - kHeadRadius;  // one empty row above the head
constexpr double kNeckHalfWidth = 11;
constexpr double kFilletRadius = 8;

bool inside(double x, double y) {
  if (y < 0 || y > kHeight) return false;
  const double dx = x - kCentreX;
  const double dy = y - kHeadCentreY;
  if (dx * dx + dy * dy <= kHeadRadius * kHeadRadius) return true;
  const double ax = std::fabs(dx);
  if (ax <= kNeckHalfWidth && y <= kHeadCentreY) return true;
  // Fillets: between the neck, the base line and a circle touching both.
  if (y <= kFilletRadius && ax <= kNeckHalfWidth + kFilletRadius) {
    const double fx = ax - (kNeckHalfWidth + kFilletRadius);
    const double fy = y - kFilletRadius;
    return fx * fx + fy * fy >= kFilletRadius * kFilletRadius;
  }
  return false;
}

// Coverage of pixel (px, py) by 16 × 16 samples at the centres of a regular sub-grid.
double coverage(int px, int py) {
  constexpr int n = 16;
  int hits = 0;
  for (int sy = 0; sy < n; ++sy)
    for (int sx = 0; sx < n; ++sx)
      if (inside(px + (sx + 0.5) / n, py + (sy + 0.5) / n)) ++hits;
  return static_cast<double>(hits) / (n * n);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "app/data/knob.png";
  tess::TextureImage knob(kWidth, kHeight);
  knob.name = "knob";
  for (int y = 0; y < kHeight; ++y) {  // row 0 is the bottom row, which meets the piece
    for (int x = 0; x < kWidth; ++x) {
      const auto a = static_cast<unsigned char>(std::lround(coverage(x, y) * 255.0));
      knob.data()[y * kWidth + x] = tess::Rgba8{255, 255, 255, a};
    }
  }
  const std::vector<std::uint8_t> png = tess::ImageCodec::encodePng(knob);
  if (png.empty()) {
    std::fprintf(stderr, "make_knob: the PNG could not be encoded\n");
    return 1;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!file) {
    std::fprintf(stderr, "make_knob: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("make_knob: wrote %s (%dx%d)\n", out.c_str(), kWidth, kHeight);
  return 0;
}
