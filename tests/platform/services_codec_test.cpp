// Picture files in and out, and the data folder.
#include "platform/DataFolder.h"
#include "platform/ImageCodec.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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
      {"JPEG header", jpegHeader(16000, 16000), {}, "too large: 16000 x 16000 pixels"},
      {"JPEG over a lowered limit", goodJpeg, DecodeLimits{8, 8, 1 << 20}, "too large: 16 x 8 pixels"},
      {"file over the byte limit", good, small, "bytes (the limit is 40)"},
      {"garbage", {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}, {}, "not a PNG or JPEG"},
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
