#pragma once

#include "core/Rgba.h"
#include "platform/TextureImage.h"

#include <cstdint>
#include <vector>

namespace tess::sdl {

/// Paints upright, filtered sprites into a picture in memory, the way SDL's software renderer copies
/// them one by one (its bilinear stretch to whole destination pixels, then its blend, with or without a
/// tint), so that on that renderer the whole world reaches the screen in one copy and looks the same.
class SpriteCompositor {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct Point {
    int x = 0, y = 0;
  };

  /// Starts a picture of `width` × `height` pixels (rows from the top, `pitch` pixels apart) filled with
  /// `clear`. The pixels stay the caller's.
  void begin(Rgba8* target, int width, int height, int pitch, Rgba8 clear);

  /// The part `src` of `texture` (pixels, rows counted from the top) stretched with filtering to
  /// `width` × `height` pixels (rows from the top), exactly as the software renderer stretches a copy.
  /// Empty pixels when `src` does not lie inside the picture.
  static void stretch(const TextureImage& texture, Rect src, int width, int height, std::vector<Rgba8>& out);
  /// After the pixels `changed` of `texture` (rows counted from the top) changed, makes `out`, an earlier
  /// stretch of `src` to `width` × `height`, what `stretch` would give now, redoing only the pixels that
  /// read a changed one. False (nothing done) when `out` is not such a stretch.
  static bool restretch(const TextureImage& texture, Rect src, int width, int height, Rect changed,
                        std::vector<Rgba8>& out);

  /// Blends a `width` × `height` picture (rows from the top) with its top-left pixel at (`x`, `y`),
  /// multiplied by `tint`, clipped to the picture being painted.
  void blit(const Rgba8* pixels, int width, int height, int x, int y, Rgba8 tint);

  /// Paints one triangle of a turned or tilted sprite as the software renderer fills it: corners `dst` in
  /// half pixels (rows from the top), each covered pixel showing the nearest texel, tinted and blended.
  /// `src` are the corners in the pixels of the SDL texture that holds `texture` at `origin`; texels
  /// beyond the picture's edge repeat the edge, as the page's border does.
  void triangle(const TextureImage& texture, Point origin, const Point (&dst)[3], Point src[3], Rgba8 tint);

 private:
  struct Tap {
    int i0 = 0, i1 = 0;  // the two source pixels a destination pixel mixes
    int frac = 0;        // weight of i1, out of 128
  };
  static void taps(int srcSize, int dstSize, std::vector<Tap>& out);
  /// The pixels `part` of the stretch of `src` to `width` pixels a row, into `out` (the whole stretch).
  static void stretchPart(const TextureImage& texture, Rect src, int width, const std::vector<Tap>& cols,
                          const std::vector<Tap>& rows, Rect part, Rgba8* out);

  Rgba8* target_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
};

}  // namespace tess::sdl
