// Picture files in and out, and the data folder.
#include "platform/DataFolder.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/ImageCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tess {
namespace {

const std::filesystem::path kData = std::filesystem::path(TESSARINE_SOURCE_DIR) / "tests/platform/data";

std::vector<std::uint8_t> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A PNG that is only a signature and a well-formed header chunk claiming the given size.
std::vector<std::uint8_t> pngHeader(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put32(out, 13);
  std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
  put32(chunk, w);
  put32(chunk, h);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlacing
  out.insert(out.end(), chunk.begin(), chunk.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
  return out;
}

// A JPEG start with an application segment and a baseline frame header of the given size.
std::vector<std::uint8_t> jpegHeader(std::uint16_t w, std::uint16_t h) {
  std::vector<std::uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  out.insert(out.end(), {0xFF, 0xC0, 0, 11, 8, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h),
                         static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w), 1, 1, 0x11, 0});
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

TextureImage testPicture() {
  TextureImage t(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      t.data()[y * 5 + x] =
          Rgba8{static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(100 * y),
                static_cast<std::uint8_t>(7 * x + y), static_cast<std::uint8_t>(x == 4 ? 0 : 255 - 60 * y)};
  return t;
}

TEST(ServicesImageCodec, PngRoundTripIsExact) {
  const TextureImage t = testPicture();
  const std::vector<std::uint8_t> png = ImageCodec::encodePng(t);
  ASSERT_FALSE(png.empty());
  const DecodeResult r = ImageCodec::decode(png);
  ASSERT_TRUE(r.texture) << r.error;
  ASSERT_EQ(r.texture->width(), 5);
  ASSERT_EQ(r.texture->height(), 3);
  EXPECT_EQ(r.texture->pixels32(), t.pixels32());
}

// An independent reader sees the texture's top row (its last) as the picture's first row.
TEST(ServicesImageCodec, EncodedPngIsAcceptedByOtherReaders) {
  const TextureImage t = testPicture();
  const auto file = std::filesystem::temp_directory_path() / ("tessarine-codec-" + std::to_string(::getpid()) + ".png");
  writeAll(file, ImageCodec::encodePng(t));
  bool checked = false;
  if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q " + file.string() + " >/dev/null").c_str()), 0);
    checked = true;
  }
  const Rgba8 topLeft = t.data()[2 * 5 + 0];
  const Rgba8 bottomRight = t.data()[4];
  const std::string script = "from PIL import Image; im = Image.open('" + file.string() +
                             "'); assert im.size == (5, 3), im.size; assert im.mode == 'RGBA', im.mode; "
                             "assert im.getpixel((0, 0)) == (" +
                             std::to_string(topLeft.r) + "," + std::to_string(topLeft.g) + "," +
                             std::to_string(topLeft.b) + "," + std::to_string(topLeft.a) +
                             "), im.getpixel((0, 0)); assert im.getpixel((4, 2)) == (" + std::to_string(bottomRight.r) +
                             "," + std::to_string(bottomRight.g) + "," + std::to_string(bottomRight.b) + "," +
                             std::to_string(bottomRight.a) + ")";
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (std::system((std::string(python) + " -c 'import PIL' >/dev/null 2>&1").c_str()) != 0) continue;
    EXPECT_EQ(std::system((std::string(python) + " -c \"" + script + "\"").c_str()), 0);
    checked = true;
    break;
  }
  std::filesystem::remove(file);
  if (!checked) GTEST_SKIP() << "neither pngcheck nor Python with PIL is installed";
}

