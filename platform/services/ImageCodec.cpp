// Picture files through libpng, libjpeg and libwebp; HEIC and AVIF through the decoder program
// (ImageCodecApart.cpp).
//
// libpng and libjpeg report errors by longjmp. Everything that can be jumped over is kept in plain
// structs and in small stage functions without C++ objects; buffers with destructors are made by the
// callers between the stages, outside any jump region.
#include "platform/services/ImageCodec.h"

#include "platform/services/detail/CodecTexts.h"
#include "platform/services/detail/DecodeApart.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

#if TESSARINE_HAVE_WEBP
#include <webp/decode.h>
#endif

namespace tess {

namespace {

constexpr std::size_t kMessageSize = 200;

using detail::kNoMemory;
using detail::tooLargeText;
using detail::withinLimits;

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t bigEndian16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// A new picture's memory, left unfilled: the decoders write every pixel before the picture is used, and a
// file that declares a huge picture but holds only a few rows costs only the memory of those rows, since
// the system gives a large block its pages as they are first written. Throws std::bad_alloc.
TexturePtr unfilledTexture(std::uint32_t w, std::uint32_t h) {
  auto* first = static_cast<Rgba8*>(::operator new(static_cast<std::size_t>(w) * h * sizeof(Rgba8)));
  std::shared_ptr<Rgba8> pixels(first, [](Rgba8* p) { ::operator delete(p); });
  return std::make_shared<TextureImage>(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

// ---- Bounds of the work -------------------------------------------------------------------------

// Checked while the libraries decode; plain data, so that it may live inside the jump regions.
struct Watch {
  std::chrono::steady_clock::time_point deadline;
  long maxMilliseconds;
  const std::atomic<bool>* cancel;
};

Watch startWatch(const DecodeLimits& limits) {
  const long ms = limits.maxMilliseconds < 0 ? 0 : limits.maxMilliseconds;
  return {std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), ms, limits.cancel};
}

// Writes why decoding must stop now into `message` and returns true, or returns false.
bool mustStop(const Watch& watch, char* message) {
  if (watch.cancel && watch.cancel->load(std::memory_order_relaxed)) {
    std::snprintf(message, kMessageSize, "The decoding of the picture was cancelled");
    return true;
  }
  if (std::chrono::steady_clock::now() > watch.deadline) {
    std::snprintf(message, kMessageSize, "The picture takes too long to decode (the limit is %ld ms)",
                  watch.maxMilliseconds);
    return true;
  }
  return false;
}

// ---- PNG -------------------------------------------------------------------------------------------

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Input is handed to libpng in pieces of this size, with the bounds checked between them.
constexpr std::size_t kPngPiece = 64u * 1024u;
// Ancillary chunks (palettes, gamma and the like) are small; nothing the game uses comes near this.
constexpr png_alloc_size_t kPngChunkMax = 8u * 1024u * 1024u;
constexpr png_uint_32 kPngChunkCacheMax = 256;
// Chunks the game never uses: skipped unread, so that compressed text cannot inflate in memory.
constexpr png_byte kPngIgnored[] = {'t', 'E', 'X', 't', 0,   'z', 'T', 'X', 't', 0,   'i', 'T', 'X',
                                    't', 0,   'i', 'C', 'C', 'P', 0,   's', 'P', 'L', 'T', 0};

enum class Stop { None, Error, TooLarge, NoMemory, Bounds };

struct PngJob {
  const DecodeLimits* limits;
  Watch watch;
  char message[kMessageSize];
  Stop stop;
  bool finished;  // every row of the picture has arrived
  png_uint_32 width;
  png_uint_32 height;
  int lastPass;          // the last interlace pass that has pixels (0 without interlacing)
  png_uint_32 lastRow;   // the last row that pass delivers
  png_uint_32 rowsSeen;  // for checking the bounds every few rows
  png_bytep* rows;       // top row first, as libpng delivers them
  // Made between the jumps by pngAllocate; owned by the caller.
  std::shared_ptr<TextureImage>* texture;
  std::vector<png_bytep>* rowList;
};

// The error pointer is the job's message buffer (reading and writing jobs both have one).
void pngError(png_structp png, png_const_charp message) {
  auto* buffer = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(buffer, kMessageSize, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Called from libpng's callbacks: no C++ object of this frame outlives the try block, so a later
// jump leaves nothing behind.
bool pngAllocate(PngJob* job) {
  try {
    *job->texture = unfilledTexture(job->width, job->height);
    job->rowList->resize(job->height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Textures keep the bottom row first: libpng's first (top) row goes to the last texture row.
  Rgba8* base = (*job->texture)->data();
  for (png_uint_32 y = 0; y < job->height; ++y)
    (*job->rowList)[y] = reinterpret_cast<png_bytep>(base + static_cast<std::size_t>(job->height - 1 - y) * job->width);
  job->rows = job->rowList->data();
  return true;
}

// The header has arrived: check the size, set up the conversion to 8-bit RGBA and make the picture.
void pngInfo(png_structp png, png_infop info) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);
  if (!withinLimits(job->width, job->height, *job->limits)) {
    job->stop = Stop::TooLarge;
    png_error(png, "too large");
  }
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(job->width) * 4)
    png_error(png, "unsupported pixel layout");
  job->lastPass = 0;
  job->lastRow = job->height - 1;
  if (passes > 1) {
    for (int pass = 0; pass < 7; ++pass)
      if (PNG_PASS_COLS(job->width, pass) > 0 && PNG_PASS_ROWS(job->height, pass) > 0) {
        job->lastPass = pass;
        job->lastRow = PNG_ROW_FROM_PASS_ROW(PNG_PASS_ROWS(job->height, pass) - 1, pass);
      }
  }
  if (!pngAllocate(job)) {
    job->stop = Stop::NoMemory;
    png_error(png, "out of memory");
  }
}

void pngRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  if (!job->rows || rowNumber >= job->height) png_error(png, "a row outside the picture");
  if (row) png_progressive_combine_row(png, job->rows[rowNumber], row);
  if (pass == job->lastPass && rowNumber == job->lastRow) {
    // The picture is complete: whatever follows (more compressed data, trailing chunks) is not read.
    job->finished = true;
    png_error(png, "finished");
  }
  if (++job->rowsSeen % 32 == 0 && mustStop(job->watch, job->message)) {
    job->stop = Stop::Bounds;
    png_longjmp(png, 1);
  }
}

void pngEnd(png_structp, png_infop) {}

// Feeds the file to libpng piece by piece until the picture is complete, the data runs out or a bound
// is reached.
void pngStageFeed(png_structp png, png_infop info, PngJob* job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(png_jmpbuf(png))) return;
  png_set_progressive_read_fn(png, job, pngInfo, pngRow, pngEnd);
  for (std::size_t at = 0; at < size && !job->finished; at += kPngPiece) {
    if (mustStop(job->watch, job->message)) {
      job->stop = Stop::Bounds;
      return;
    }
    const std::size_t n = std::min(kPngPiece, size - at);
    png_process_data(png, info, const_cast<png_bytep>(data + at), n);
  }
}

DecodeResult decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  // The first chunk must be IHDR; its size is checked here, before libpng allocates anything.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return {nullptr, "The PNG file is damaged: it has no picture header"};
  const std::uint32_t w = bigEndian32(bytes.data() + 16);
  const std::uint32_t h = bigEndian32(bytes.data() + 20);
  if (!withinLimits(w, h, limits)) return {nullptr, tooLargeText(w, h, limits)};
  if (w == 0 || h == 0) return {nullptr, "The PNG file is damaged: its picture has no pixels"};

