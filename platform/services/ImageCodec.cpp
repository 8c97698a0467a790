// Picture files through libpng and libjpeg.
//
// Both libraries report errors by longjmp. Everything that can be jumped over is kept in plain
// structs and in small stage functions without C++ objects; buffers with destructors are made by the
// callers between the stages, outside any jump region.
#include "platform/ImageCodec.h"

#include <png.h>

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

namespace tess {

namespace {

constexpr std::size_t kMessageSize = 200;
constexpr const char* kNoMemory = "There is not enough memory for the picture";

std::string sizeText(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

std::string tooLargeText(std::uint64_t w, std::uint64_t h, const DecodeLimits& limits) {
  return "The picture is too large: " + sizeText(w, h) + " pixels (the limit is " +
         sizeText(static_cast<std::uint64_t>(limits.maxWidth), static_cast<std::uint64_t>(limits.maxHeight)) + ")";
}

bool withinLimits(std::uint64_t w, std::uint64_t h, const DecodeLimits& limits) {
  return w <= static_cast<std::uint64_t>(limits.maxWidth) && h <= static_cast<std::uint64_t>(limits.maxHeight);
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t bigEndian16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// ---- PNG -------------------------------------------------------------------------------------------

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct PngJob {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
  char message[kMessageSize];
  png_uint_32 width;
  png_uint_32 height;
  png_bytepp rows;  // top row first, as libpng delivers them
};

// The error pointer is the job's message buffer (reading and writing jobs both have one).
void pngError(png_structp png, png_const_charp message) {
  auto* buffer = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(buffer, kMessageSize, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (count > job->size - job->position) png_error(png, "the file ends early");
  std::memcpy(out, job->data + job->position, count);
  job->position += count;
}

// Reads the chunks before the pixels and sets up the conversion to 8-bit RGBA.
bool pngStageHeader(png_structp png, png_infop info, PngJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, job, pngRead);
  png_read_info(png, info);
  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(job->width) * 4)
    png_error(png, "unsupported pixel layout");
  return true;
}

bool pngStageImage(png_structp png, png_infop info, PngJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, job->rows);
  png_read_end(png, info);
  return true;
}

DecodeResult decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  // The first chunk must be IHDR; its size is checked here, before libpng allocates anything.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return {nullptr, "The PNG file is damaged: it has no picture header"};
  const std::uint32_t w = bigEndian32(bytes.data() + 16);
  const std::uint32_t h = bigEndian32(bytes.data() + 20);
  if (!withinLimits(w, h, limits)) return {nullptr, tooLargeText(w, h, limits)};
  if (w == 0 || h == 0) return {nullptr, "The PNG file is damaged: its picture has no pixels"};

  PngJob job{};
  job.data = bytes.data();
  job.size = bytes.size();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.message, pngError, pngWarning);
  if (!png) return {nullptr, "The PNG decoder could not start"};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {nullptr, "The PNG decoder could not start"};
  }
  png_set_user_limits(png, static_cast<png_uint_32>(limits.maxWidth), static_cast<png_uint_32>(limits.maxHeight));
  png_set_chunk_malloc_max(png, limits.maxBytes);

  DecodeResult result;
  if (pngStageHeader(png, info, &job)) {
    if (!withinLimits(job.width, job.height, limits)) {
      result.error = tooLargeText(job.width, job.height, limits);
    } else {
      std::shared_ptr<TextureImage> texture;
      std::vector<png_bytep> rows;
      try {
        texture = std::make_shared<TextureImage>(static_cast<int>(job.width), static_cast<int>(job.height));
        rows.resize(job.height);
      } catch (const std::bad_alloc&) {
        result.error = kNoMemory;
      }
      // Textures keep the bottom row first: libpng's first (top) row goes to the last texture row.
      for (png_uint_32 y = 0; texture && y < job.height; ++y)
        rows[y] =
            reinterpret_cast<png_bytep>(texture->data() + static_cast<std::size_t>(job.height - 1 - y) * job.width);
      job.rows = rows.data();
      if (texture && pngStageImage(png, info, &job)) result.texture = std::move(texture);
    }
  }
  if (!result.texture && result.error.empty()) result.error = std::string("The PNG file is damaged: ") + job.message;
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

// ---- JPEG ------------------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr base;  // first, so that the library's pointer is ours too
  std::jmp_buf jump;
  char message[kMessageSize];
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::snprintf(err->message, kMessageSize, "%s", text);
  std::longjmp(err->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}  // warnings about slightly damaged data are not worth a message

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError error;
  std::uint8_t* pixels;  // RGBA, bottom row first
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
  jpeg_read_header(&job->cinfo, TRUE);
  job->cinfo.out_color_space = JCS_EXT_RGBA;
  return true;
}

bool jpegStageImage(JpegJob* job) {
  if (setjmp(job->error.jump)) return false;
  jpeg_start_decompress(&job->cinfo);
  const JDIMENSION w = job->cinfo.output_width;
  const JDIMENSION h = job->cinfo.output_height;
  while (job->cinfo.output_scanline < h) {
    JSAMPROW row = job->pixels + static_cast<std::size_t>(h - 1 - job->cinfo.output_scanline) * w * 4;
    jpeg_read_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&job->cinfo);
  return true;
}

DecodeResult decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  std::uint32_t w = 0, h = 0;
  if (jpegScanSize(bytes, w, h) && !withinLimits(w, h, limits)) return {nullptr, tooLargeText(w, h, limits)};

  JpegJob job{};
  job.cinfo.err = jpeg_std_error(&job.error.base);
  job.error.base.error_exit = jpegErrorExit;
  job.error.base.output_message = jpegOutputMessage;
  jpeg_create_decompress(&job.cinfo);

  DecodeResult result;
  if (jpegStageHeader(&job, bytes.data(), bytes.size())) {
    const JDIMENSION iw = job.cinfo.image_width, ih = job.cinfo.image_height;
    if (!withinLimits(iw, ih, limits)) {
      result.error = tooLargeText(iw, ih, limits);
    } else if (iw == 0 || ih == 0) {
      result.error = "The JPEG file is damaged: its picture has no pixels";
    } else {
      // Full-size output (no scaling is asked for), so the image size is the output size.
      std::shared_ptr<TextureImage> texture;
      try {
        texture = std::make_shared<TextureImage>(static_cast<int>(iw), static_cast<int>(ih));
      } catch (const std::bad_alloc&) {
        result.error = kNoMemory;
      }
      if (texture) {
        job.pixels = reinterpret_cast<std::uint8_t*>(texture->data());
        if (jpegStageImage(&job)) result.texture = std::move(texture);
      }
    }
  }
  if (!result.texture && result.error.empty())
    result.error = std::string("The JPEG file is damaged: ") + job.error.message;
  jpeg_destroy_decompress(&job.cinfo);
  return result;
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
  return {nullptr, bytes.empty() ? "The data is empty, not a picture" : "The data is not a PNG or JPEG picture"};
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