TEST(ServicesImageCodec, DecodesPngAndJpegFilesBottomRowFirst) {
  const DecodeResult png = ImageCodec::decodeFile((kData / "textures/tile.png").string());
  ASSERT_TRUE(png.texture) << png.error;
  EXPECT_EQ(png.texture->data()[0], (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(png.texture->data()[1], (Rgba8{128, 128, 128, 128}));
  EXPECT_EQ(png.texture->data()[4], (Rgba8{255, 0, 0, 255}));

  // Top half red, bottom half blue, as lossy pixels.
  const DecodeResult jpg = ImageCodec::decodeFile((kData / "textures/halves.jpg").string());
  ASSERT_TRUE(jpg.texture) << jpg.error;
  ASSERT_EQ(jpg.texture->width(), 16);
  ASSERT_EQ(jpg.texture->height(), 8);
  const Rgba8 bottom = jpg.texture->data()[0];
  const Rgba8 top = jpg.texture->data()[7 * 16];
  EXPECT_GT(bottom.b, 180);
  EXPECT_LT(bottom.r, 60);
  EXPECT_GT(top.r, 180);
  EXPECT_LT(top.b, 60);
  EXPECT_EQ(top.a, 255);
}

TEST(ServicesImageCodec, RefusesWhatItCannotOrShouldNotDecode) {
  const std::vector<std::uint8_t> good = readAll(kData / "textures/tile.png");
  const std::vector<std::uint8_t> goodJpeg = readAll(kData / "textures/halves.jpg");
  DecodeLimits small;
  small.maxBytes = 40;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DecodeLimits limits;
    const char* part;
  };
  const std::vector<Case> cases = {
      {"wide PNG header", pngHeader(9000, 10), {}, "too large: 9000 x 10 pixels"},
      {"tall PNG header", pngHeader(10, 100000), {}, "too large: 10 x 100000 pixels"},
      {"huge PNG header", pngHeader(0x7FFFFFFF, 0x7FFFFFFF), {}, "too large"},
      {"PNG over a lowered limit", good, DecodeLimits{3, 3, 1 << 20}, "too large: 4 x 2 pixels"},
      // JPEGs are refused only when even an eighth of them is over the limits.
      {"JPEG header", jpegHeader(16000, 16000), DecodeLimits{1000, 1000, 1 << 20}, "too large: 16000 x 16000 pixels"},
      {"JPEG over a lowered limit", goodJpeg, DecodeLimits{1, 1, 1 << 20}, "too large: 16 x 8 pixels"},
      {"file over the byte limit", good, small, "bytes (the limit is 40)"},
      {"garbage", {'x', 'y', 'z', '8', '9', 'a', 1, 2, 3}, {}, "The data is not a PNG, JPEG"},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}, {}, "GIF pictures are not supported here"},
      {"nothing", {}, {}, "empty"},
      {"truncated PNG", std::vector<std::uint8_t>(good.begin(), good.begin() + 60), {}, "PNG file is damaged"},
      {"PNG header alone", pngHeader(4, 4), {}, "PNG file is damaged"},
      {"JPEG header alone", jpegHeader(16, 16), {}, "JPEG file is damaged"},
  };
  for (const Case& c : cases) {
    const DecodeResult r = ImageCodec::decode(c.bytes, c.limits);
    EXPECT_FALSE(r.texture) << c.name;
    EXPECT_NE(r.error.find(c.part), std::string::npos) << c.name << ": " << r.error;
  }
  const DecodeResult missing = ImageCodec::decodeFile("/nonexistent/picture.png");
  EXPECT_FALSE(missing.texture);
  EXPECT_NE(missing.error.find("/nonexistent/picture.png"), std::string::npos) << missing.error;
}

std::vector<std::uint8_t> pngChunk(const char* type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  return out;
}

Rgba8 patternPixel(std::uint32_t x, std::uint32_t y) {
  return Rgba8{static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30),
               static_cast<std::uint8_t>((x + y) * 7), 255};
}

// An 8-bit RGB PNG with Adam7 interlacing, of patternPixel.
std::vector<std::uint8_t> interlacedPng(std::uint32_t w, std::uint32_t h) {
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  const Pass passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::vector<std::uint8_t> raw;
  for (const Pass& p : passes) {
    if (p.x0 >= w) continue;
    for (std::uint32_t y = p.y0; y < h; y += p.dy) {
      raw.push_back(0);  // no filter
      for (std::uint32_t x = p.x0; x < w; x += p.dx) {
        const Rgba8 c = patternPixel(x, y);
        raw.insert(raw.end(), {c.r, c.g, c.b});
      }
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  std::vector<std::uint8_t> header;
  put32(header, w);
  put32(header, h);
  header.insert(header.end(), {8, 2, 0, 0, 1});
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& c : {pngChunk("IHDR", header), pngChunk("IDAT", packed), pngChunk("IEND", {})})
    out.insert(out.end(), c.begin(), c.end());
  return out;
}

// Interlaced pictures arrive in seven passes; the picture is complete only after the last one that has pixels.
TEST(ServicesImageCodec, DecodesInterlacedPngsOfEveryShape) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {5, 3}, {9, 10}, {1, 7}, {7, 1}, {2, 1}};
  for (const auto& [w, h] : sizes) {
    const DecodeResult r = ImageCodec::decode(interlacedPng(w, h));
    ASSERT_TRUE(r.texture) << w << " x " << h << ": " << r.error;
    ASSERT_EQ(r.texture->width(), static_cast<int>(w));
    ASSERT_EQ(r.texture->height(), static_cast<int>(h));
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        ASSERT_EQ(r.texture->data()[(h - 1 - y) * w + x], patternPixel(x, y))
            << w << " x " << h << " at " << x << ", " << y;
  }
}