  std::shared_ptr<TextureImage> texture;
  std::vector<png_bytep> rowList;
  PngJob job{};
  job.limits = &limits;
  job.watch = startWatch(limits);
  job.texture = &texture;
  job.rowList = &rowList;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.message, pngError, pngWarning);
  if (!png) return {nullptr, "The PNG decoder could not start"};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {nullptr, "The PNG decoder could not start"};
  }
  png_set_user_limits(png, static_cast<png_uint_32>(limits.maxWidth), static_cast<png_uint_32>(limits.maxHeight));
  png_set_chunk_malloc_max(png, kPngChunkMax);
  png_set_chunk_cache_max(png, kPngChunkCacheMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPngIgnored, 5);

  pngStageFeed(png, info, &job, bytes.data(), bytes.size());
  png_destroy_read_struct(&png, &info, nullptr);

  DecodeResult result;
  if (job.finished && texture) {
    result.texture = std::move(texture);
  } else if (job.stop == Stop::TooLarge) {
    result.error = tooLargeText(job.width, job.height, limits);
  } else if (job.stop == Stop::NoMemory) {
    result.error = kNoMemory;
  } else if (job.stop == Stop::Bounds) {
    result.error = job.message;
  } else {
    result.error = std::string("The PNG file is damaged: ") + (job.message[0] ? job.message : "the file ends early");
  }
  return result;
}

