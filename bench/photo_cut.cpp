// Cutting a player's photo, the whole way in one fresh process: read the file, decode it as the game's
// requests do, cut a 10 × 8 puzzle from it. Prints the decoded size, the times and the process's peak
// resident memory (the operating system's own figure), so that runs of each size and way sit side by side.
//
//   bench_photo_cut make W H FILE      writes a photo-like JPEG of W × H pixels (4:2:0, quality 90)
//   bench_photo_cut cut FILE keep|all   decodes FILE keeping what the game keeps of a photo (keep) or
//                                       every pixel within the size limits, full size only (all: the
//                                       decoding as it was before reduced scales), then cuts it
//
// bench/photo_cut.sh makes the photos and runs each case in its own process.

#include "PhotoFile.h"
#include "generation/GenerationKit.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/ImageCodec.h"
#include "platform/services/NetRequestService.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int make(int w, int h, const char* path) {
  if (tess::bench::writePhoto(w, h, path)) return 0;
  std::fprintf(stderr, "cannot write %s\n", path);
  return 1;
}

int cut(const char* path, bool keep) {
  const auto start = std::chrono::steady_clock::now();
  tess::DecodeLimits limits = keep ? tess::photoLimits() : tess::DecodeLimits{};
  tess::TexturePtr picture;
  {
    std::vector<std::uint8_t> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    limits.maxBytes = bytes.size() + 1;
    limits.maxMilliseconds = 600000;
    if (!keep) {
      // Full size or nothing: a picture over the limits was refused before reduced scales existed.
      jpeg_decompress_struct d{};
      jpeg_error_mgr err{};
      d.err = jpeg_std_error(&err);
      jpeg_create_decompress(&d);
      jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
      jpeg_read_header(&d, TRUE);
      const bool over = d.image_width > static_cast<JDIMENSION>(limits.maxWidth) ||
                        d.image_height > static_cast<JDIMENSION>(limits.maxHeight);
      const unsigned w = d.image_width, h = d.image_height;
      jpeg_destroy_decompress(&d);
      if (over) {
        std::printf("%s all: refused (%u x %u is over the limit), peak %.0f MiB\n", path, w, h, peakMiB());
        return 0;
      }
    }
    tess::DecodeResult r = tess::ImageCodec::decode(bytes, limits);
    if (!r.texture) {
      std::printf("%s %s: %s\n", path, keep ? "keep" : "all", r.error.c_str());
      return 1;
    }
    picture = std::move(r.texture);
  }  // the file's bytes go before the cut, as in a request
  const double decodeMs = msSince(start);

  tess::HeadlessHost host;
  tess::SceneNode& holder = host.scene().createNode("Generator");
  auto& gen = holder.addComponent<tess::PuzzleGenerator_Runtime>();
  gen.subElement = tess::test::shippedKnob();
  gen.cols = 10;
  gen.rows = 8;
  // As the chooser sets it: the long side is 10.24 units.
  const int side = std::max(picture->width(), picture->height());
  gen.pixelsPerUnit = static_cast<std::int32_t>(std::clamp(std::lround(side / 10.24), 10L, 1024L));
  const auto cutStart = std::chrono::steady_clock::now();
  tess::PuzzleController* puzzle = gen.CreatePuzzleFromImage(picture);
  const double cutMs = msSince(cutStart);
  std::printf("%s %s: decoded %d x %d, %s, decode %.0f ms, cut %.0f ms, peak %.0f MiB\n", path, keep ? "keep" : "all",
              picture->width(), picture->height(), puzzle ? "cut 10 x 8" : "NOT CUT", decodeMs, cutMs, peakMiB());
  return puzzle ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "make") == 0) return make(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "cut") == 0) return cut(argv[2], std::strcmp(argv[3], "keep") == 0);
  std::fprintf(stderr, "usage: %s make W H FILE | cut FILE keep|all\n", argv[0]);
  return 2;
}