// A progressive grey JPEG of side × side pixels: one DC scan, then `emptyScans` AC scans without data.
// Each empty scan makes the decoder sweep the whole picture once more.
std::vector<std::uint8_t> progressiveEmptyScans(std::uint16_t side, int emptyScans) {
  std::vector<std::uint8_t> out = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  out.insert(out.end(), 64, 1);  // quantisation table 0
  const auto hi = static_cast<std::uint8_t>(side >> 8), lo = static_cast<std::uint8_t>(side);
  out.insert(out.end(), {0xFF, 0xC2, 0, 11, 8, hi, lo, hi, lo, 1, 1, 0x11, 0});
  // DC table: the only code is "0", the difference 0.
  out.insert(out.end(), {0xFF, 0xC4, 0, 20, 0x00, 1});
  out.insert(out.end(), 15, 0);
  out.push_back(0x00);
  out.insert(out.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0});
  const std::size_t blocks = static_cast<std::size_t>(side / 8) * (side / 8);
  out.insert(out.end(), (blocks + 7) / 8, 0);
  // AC table: the only code is "0", the end of the band.
  out.insert(out.end(), {0xFF, 0xC4, 0, 20, 0x10, 1});
  out.insert(out.end(), 15, 0);
  out.push_back(0x00);
  for (int i = 0; i < emptyScans; ++i) out.insert(out.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 5, 2});
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Crafted files end in a message (or the picture) soon, instead of keeping the decoder busy or
// filling memory.
TEST(ServicesImageCodec, BoundsTheWorkOfCraftedFiles) {
  const DecodeResult fewScans = ImageCodec::decode(progressiveEmptyScans(256, 20));
  ASSERT_TRUE(fewScans.texture) << fewScans.error;
  EXPECT_EQ(fewScans.texture->width(), 256);

  // Unbounded, this one takes seconds; the whole 8192-pixel form took minutes.
  const DecodeResult manyScans = ImageCodec::decode(progressiveEmptyScans(2048, 10000));
  EXPECT_FALSE(manyScans.texture);
  EXPECT_EQ(manyScans.error, "The JPEG file has too many scans (more than 100)");

  // 1 GB of compressed data after a 1 × 1 picture, and ten compressed text chunks of 60 MB each: read
  // in full they take seconds and a gigabyte. The time bound would stop the first; neither comes near it.
  DecodeLimits bounded;
  bounded.maxMilliseconds = 2000;
  for (const char* name : {"idat-1x1-plus-1GiB-extra.png", "ztxt-bomb-10x60MiB.png"}) {
    const DecodeResult r = ImageCodec::decodeFile((kData / "pictures" / name).string(), bounded);
    ASSERT_TRUE(r.texture) << name << ": " << r.error;
    EXPECT_EQ(r.texture->width(), 1) << name;
    EXPECT_EQ(r.texture->height(), 1) << name;
  }
}

// The time bound and the cancel flag stop a decode of either format under way.
TEST(ServicesImageCodec, StopsAtTheTimeLimitOrWhenCancelled) {
  const std::vector<std::uint8_t> png = readAll(kData / "textures/tile.png");
  const std::vector<std::uint8_t> jpeg = progressiveEmptyScans(512, 20);
  std::atomic<bool> cancel{true};
  DecodeLimits noTime;
  noTime.maxMilliseconds = 0;
  DecodeLimits cancelled;
  cancelled.cancel = &cancel;
  for (const auto* bytes : {&png, &jpeg}) {
    const DecodeResult late = ImageCodec::decode(*bytes, noTime);
    EXPECT_FALSE(late.texture);
    EXPECT_EQ(late.error, "The picture takes too long to decode (the limit is 0 ms)");
    const DecodeResult stopped = ImageCodec::decode(*bytes, cancelled);
    EXPECT_FALSE(stopped.texture);
    EXPECT_EQ(stopped.error, "The decoding of the picture was cancelled");
  }
}

// ---- Photos as players bring them ----

// A JPEG of the given samples (`components` bytes a pixel, top row first), every component at full
// resolution, made by the same library the game decodes with but from known values.
std::vector<std::uint8_t> encodeJpeg(int w, int h, J_COLOR_SPACE in, J_COLOR_SPACE stored, bool adobe,
                                     const std::vector<std::uint8_t>& samples) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = in == JCS_CMYK ? 4 : 3;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored);
  jpeg_set_quality(&c, 100, TRUE);
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  c.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  const std::size_t stride = static_cast<std::size_t>(w) * static_cast<std::size_t>(c.input_components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + c.next_scanline * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// The JPEG with an EXIF segment right after its start whose first directory holds `entry` (12 bytes, in
// the given byte order).
std::vector<std::uint8_t> withExifEntry(std::vector<std::uint8_t> jpeg, bool little, std::vector<std::uint8_t> entry) {
  std::vector<std::uint8_t> tiff = little ? std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0}
                                          : std::vector<std::uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1};
  tiff.insert(tiff.end(), entry.begin(), entry.end());
  tiff.insert(tiff.end(), 4, 0);  // no next directory
  std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const std::size_t length = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(length >> 8);
  app1[3] = static_cast<std::uint8_t>(length);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

