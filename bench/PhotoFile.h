#pragma once

// A photo-like JPEG written row by row (the photo never sits in memory whole): smooth gradients with
// fine noise, 4:2:0, quality 90, as a phone's camera gives. Shared by the benchmarks that cut photos.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace tess::bench {

inline bool writePhoto(int w, int h, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28) - 8;
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      const auto channel = [&](double value) {
        const int c8 = static_cast<int>(value * 255.0) + n;
        return static_cast<JSAMPLE>(c8 < 0 ? 0 : (c8 > 255 ? 255 : c8));
      };
      row[static_cast<std::size_t>(x) * 3 + 0] = channel(0.5 + 0.5 * std::sin(9 * u + 3 * v));
      row[static_cast<std::size_t>(x) * 3 + 1] = channel(v);
      row[static_cast<std::size_t>(x) * 3 + 2] = channel(0.5 + 0.4 * std::cos(14 * u * v));
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(out);
  return true;
}

}  // namespace tess::bench