// ---- JPEG ------------------------------------------------------------------------------------------

// Encoders write about ten scans; thousands of (empty) scans only make the decoder sweep the picture again.
constexpr int kJpegMaxScans = 100;

struct JpegError {
  jpeg_error_mgr base;  // first, so that the library's pointer is ours too
  std::jmp_buf jump;
  char message[kMessageSize];
  bool bounds;       // stopped by a bound of the work, not by damage
  bool dataMissing;  // the first scan ends before its last row of blocks
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY || cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
    std::snprintf(err->message, kMessageSize, "%s", kNoMemory);
    err->bounds = true;
  } else {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(err->message, kMessageSize, "%s", text);
  }
  std::longjmp(err->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}  // warnings about slightly damaged data are not worth a message

// The first scan gives every block of the picture its first values. When its data ends (at the end of the
// file or at the next marker) before its last row of blocks, the library makes the rest up in grey: a few
// bytes may declare a picture of 65500 × 65500. Such a file is damaged; the progress check stops it. Later
// scans only refine, and a file missing some of them still shows the whole picture.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  ++err->base.num_warnings;
  if ((err->base.msg_code == JWRN_HIT_MARKER || err->base.msg_code == JWRN_JPEG_EOF) && d->input_scan_number <= 1 &&
      d->input_iMCU_row + 1 < d->total_iMCU_rows)
    err->dataMissing = true;
}

struct JpegProgress {
  jpeg_progress_mgr base;  // first, so that the library's pointer is ours too
  Watch watch;
};

// libjpeg calls this for every row of blocks it reads and every few rows it writes out.
void jpegProgress(j_common_ptr cinfo) {
  auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kJpegMaxScans) {
    std::snprintf(err->message, kMessageSize, "The JPEG file has too many scans (more than %d)", kJpegMaxScans);
    err->bounds = true;
    std::longjmp(err->jump, 1);
  }
  if (mustStop(progress->watch, err->message)) {
    err->bounds = true;
    std::longjmp(err->jump, 1);
  }
  if (err->dataMissing) {
    std::snprintf(err->message, kMessageSize, "the file ends early");
    std::longjmp(err->jump, 1);
  }
}