std::vector<std::uint8_t> withOrientation(std::vector<std::uint8_t> jpeg, int orientation, bool little = false) {
  const auto v = static_cast<std::uint8_t>(orientation);
  return withExifEntry(std::move(jpeg), little,
                       little ? std::vector<std::uint8_t>{0x12, 0x01, 3, 0, 1, 0, 0, 0, v, 0, 0, 0}
                              : std::vector<std::uint8_t>{0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, v, 0, 0});
}

const Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// 32 × 16 as stored: red top left, green top right, blue bottom left, white bottom right, each 16 × 8.
std::vector<std::uint8_t> quadrantsJpeg(int w = 32, int h = 16) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba8 c = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  return encodeJpeg(w, h, JCS_RGB, JCS_YCbCr, false, rgb);
}

bool near(Rgba8 a, Rgba8 b, int tolerance = 8) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         a.a == b.a;
}

std::string text(Rgba8 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The colour a quarter's way in from a corner of the picture as seen (top left origin).
Rgba8 seenAt(const TextureImage& t, bool right, bool bottom) {
  const int x = right ? t.width() * 3 / 4 : t.width() / 4;
  const int yFromTop = bottom ? t.height() * 3 / 4 : t.height() / 4;
  return t.data()[(t.height() - 1 - yFromTop) * t.width() + x];
}

// The picture comes out as it is meant to be seen, for each of the eight EXIF orientations.
TEST(ServicesImageCodec, TurnsJpegsByTheirExifOrientation) {
  struct Case {
    int orientation;
    int width, height;
    Rgba8 topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {1, 32, 16, kRed, kGreen, kBlue, kWhite}, {2, 32, 16, kGreen, kRed, kWhite, kBlue},  // mirrored
      {3, 32, 16, kWhite, kBlue, kGreen, kRed}, {4, 32, 16, kBlue, kWhite, kRed, kGreen},  // half turn, flipped
      {5, 16, 32, kRed, kBlue, kGreen, kWhite}, {6, 16, 32, kBlue, kRed, kWhite, kGreen},  // transposed, turned right
      {7, 16, 32, kWhite, kGreen, kBlue, kRed}, {8, 16, 32, kGreen, kWhite, kRed, kBlue},  // transverse, turned left
  };
  const std::vector<std::uint8_t> stored = quadrantsJpeg();
  for (const Case& c : cases)
    for (bool little : {false, true}) {
      const DecodeResult r = ImageCodec::decode(withOrientation(stored, c.orientation, little));
      ASSERT_TRUE(r.texture) << c.orientation << ": " << r.error;
      EXPECT_EQ(r.texture->width(), c.width) << c.orientation;
      EXPECT_EQ(r.texture->height(), c.height) << c.orientation;
      const Rgba8 seen[4] = {seenAt(*r.texture, false, false), seenAt(*r.texture, true, false),
                             seenAt(*r.texture, false, true), seenAt(*r.texture, true, true)};
      const Rgba8 wanted[4] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(seen[i], wanted[i])) << "orientation " << c.orientation << (little ? " (II)" : " (MM)")
                                              << ", corner " << i << ": " << text(seen[i]);
    }

  // A tag that is missing, out of range or of the wrong type leaves the picture as stored.
  const std::vector<std::vector<std::uint8_t>> broken = {
      withOrientation(stored, 0), withOrientation(stored, 9),
      withExifEntry(stored, false, {0x01, 0x12, 0, 4, 0, 0, 0, 1, 0, 0, 0, 6}),  // a LONG
      withExifEntry(stored, false, {0x01, 0x10, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0}),  // another tag
  };
  for (std::size_t i = 0; i < broken.size(); ++i) {
    const DecodeResult r = ImageCodec::decode(broken[i]);
    ASSERT_TRUE(r.texture) << i << ": " << r.error;
    EXPECT_EQ(r.texture->width(), 32) << i;
    EXPECT_TRUE(near(seenAt(*r.texture, false, false), kRed)) << i;
  }
  // A directory that runs past the segment is ignored too.
  std::vector<std::uint8_t> cut = withOrientation(stored, 6);
  cut[2 + 4 + 6 + 4 + 3] = 200;  // the directory's offset, far beyond the segment
  const DecodeResult r = ImageCodec::decode(cut);
  ASSERT_TRUE(r.texture) << r.error;
  EXPECT_EQ(r.texture->width(), 32);
}

