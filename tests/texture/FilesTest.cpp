/*
 * Checks saving textures as PNG, loading them from an address, and creating or clearing filled
 * textures and arrays. The file tests run on a HeadlessHost and cross into Python through text
 * files in the host's folder: a saved file is decoded to text and compared with expectedText, and
 * a picture to load is first written from the same kind of text. PNG keeps the top row first while
 * textures keep the bottom row first, so both directions have to turn the rows over.
 */
#include "texture/TextureUtility.h"

#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/NetRequestService.h"
#include "texture/Reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tess {
namespace {

using TU = TextureUtility;
namespace fs = std::filesystem;

// A PNG reader and writer of their own (Python's standard library only), so that the files are checked by
// code that shares nothing with the game's codec. Pixels travel as "w h" then one "rrggbbaa" per pixel,
// top row first, as PNG stores them.
const char* const kPngTool = R"(
import struct, sys, zlib
def read(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
    pos, idat, w, h = 8, b'', 0, 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])[0], 'crc'
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and interlace == 0 and ctype in (2, 6), 'format'
            bpp = 4 if ctype == 6 else 3
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride, prev, out = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pr = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)
            line[i] = (line[i] + [0, a, b, (a + b) // 2, pr][f]) & 255
        for x in range(w):
            px = line[x * bpp:(x + 1) * bpp] + (b'' if bpp == 4 else b'\xff')
            out.append(px.hex())
        prev = line
    print(w, h, ' '.join(out))
def write(path, text):
    w, h, px = text.split(' ', 2)
    w, h, px = int(w), int(h), px.split()
    raw = b''.join(b'\x00' + b''.join(bytes.fromhex(p) for p in px[y * w:(y + 1) * w]) for y in range(h))
    chunk = lambda k, b: struct.pack('>I', len(b)) + k + b + struct.pack('>I', zlib.crc32(k + b))
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
                           + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
if sys.argv[1] == 'read': read(sys.argv[2])
else: write(sys.argv[2], open(sys.argv[3]).read())
)";

class TextureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script is written anew for each test, before readPng or writePng can need it. The
    // temporary stream closes at the end of the statement, so Python finds a complete file.
    tool_ = host_.folder() / "png_tool.py";
    std::ofstream(tool_) << kPngTool;
  }

  // The picture's pixels as the reader prints them, top row first; empty when the reader fails.
  std::string readPng(const fs::path& file) {
    const fs::path out = host_.folder() / "reader.txt";
    // The shell sends the reader's output to a file, and the picture is printed as a single line,
    // so one getline takes it whole. The single quotes allow spaces in the paths, but a path must
    // not itself contain a single quote.
    const std::string command =
        "python3 '" + tool_.string() + "' read '" + file.string() + "' > '" + out.string() + "'";
    // A failed assert in the script, such as a bad signature or checksum, ends Python with a
    // non-zero status, as does a missing python3. The empty text then differs from what
    // expectedText builds, so the comparing test fails.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    return text;
  }

  bool writePng(const fs::path& file, const std::string& pixels) {
    const fs::path in = host_.folder() / "writer.txt";
    // As a temporary, the stream is flushed and closed here, before the command below reads the
    // file.
    std::ofstream(in) << pixels;
    const std::string command = "python3 '" + tool_.string() + "' write '" + file.string() + "' '" + in.string() + "'";
    return std::system(command.c_str()) == 0;
  }

  // What the reader prints for this texture.
  static std::string expectedText(const TextureImage& t) {
    std::ostringstream s;
    s << t.width() << " " << t.height();
    // Rows are walked from the last to the first to give PNG's order. Each pixel brings its own
    // leading space, which matches the reader's separators without a trailing one.
    for (int y = t.height() - 1; y >= 0; --y)
      for (int x = 0; x < t.width(); ++x) {
        const Rgba8 p = t.data()[static_cast<std::size_t>(y) * t.width() + x];
        // Exactly enough for one space, eight hex digits and the terminating zero.
        char hex[10];
        std::snprintf(hex, sizeof hex, " %02x%02x%02x%02x", p.r, p.g, p.b, p.a);
        s << hex;
      }
    return s.str();
  }

  HeadlessHost host_;
  fs::path tool_;
};

TEST_F(TextureFiles, SaveAsPngWritesIntoASubFolderAndReplaces) {
  const fs::path file = host_.engine().dataFolder().root() / "shots" / "one.png";
  auto first = testing::randomTexture(7, 5, 400);
  // The name is given without an extension and the sub-folder is not created by the test, so the
  // call has to supply both.
  TU::SaveAsPNG(*first, "shots/one");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(readPng(file), expectedText(*first));

  auto second = testing::randomTexture(3, 4, 401);
  TU::SaveAsPNG(*second, "shots/one");
  EXPECT_EQ(readPng(file), expectedText(*second)) << "an earlier file is replaced";
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1)
      << "nothing else is left in the folder";
}