// The EXIF orientation (1..8) in an APP1 segment's payload; 1 for anything missing or broken.
int exifOrientation(const std::uint8_t* p, std::size_t n) {
  if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return 1;
  p += 6;
  n -= 6;
  const bool little = p[0] == 'I' && p[1] == 'I';
  if (!little && !(p[0] == 'M' && p[1] == 'M')) return 1;
  const auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? (std::uint32_t{p[at + 1]} << 8) | p[at] : bigEndian16(p + at);
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? (u16(at + 2) << 16) | u16(at) : bigEndian32(p + at);
  };
  if (u16(2) != 42) return 1;
  const std::size_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 1;
  const std::size_t count = u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (entry > n || n - entry < 12) return 1;
    if (u16(entry) != 0x0112) continue;
    if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 1;  // one SHORT, or the tag is broken
    const std::uint32_t v = u16(entry + 8);
    return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
  }
  return 1;
}

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError error;
  JpegProgress progress;
  int orientation;    // EXIF, 1..8
  bool cmyk;          // rows arrive as CMYK and are turned into RGB here
  bool inverted;      // the CMYK values are stored inverted (255 = no ink), as most such files have them
  std::uint8_t* row;  // one decoded row, 4 bytes a pixel
  Rgba8* pixels;      // the texture, as seen: turned by the orientation, bottom row first
};

// Finds the frame header (SOFn) without decoding, so the size is known before libjpeg allocates.
bool jpegScanSize(std::span<const std::uint8_t> bytes, std::uint32_t& w, std::uint32_t& h) {
  std::size_t i = 2;
  while (i + 4 <= bytes.size()) {
    if (bytes[i] != 0xFF) return false;
    const std::uint8_t marker = bytes[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or start of scan: no frame header
    const std::uint32_t length = bigEndian16(bytes.data() + i + 2);
    const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (isFrame) {
      if (i + 9 > bytes.size()) return false;
      h = bigEndian16(bytes.data() + i + 5);
      w = bigEndian16(bytes.data() + i + 7);
      return true;
    }
    i += 2 + length;
  }
  return false;
}

bool jpegStageHeader(JpegJob* job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(job->error.jump)) return false;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&job->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&job->cinfo, TRUE);
  job->orientation = 1;
  for (jpeg_saved_marker_ptr m = job->cinfo.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      job->orientation = exifOrientation(m->data, m->data_length);
      break;
    }
  const J_COLOR_SPACE space = job->cinfo.jpeg_color_space;
  job->cmyk = space == JCS_CMYK || space == JCS_YCCK;
  job->inverted = job->cmyk && job->cinfo.saw_Adobe_marker;
  job->cinfo.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  return true;
}

bool jpegStageScale(JpegJob* job, unsigned int eighths) {
  if (setjmp(job->error.jump)) return false;
  job->cinfo.scale_num = eighths;
  job->cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&job->cinfo);
  return true;
}

// Texture index of a picture pixel as seen, (x, y) from the top left of a w × h picture.
long long seenIndex(long long x, long long y, long long w, long long h) { return (h - 1 - y) * w + x; }

// Where stored pixel (c, r) (from the top left of a w × h picture) lands in the texture.
long long placedIndex(int orientation, long long c, long long r, long long w, long long h) {
  switch (orientation) {
    case 2:
      return seenIndex(w - 1 - c, r, w, h);
    case 3:
      return seenIndex(w - 1 - c, h - 1 - r, w, h);
    case 4:
      return seenIndex(c, h - 1 - r, w, h);
    case 5:
      return seenIndex(r, c, h, w);
    case 6:
      return seenIndex(h - 1 - r, c, h, w);
    case 7:
      return seenIndex(h - 1 - r, w - 1 - c, h, w);
    case 8:
      return seenIndex(r, w - 1 - c, h, w);
    default:
      return seenIndex(c, r, w, h);
  }
}