// Print-work JPEGs: CMYK and YCCK, with the inverted values the Adobe marker announces, or plain CMYK.
TEST(ServicesImageCodec, DecodesCmykAndYcckJpegsToRgb) {
  // Inks (C, M, Y, K) of three 8 × 8 blocks side by side, and the colours they make.
  const std::uint8_t inks[3][4] = {{0, 255, 255, 0}, {255, 0, 0, 0}, {0, 0, 0, 128}};
  const Rgba8 wanted[3] = {kRed, Rgba8{0, 255, 255, 255}, Rgba8{127, 127, 127, 255}};
  const auto samples = [&](bool inverted) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 24; ++x)
        for (int i = 0; i < 4; ++i) out.push_back(inverted ? 255 - inks[x / 8][i] : inks[x / 8][i]);
    return out;
  };
  struct Form {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Form> forms = {
      {"Adobe CMYK", encodeJpeg(24, 8, JCS_CMYK, JCS_CMYK, true, samples(true))},
      {"Adobe YCCK", encodeJpeg(24, 8, JCS_CMYK, JCS_YCCK, true, samples(true))},
      {"plain CMYK", encodeJpeg(24, 8, JCS_CMYK, JCS_CMYK, false, samples(false))},
  };
  for (const Form& f : forms) {
    const DecodeResult r = ImageCodec::decode(f.bytes);
    ASSERT_TRUE(r.texture) << f.name << ": " << r.error;
    ASSERT_EQ(r.texture->width(), 24) << f.name;
    for (int block = 0; block < 3; ++block) {
      const Rgba8 seen = r.texture->data()[4 * 24 + block * 8 + 4];
      EXPECT_TRUE(near(seen, wanted[block])) << f.name << ", block " << block << ": " << text(seen);
    }
  }
  const std::vector<std::uint8_t> damaged(forms[0].bytes.begin(), forms[0].bytes.begin() + 120);
  const DecodeResult r = ImageCodec::decode(damaged);
  EXPECT_FALSE(r.texture);
  EXPECT_NE(r.error.find("The JPEG file is damaged"), std::string::npos) << r.error;
}

// Large JPEGs are decoded straight at a reduced scale: to fit the limits, and down to what the caller keeps.
TEST(ServicesImageCodec, DecodesLargeJpegsAtAReducedScale) {
  const std::vector<std::uint8_t> big = quadrantsJpeg(64, 32);
  struct Case {
    const char* name;
    DecodeLimits limits;
    std::vector<std::uint8_t> bytes;
    int width, height;  // 0: refused
  };
  DecodeLimits fit16{16, 16, 1 << 20};
  DecodeLimits keep500;
  keep500.keepPixels = 500;
  DecodeLimits keepMore;
  keepMore.keepPixels = 5000;
  DecodeLimits tiny{4, 4, 1 << 20};
  DecodeLimits tall{16, 64, 1 << 20};
  const Case cases[] = {
      {"within the limits", {}, big, 64, 32},
      {"a quarter fits the limits", fit16, big, 16, 8},
      {"half still keeps 500 pixels", keep500, big, 32, 16},
      {"more than the picture has", keepMore, big, 64, 32},
      {"turned, then fitted", tall, withOrientation(big, 6), 16, 32},
      {"even an eighth is too large", tiny, big, 0, 0},
  };
  for (const Case& c : cases) {
    const DecodeResult r = ImageCodec::decode(c.bytes, c.limits);
    if (c.width == 0) {
      EXPECT_FALSE(r.texture) << c.name;
      EXPECT_NE(r.error.find("too large: 64 x 32 pixels"), std::string::npos) << c.name << ": " << r.error;
      continue;
    }
    ASSERT_TRUE(r.texture) << c.name << ": " << r.error;
    EXPECT_EQ(r.texture->width(), c.width) << c.name;
    EXPECT_EQ(r.texture->height(), c.height) << c.name;
    EXPECT_TRUE(near(seenAt(*r.texture, false, false), c.width > c.height ? kRed : kBlue)) << c.name;
  }
}

bool reads(const std::string& format) {
  const std::vector<std::string> names = ImageCodec::formats();
  return std::find(names.begin(), names.end(), format) != names.end();
}