TEST_F(TextureFiles, SaveAsPngRefusesNamesOutsideTheDataFolder) {
  auto t = testing::randomTexture(2, 2, 402);
  // Cleared so that the count of warnings below covers only the three refused saves.
  host_.log().clear();
  TU::SaveAsPNG(*t, "../escaped");
  TU::SaveAsPNG(*t, (host_.folder() / "absolute").string());
  EXPECT_FALSE(fs::exists(host_.engine().dataFolder().root().parent_path() / "escaped.png"));
  EXPECT_FALSE(fs::exists(host_.folder() / "absolute.png"));
  // A symbolic link inside the folder does not lead a write out of it.
  const fs::path outside = host_.folder() / "outside";
  fs::create_directories(outside);
  // No save has succeeded yet, so the data folder may not exist; the link needs its parent in
  // place. An existing folder is left as it is.
  fs::create_directories(host_.engine().dataFolder().root());
  fs::create_directory_symlink(outside, host_.engine().dataFolder().root() / "linkdir");
  TU::SaveAsPNG(*t, "linkdir/x");
  EXPECT_FALSE(fs::exists(outside / "x.png"));
  int warnings = 0;
  for (const LogEntry& e : host_.log().entries()) warnings += e.level == LogLevel::Warning;
  EXPECT_EQ(warnings, 3);
  EXPECT_TRUE(host_.log().contains(
      LogLevel::Warning,
      "Refused the file name 'linkdir/x.png': files are written inside the application's data folder only"));
}

TEST_F(TextureFiles, LoadTextureReadsALocalPictureAtItsOwnSize) {
  host_.engine().setRequests(std::make_unique<NetRequestService>());
  const fs::path file = host_.folder() / "in.png";
  // Top row first: red, green, blue / white, clear, grey.
  ASSERT_TRUE(writePng(file, "3 2 ff0000ff 00ff00ff 0000ffff ffffffff 00000000 80808080"));
  // The size passed here differs from the picture's on purpose: 50 × 60 must give way to the
  // file's own 3 × 2.
  auto t = TU::LoadTexture("file://" + file.string(), 50, 60);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  // The second row of the written text comes first here, and hex 80 becomes 128.
  const std::vector<Rgba8> bottomFirst{{255, 255, 255, 255}, {0, 0, 0, 0},     {128, 128, 128, 128},
                                       {255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255}};
  EXPECT_EQ(t->pixels32(), bottomFirst);
  EXPECT_FALSE(host_.log().containsPart(LogLevel::Warning, "wrong external source"));
}

TEST_F(TextureFiles, LoadTextureOfABadAddressLogsAndReturnsABlankOfTheAskedSize) {
  host_.engine().setRequests(std::make_unique<NetRequestService>());
  // One address has the right scheme but no file behind it, the other has no scheme at all; both
  // must end the same way.
  for (const std::string& path : {"file://" + (host_.folder() / "missing.png").string(), std::string("cat.png")}) {
    host_.log().clear();
    auto t = TU::LoadTexture(path, 12, 9);
    ASSERT_NE(t, nullptr) << path;
    EXPECT_EQ(t->width(), 12);
    EXPECT_EQ(t->height(), 9);
    const auto& log = host_.log().entries();
    // Asserted, not just expected, because the lines below index three entries. Their order is
    // part of the check: the warning with the path, the hint, then the request's error.
    ASSERT_EQ(log.size(), 3u) << path;
    EXPECT_EQ(log[0].level, LogLevel::Warning);
    EXPECT_EQ(log[0].text, "Probably this is wrong external source: " + path);
    EXPECT_EQ(log[1].level, LogLevel::Message);
    EXPECT_EQ(log[1].text,
              "DON'T FORGET: the path should starts from 'http://'(for online image) or from 'file://'(for local)");
    EXPECT_EQ(log[2].level, LogLevel::Message);
    EXPECT_FALSE(log[2].text.empty()) << "the request's own error text";
  }
}

TEST(TextureCreation, FilledTexturesAndArrays) {
  const PixelArray six = TU::CreatePixelArray(3, 2, Rgba::red());
  EXPECT_EQ(six, PixelArray(6, Rgba::red()));
  EXPECT_TRUE(TU::CreatePixelArray(0, 5, Rgba::red()).empty());

  auto t = TU::CreateTexture(4, 3, {0.5f, 1, 0, 0.25f});
  ASSERT_NE(t, nullptr);
  // Channels are rounded to the nearest byte: 0.5 × 255 = 127.5 becomes 128 and 0.25 × 255 = 63.75
  // becomes 64.
  EXPECT_EQ(t->pixels32(), std::vector<Rgba8>(12, Rgba8{128, 255, 0, 64}));

  auto src = testing::randomTexture(4, 4, 403);
  const auto before = src->pixels32();
  auto cleared = TU::Clear(*src, Rgba::blue());
  ASSERT_NE(cleared, nullptr);
  EXPECT_NE(cleared, src);
  EXPECT_EQ(cleared->pixels32(), std::vector<Rgba8>(16, Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(src->pixels32(), before);

  PixelArray px(5, Rgba::white());
  // Unlike the texture form above, which returns a new picture and leaves its source alone, the
  // array form overwrites in place and returns the same array. Values outside 0 to 1, here 2 and
  // −1, are kept.
  PixelArray& same = TU::Clear(px, {2, -1, 0, 1});
  EXPECT_EQ(&same, &px);
  EXPECT_EQ(px, PixelArray(5, Rgba(2, -1, 0, 1)));
}

}  // namespace
}  // namespace tess