// Moves one decoded row to its place in the texture, turned by the orientation and made RGBA.
void jpegPlaceRow(JpegJob* job, JDIMENSION r) {
  const long long w = job->cinfo.output_width, h = job->cinfo.output_height;
  const long long first = placedIndex(job->orientation, 0, r, w, h);
  const long long step = w > 1 ? placedIndex(job->orientation, 1, r, w, h) - first : 0;
  const std::uint8_t* in = job->row;
  Rgba8* out = job->pixels + first;
  for (long long c = 0; c < w; ++c, in += 4, out += step) {
    if (!job->cmyk) {
      *out = Rgba8{in[0], in[1], in[2], 255};
      continue;
    }
    // Each ink takes away from white; black takes away from all three.
    const unsigned k = job->inverted ? in[3] : 255u - in[3];
    const auto part = [&](std::uint8_t v) {
      const unsigned left = job->inverted ? v : 255u - v;
      return static_cast<std::uint8_t>((left * k + 127) / 255);
    };
    *out = Rgba8{part(in[0]), part(in[1]), part(in[2]), 255};
  }
}

bool jpegStageImage(JpegJob* job) {
  if (setjmp(job->error.jump)) return false;
  jpeg_start_decompress(&job->cinfo);
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    const JDIMENSION r = job->cinfo.output_scanline;
    JSAMPROW row = job->row;
    if (jpeg_read_scanlines(&job->cinfo, &row, 1) != 1) continue;
    jpegPlaceRow(job, r);
  }
  // Every pixel is in: whatever follows the picture is not read (jpeg_destroy_decompress ends the job).
  return true;
}

// The scale in eighths (8, 4, 2 or 1) at which a w × h picture (as seen) is decoded, or 0 when even an
// eighth is over the limits. Without a wish for fewer pixels it is the largest that fits the limits;
// with one, the smallest that still keeps that many pixels.
unsigned int jpegScale(std::uint64_t w, std::uint64_t h, const DecodeLimits& limits) {
  unsigned int chosen = 0;
  for (unsigned int eighths : {8u, 4u, 2u, 1u}) {
    const std::uint64_t sw = (w * eighths + 7) / 8, sh = (h * eighths + 7) / 8;
    if (!withinLimits(sw, sh, limits)) continue;
    if (chosen != 0 && (limits.keepPixels == 0 || sw * sh < limits.keepPixels)) break;
    chosen = eighths;
  }
  return chosen;
}

DecodeResult decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  // The frame size is checked before libjpeg allocates anything: even an eighth of it must fit, either way round.
  std::uint32_t w = 0, h = 0;
  if (jpegScanSize(bytes, w, h) && jpegScale(w, h, limits) == 0 && jpegScale(h, w, limits) == 0)
    return {nullptr, tooLargeText(w, h, limits)};

  JpegJob job{};
  job.cinfo.err = jpeg_std_error(&job.error.base);
  job.error.base.error_exit = jpegErrorExit;
  job.error.base.output_message = jpegOutputMessage;
  job.error.base.emit_message = jpegEmitMessage;
  jpeg_create_decompress(&job.cinfo);
  job.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::size_t>(limits.maxWorkBytes, LONG_MAX));
  job.progress.base.progress_monitor = jpegProgress;
  job.progress.watch = startWatch(limits);
  job.cinfo.progress = &job.progress.base;

  DecodeResult result;
  if (jpegStageHeader(&job, bytes.data(), bytes.size())) {
    const JDIMENSION iw = job.cinfo.image_width, ih = job.cinfo.image_height;
    const bool turned = job.orientation >= 5;
    const unsigned int eighths = turned ? jpegScale(ih, iw, limits) : jpegScale(iw, ih, limits);
    if (iw == 0 || ih == 0) {
      result.error = "The JPEG file is damaged: its picture has no pixels";
    } else if (eighths == 0) {
      result.error = turned ? tooLargeText(ih, iw, limits) : tooLargeText(iw, ih, limits);
    } else if (jpegStageScale(&job, eighths)) {
      const JDIMENSION ow = job.cinfo.output_width, oh = job.cinfo.output_height;
      std::shared_ptr<TextureImage> texture;
      std::vector<std::uint8_t> row;
      try {
        texture = turned ? unfilledTexture(oh, ow) : unfilledTexture(ow, oh);  // every pixel is written below
        row.resize(static_cast<std::size_t>(ow) * 4);
      } catch (const std::bad_alloc&) {
        texture.reset();
        result.error = kNoMemory;
      }
      if (texture) {
        job.pixels = texture->data();
        job.row = row.data();
        if (jpegStageImage(&job)) result.texture = std::move(texture);
      }
    }
  }
  if (!result.texture && result.error.empty())
    result.error = job.error.bounds ? std::string(job.error.message)
                                    : std::string("The JPEG file is damaged: ") + job.error.message;
  jpeg_destroy_decompress(&job.cinfo);
  return result;
}