// WebP and HEIC pictures as web sites and phones make them (red, green, blue and white quarters, made by
// other programs), or a message naming the format where the build cannot read it.
TEST(ServicesImageCodec, DecodesWebpAndHeicOrNamesThem) {
  struct Case {
    const char* format;
    const char* file;
  };
  const Case cases[] = {
      {"WebP", "quadrants-lossless.webp"}, {"WebP", "quadrants-lossy.webp"}, {"HEIC", "quadrants.heic"}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = readAll(kData / "pictures" / c.file);
    ASSERT_GT(bytes.size(), 40u) << c.file;
    const DecodeResult r = ImageCodec::decode(bytes);
    if (!reads(c.format)) {
      EXPECT_FALSE(r.texture);
      EXPECT_EQ(r.error, std::string(c.format) + " pictures are not supported here");
      continue;
    }
    ASSERT_TRUE(r.texture) << c.file << ": " << r.error;
    ASSERT_EQ(r.texture->width(), 64) << c.file;
    ASSERT_EQ(r.texture->height(), 32) << c.file;
    const Rgba8 wanted[4] = {kRed, kGreen, kBlue, kWhite};
    const Rgba8 seen[4] = {seenAt(*r.texture, false, false), seenAt(*r.texture, true, false),
                           seenAt(*r.texture, false, true), seenAt(*r.texture, true, true)};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(near(seen[i], wanted[i], 24)) << c.file << ", corner " << i << ": " << text(seen[i]);

    const DecodeResult cut = ImageCodec::decode(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40));
    EXPECT_FALSE(cut.texture);
    EXPECT_NE(cut.error.find(std::string("The ") + c.format + " file is damaged"), std::string::npos)
        << c.file << ": " << cut.error;
    const DecodeResult large = ImageCodec::decode(bytes, DecodeLimits{16, 16, 1 << 20});
    EXPECT_FALSE(large.texture) << c.file;
    EXPECT_NE(large.error.find("too large"), std::string::npos) << c.file << ": " << large.error;
  }
}

// ---- Files made to hurt the game ----

// The most memory the process held while `work` ran, above what it held before, in bytes; nullopt where
// the system does not let the high-water mark be reset.
std::optional<std::uint64_t> peakGrowth(const std::function<void()>& work) {
  const auto statusKb = [](const char* key) -> std::uint64_t {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key)));
    return 0;
  };
  {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return std::nullopt;
  }
  const std::uint64_t before = statusKb("VmRSS:");
  work();
  const std::uint64_t peak = statusKb("VmHWM:");
  return (peak > before ? peak - before : 0) * 1024;
}

// The processes this one started that are still there (decoders left running, or not reaped).
std::vector<int> childProcesses() {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    int parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == ::getpid()) found.push_back(std::stoi(pid));
  }
  return found;
}

// A PNG that declares side × side pixels and holds the first few rows of them, then ends.
std::vector<std::uint8_t> pngFewRowsOf(std::uint32_t side, std::uint32_t rows) {
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(rows) * (1 + side * 4), 0);
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  std::vector<std::uint8_t> out = pngHeader(side, side);
  const std::vector<std::uint8_t> idat = pngChunk("IDAT", packed);
  out.insert(out.end(), idat.begin(), idat.end());
  return out;
}

// A few bytes that declare a picture of 8192 × 8192 (or, for the JPEG, 65500 × 65500, decoded at an
// eighth) and hold a few rows of it: refused as damaged, having cost only the memory of those rows rather
// than the 268 MB of the whole picture.
TEST(ServicesImageCodec, TinyFilesDeclaringHugePicturesCostOnlyWhatTheyHold) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* format;
  };
  const Case cases[] = {
      {"WebP of 42 bytes", readAll(kData / "pictures/webp-vp8l-8192x8192-truncated.webp"), "WebP"},
      {"JPEG of 693 bytes", readAll(kData / "pictures/jpeg-declared-65500x65500.jpg"), "JPEG"},
      {"PNG of 16 rows", pngFewRowsOf(8192, 16), "PNG"},
  };
  for (const Case& c : cases) {
    if (!reads(c.format)) continue;
    ASSERT_LT(c.bytes.size(), 4096u) << c.name;
    DecodeResult r;
    const auto grown = peakGrowth([&] { r = ImageCodec::decode(c.bytes); });
    EXPECT_FALSE(r.texture) << c.name << ": decoded as " << r.texture->width() << " x " << r.texture->height();
    EXPECT_NE(r.error.find(std::string("The ") + c.format + " file is damaged"), std::string::npos)
        << c.name << ": " << r.error;
    if (grown) {
      EXPECT_LT(*grown, 64u << 20) << c.name;
    }
  }
  // A JPEG cut short in its last row of blocks only is still taken, as the library makes it.
  const std::vector<std::uint8_t> whole = quadrantsJpeg(32, 16);
  const DecodeResult nearlyWhole = ImageCodec::decode(std::vector<std::uint8_t>(whole.begin(), whole.end() - 2));
  ASSERT_TRUE(nearlyWhole.texture) << nearlyWhole.error;
  EXPECT_TRUE(near(seenAt(*nearlyWhole.texture, false, false), kRed))
      << text(seenAt(*nearlyWhole.texture, false, false));
}