// ---- WebP ------------------------------------------------------------------------------------------

bool isWebp(std::span<const std::uint8_t> b) {
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

#if TESSARINE_HAVE_WEBP
// Input is handed to the decoder in pieces of this size, with the bounds checked between them.
constexpr std::size_t kWebpPiece = 64u * 1024u;

DecodeResult decodeWebp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
    return {nullptr, "The WebP file is damaged: it has no picture header"};
  const auto w = static_cast<std::uint32_t>(features.width), h = static_cast<std::uint32_t>(features.height);
  if (!withinLimits(w, h, limits)) return {nullptr, tooLargeText(w, h, limits)};
  if (w == 0 || h == 0) return {nullptr, "The WebP file is damaged: its picture has no pixels"};
  if (features.has_animation) return {nullptr, "Moving WebP pictures are not supported here"};

  std::shared_ptr<TextureImage> texture;
  try {
    texture = unfilledTexture(w, h);  // every pixel is written by the decoder
  } catch (const std::bad_alloc&) {
    return {nullptr, kNoMemory};
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return {nullptr, "The WebP decoder could not start"};
  config.options.flip = 1;  // textures keep the bottom row first
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(texture->data());
  config.output.u.RGBA.stride = static_cast<int>(w * 4);
  config.output.u.RGBA.size = static_cast<std::size_t>(w) * h * 4;
  WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
  if (!decoder) return {nullptr, "The WebP decoder could not start"};

  const Watch watch = startWatch(limits);
  char message[kMessageSize] = {};
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  for (std::size_t at = 0; at < bytes.size() && status == VP8_STATUS_SUSPENDED; at += kWebpPiece) {
    if (mustStop(watch, message)) break;
    status = WebPIAppend(decoder, bytes.data() + at, std::min(kWebpPiece, bytes.size() - at));
  }
  WebPIDelete(decoder);
  WebPFreeDecBuffer(&config.output);
  if (status == VP8_STATUS_OK) return {std::move(texture), {}};
  if (message[0]) return {nullptr, message};
  if (status == VP8_STATUS_OUT_OF_MEMORY) return {nullptr, kNoMemory};
  return {nullptr, status == VP8_STATUS_SUSPENDED ? "The WebP file is damaged: the file ends early"
                                                  : "The WebP file is damaged: its picture data cannot be read"};
}
#endif

// ---- HEIF (HEIC, AVIF) -------------------------------------------------------------------------------

// "HEIC" or "AVIF" for a HEIF file of either kind (told by its major brand), or null.
const char* heifKind(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || std::memcmp(b.data() + 4, "ftyp", 4) != 0) return nullptr;
  const char* brand = reinterpret_cast<const char*>(b.data() + 8);
  for (const char* heic : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
    if (std::memcmp(brand, heic, 4) == 0) return "HEIC";
  for (const char* avif : {"avif", "avis"})
    if (std::memcmp(brand, avif, 4) == 0) return "AVIF";
  return nullptr;
}

// The name of a picture format this build does not read, told by the file's start, or null.
const char* unreadFormat(std::span<const std::uint8_t> b) {
  const auto starts = [&](const char* s, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), s, n) == 0; };
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "GIF";
  if (starts("BM", 2) && b.size() >= 26) return "BMP";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "TIFF";
  if (starts("\0\0\1\0", 4)) return "ICO";
  return nullptr;
}

// ---- PNG out ---------------------------------------------------------------------------------------

struct PngWriteJob {
  std::vector<std::uint8_t>* out;
  char message[kMessageSize];
  png_bytepp rows;
  png_uint_32 width, height;
};

void pngWrite(png_structp png, png_bytep data, png_size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    job->out->insert(job->out->end(), data, data + count);
  } catch (...) {
    failed = true;
  }
  // Outside the handler: the jump must not leave a C++ frame with anything to clean up.
  if (failed) png_error(png, "out of memory");
}
void pngFlush(png_structp) {}

bool pngStageWrite(png_structp png, png_infop info, PngWriteJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, job, pngWrite, pngFlush);
  png_set_IHDR(png, info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, job->rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

DecodeResult ImageCodec::decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (bytes.size() > limits.maxBytes)
    return {nullptr, "The picture file is too large: " + std::to_string(bytes.size()) + " bytes (the limit is " +
                         std::to_string(limits.maxBytes) + ")"};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return decodePng(bytes, limits);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return decodeJpeg(bytes, limits);
  if (isWebp(bytes)) {
#if TESSARINE_HAVE_WEBP
    return decodeWebp(bytes, limits);
#else
    return {nullptr, "WebP pictures are not supported here"};
#endif
  }
  if (const char* kind = heifKind(bytes)) {
#if TESSARINE_HAVE_HEIF
    return detail::decodeApart(bytes, limits, kind);
#else
    return {nullptr, std::string(kind) + " pictures are not supported here"};
#endif
  }
  if (const char* other = unreadFormat(bytes))
    return {nullptr, std::string(other) + " pictures are not supported here"};
  if (bytes.empty()) return {nullptr, "The data is empty, not a picture"};
  std::string known;
  const std::vector<std::string> names = formats();
  for (std::size_t i = 0; i < names.size(); ++i)
    known += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return {nullptr, "The data is not a " + known + " picture"};
}

std::vector<std::string> ImageCodec::formats() {
  std::vector<std::string> names = {"PNG", "JPEG"};
#if TESSARINE_HAVE_WEBP
  names.push_back("WebP");
#endif
#if TESSARINE_HAVE_HEIF
  names.push_back("HEIC");
  names.push_back("AVIF");
#endif
  return names;
}

DecodeResult ImageCodec::decodeFile(const std::string& path, const DecodeLimits& limits) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {nullptr, "The picture file " + path + " cannot be read: " + ec.message()};
  if (size > limits.maxBytes)
    return {nullptr, "The picture file " + path + " is too large: " + std::to_string(size) + " bytes (the limit is " +
                         std::to_string(limits.maxBytes) + ")"};
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return {nullptr, "The picture file " + path + " cannot be read"};
  DecodeResult r = decode(bytes, limits);
  if (!r.texture) r.error = path + ": " + r.error;
  return r;
}

std::vector<std::uint8_t> ImageCodec::encodePng(const TextureImage& texture) {
  std::vector<std::uint8_t> out;
  const auto w = static_cast<png_uint_32>(texture.width());
  const auto h = static_cast<png_uint_32>(texture.height());
  std::vector<png_bytep> rows(h);
  // PNG stores the top row first; the texture the bottom row first. libpng only reads the rows.
  auto* base = const_cast<Rgba8*>(texture.data());
  for (png_uint_32 y = 0; y < h; ++y)
    rows[y] = reinterpret_cast<png_bytep>(base + static_cast<std::size_t>(h - 1 - y) * w);

  PngWriteJob job{};
  job.out = &out;
  job.rows = rows.data();
  job.width = w;
  job.height = h;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job.message, pngError, pngWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  const bool ok = info && pngStageWrite(png, info, &job);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) out.clear();
  return out;
}

}  // namespace tess