// HEIC and AVIF pictures are decoded in a process of their own: a file that makes the decoding library
// abort takes that process down and ends in a message, and the next picture decodes as before.
TEST(ServicesImageCodec, AHeicThatKillsItsDecoderIsRefusedAndTheGameGoesOn) {
  if (!reads("HEIC")) GTEST_SKIP() << "this build reads no HEIC";
  const DecodeResult broken = ImageCodec::decode(readAll(kData / "pictures/heic-iden-missing-item.min.heic"));
  EXPECT_FALSE(broken.texture);
  EXPECT_EQ(broken.error.rfind("The HEIC file is damaged: ", 0), 0u) << broken.error;
  const DecodeResult good = ImageCodec::decode(readAll(kData / "pictures/quadrants.heic"));
  ASSERT_TRUE(good.texture) << good.error;
  EXPECT_EQ(good.texture->width(), 64);
  EXPECT_TRUE(childProcesses().empty());

  // Without its decoder program the build still answers, with a reason.
  ImageCodec::setDecoderProgram("/nonexistent/tessarine-decode");
  const DecodeResult lost = ImageCodec::decode(readAll(kData / "pictures/quadrants.heic"));
  ImageCodec::setDecoderProgram("");
  EXPECT_FALSE(lost.texture);
  EXPECT_NE(lost.error.find("The HEIC decoder could not start"), std::string::npos) << lost.error;
}

// The game trusts nothing of what its decoder program says: an answer that is not one, or one that
// claims a picture past the limits, is refused before anything is made of it, and a decoder that never
// answers is killed at the time limit.
TEST(ServicesImageCodec, TheDecodersAnswerIsCheckedBeforeItIsUsed) {
  if (!reads("HEIC")) GTEST_SKIP() << "this build reads no HEIC";
  // In the build folder: a temporary folder may not let programs run.
  const std::filesystem::path folder =
      std::filesystem::path(TESSARINE_BINARY_DIR) / ("test-decoders-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"zeros", "exec cat /dev/zero", "The HEIC file is damaged: its decoder answered nonsense"},
      // "TSD1", a picture of 100000 x 100000 pixels, no text.
      {"huge", "printf 'TSD1\\000\\000\\000\\000\\240\\206\\001\\000\\240\\206\\001\\000\\000\\000\\000\\000'",
       "The HEIC file is damaged: its decoder answered nonsense"},
      {"silent", "exec sleep 30", "The picture takes too long to decode (the limit is 300 ms)"},
      {"gone", "exit 3", "The HEIC file is damaged: its decoder failed on it"},
  };
  DecodeLimits quick;
  quick.maxMilliseconds = 300;
  const std::vector<std::uint8_t> bytes = readAll(kData / "pictures/quadrants.heic");
  for (const Case& c : cases) {
    const std::filesystem::path program = folder / c.name;
    std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ImageCodec::setDecoderProgram(program.string());
    const DecodeResult r = ImageCodec::decode(bytes, quick);
    EXPECT_FALSE(r.texture) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_TRUE(childProcesses().empty()) << c.name;
  }
  ImageCodec::setDecoderProgram("");
  std::filesystem::remove_all(folder);
}

// A few kilobytes of grid whose tiles each hold a picture far larger than the tile: decoded in full they
// take seconds of every core and hundreds of megabytes. The time limit, the cancel flag and the memory
// budget each stop the decoder (its threads too: nothing of it is left running).
TEST(ServicesImageCodec, HeicAndAvifGridsStopAtTheTimeLimitTheCancelAndTheMemoryBudget) {
  if (!reads("HEIC")) GTEST_SKIP() << "this build reads no HEIC";
  const char* files[] = {"heic-grid-32x32-of-2048-stream.heic", "heic-grid-45x45-of-2048-stream.heic",
                         "avif-grid-32x32-of-2048-stream.avif"};
  for (const char* file : files) {
    const std::vector<std::uint8_t> bytes = readAll(kData / "pictures" / file);
    DecodeLimits quick;
    quick.maxMilliseconds = 300;
    EXPECT_EQ(ImageCodec::decode(bytes, quick).error, "The picture takes too long to decode (the limit is 300 ms)")
        << file;

    std::atomic<bool> cancel{false};
    DecodeLimits cancellable;
    cancellable.cancel = &cancel;
    std::thread player([&cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      cancel.store(true);
    });
    EXPECT_EQ(ImageCodec::decode(bytes, cancellable).error, "The decoding of the picture was cancelled") << file;
    player.join();

    DecodeLimits frugal;
    frugal.maxWorkBytes = 16u << 20;
    frugal.maxMilliseconds = 120000;  // the memory runs out first, however busy the machine
    EXPECT_EQ(ImageCodec::decode(bytes, frugal).error, "There is not enough memory for the picture") << file;
    EXPECT_TRUE(childProcesses().empty()) << file;
  }
}

// quadrants.heic with its grid made n × n copies of its one 64 × 64 tile: a few hundred bytes more, n × n
// decoding steps. The offsets are those of that file's boxes, checked by their names.
std::vector<std::uint8_t> heicGridOfOneTile(std::uint16_t n) {
  std::vector<std::uint8_t> b = readAll(kData / "pictures/quadrants.heic");
  const auto at = [&](std::size_t i, const char* type) {
    return b.size() > i + 8 && std::memcmp(&b[i + 4], type, 4) == 0;
  };
  if (!at(28, "meta") || !at(87, "idat") || !at(369, "ispe") || !at(431, "iref") || !at(443, "dimg")) return {};
  const auto set = [&](std::size_t i, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - k)));
  };
  const std::uint32_t side = 64u * n, more = 2u * (static_cast<std::uint32_t>(n) * n - 1);
  b[97] = b[98] = static_cast<std::uint8_t>(n - 1);  // the grid's rows and columns, less one
  set(99, side, 2);
  set(101, side, 2);
  set(381, side, 4);  // the grid's own size property
  set(385, side, 4);
  set(28, 429 + more, 4);
  set(431, 26 + more, 4);
  set(443, 14 + more, 4);
  set(453, static_cast<std::uint32_t>(n) * n, 2);  // the tile is referred to n × n times
  b.insert(b.begin() + 457, more, 0);
  for (std::size_t i = 457; i < 457 + more; i += 2) b[i + 1] = 1;
  // The tile's data moved along with the rest of the file.
  for (std::size_t i = 111; i + 4 <= 159; ++i)
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0x01 && b[i + 3] == 0xD1) set(i, 0x1D1 + more, 4);
  return b;
}

// A picture exactly at the size limit is taken, one pixel over it is not; a file that asks for more
// decoding steps than the library allows says so, rather than calling the picture too large.
TEST(ServicesImageCodec, HeicAtTheSizeLimitIsTakenAndEveryRefusalSaysWhy) {
  if (!reads("HEIC")) GTEST_SKIP() << "this build reads no HEIC";
  const std::vector<std::uint8_t> real = readAll(kData / "pictures/heic-real-8192x8191.heic");
  DecodeLimits patient;  // a picture this size takes seconds under the sanitizers on a busy machine
  patient.maxMilliseconds = 120000;
  const DecodeResult atLimit = ImageCodec::decode(real, patient);
  ASSERT_TRUE(atLimit.texture) << atLimit.error;
  EXPECT_EQ(atLimit.texture->width(), 8192);
  EXPECT_EQ(atLimit.texture->height(), 8191);
  const DecodeResult over = ImageCodec::decode(real, DecodeLimits{8191, 8192, 1 << 20});
  EXPECT_FALSE(over.texture);
  EXPECT_EQ(over.error, "The picture is too large: 8192 x 8191 pixels (the limit is 8191 x 8192)");

  const DecodeResult fewTiles = ImageCodec::decode(heicGridOfOneTile(2), patient);
  ASSERT_TRUE(fewTiles.texture) << fewTiles.error;
  EXPECT_EQ(fewTiles.texture->width(), 128);
  const DecodeResult manyTiles = ImageCodec::decode(heicGridOfOneTile(45), patient);
  EXPECT_FALSE(manyTiles.texture);
  EXPECT_EQ(manyTiles.error, "The HEIC picture is made of too many parts (Too many derived-image decode operations)");
}

TEST(ServicesDataFolder, WritesBelowItsRootAndReplacesWholeFiles) {
  HeadlessHost host;
  const DataFolder& folder = host.engine().dataFolder();
  const std::vector<std::uint8_t> first = {1, 2, 3, 4, 5};
  const std::vector<std::uint8_t> second = {9};
  ASSERT_TRUE(folder.writeFile("shots/today/puzzle.png", first));
  EXPECT_EQ(readAll(folder.root() / "shots/today/puzzle.png"), first);
  ASSERT_TRUE(folder.writeFile("shots/today/puzzle.png", second));
  EXPECT_EQ(readAll(folder.root() / "shots/today/puzzle.png"), second);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.root() / "shots/today"),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
  EXPECT_EQ(folder.resolve("a/b.png"), folder.root() / "a/b.png");
  EXPECT_TRUE(host.log().entries().empty());
}

TEST(ServicesDataFolder, RefusesNamesThatLeaveIt) {
  HeadlessHost host;
  const DataFolder& folder = host.engine().dataFolder();
  const std::vector<std::uint8_t> bytes = {1};
  for (const char* name : {"../escaped.png", "a/../../escaped.png", "/tmp/escaped.png", ""}) {
    host.log().clear();
    EXPECT_FALSE(folder.resolve(name)) << name;
    EXPECT_FALSE(folder.writeFile(name, bytes)) << name;
    EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, std::string("'") + name + "'")) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.root().parent_path() / "escaped.png"));
}

}  // namespace
}  // namespace tess
