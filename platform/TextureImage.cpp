/*
 * Holds a picture's pixels behind one shared pointer, converts them between bytes and floats, and
 * records which blocks changed lately. The pixel setters alter memory only and leave version_
 * alone, so a caller writes first and calls apply after. apply files the block under a new version
 * in a ring of slots, and changedSince joins the blocks filed after the version its caller last
 * saw. Constructors that take a size raise values below 1 to 1, which keeps width_, height_ and
 * count_ in step.
 */
#include "platform/TextureImage.h"

#include "platform/Log.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace tess {

std::shared_ptr<TextureImage> TextureImage::create(int width, int height) {
  if (width < 1 || height < 1) {
    Log::current().warning("Texture size should be at least 1x1, got " + std::to_string(width) + "x" +
                           std::to_string(height));
    return nullptr;
  }
  return std::make_shared<TextureImage>(width, height);
}

namespace {

// Multiplies as size_t, since 50000 × 50000 overflows a 32-bit int, and raises small sizes just as
// the constructors do.
std::size_t areaOf(int width, int height) {
  return static_cast<std::size_t>(width > 0 ? width : 1) * static_cast<std::size_t>(height > 0 ? height : 1);
}

/// The vector's pixels behind a plain pointer, the vector kept alive beside them.
std::shared_ptr<Rgba8> holding(std::vector<Rgba8>&& pixels) {
  auto kept = std::make_shared<std::vector<Rgba8>>(std::move(pixels));
  // The address is read before `kept` is moved away. The returned pointer shares ownership of the
  // vector, so its last copy frees the vector, not the bare pixels.
  Rgba8* first = kept->data();
  return std::shared_ptr<Rgba8>(std::move(kept), first);
}

}  // namespace

// pixels_ is declared before count_ and so initialised first; the area is therefore worked out for
// it separately instead of being read from count_.
TextureImage::TextureImage(int width, int height)
    : width_(width < 1 ? 1 : width),
      height_(height < 1 ? 1 : height),
      pixels_(holding(std::vector<Rgba8>(areaOf(width, height)))),
      count_(areaOf(width, height)) {
  assert(width >= 1 && height >= 1 && "a texture is at least 1 x 1");
}

TextureImage::TextureImage(int width, int height, std::vector<Rgba8>&& pixels)
    : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height), count_(areaOf(width, height)) {
  assert(width >= 1 && height >= 1 && "a texture is at least 1 x 1");
  assert(pixels.size() == count_);
  // With asserts compiled out, a vector of the wrong size is cut or padded here, so that count_
  // pixels really exist.
  pixels.resize(count_);
  pixels_ = holding(std::move(pixels));
}

TextureImage::TextureImage(int width, int height, std::shared_ptr<Rgba8> pixels)
    : width_(width < 1 ? 1 : width),
      height_(height < 1 ? 1 : height),
      pixels_(std::move(pixels)),
      count_(areaOf(width, height)) {
  assert(width >= 1 && height >= 1 && "a texture is at least 1 x 1");
  assert(pixels_ && "shared pixels are given");
  if (!pixels_) pixels_ = holding(std::vector<Rgba8>(count_));
}

// version_ is copied but changes_ is not, so a fresh copy asked about an older version finds no
// matching slot and answers with the whole picture.
TextureImage::TextureImage(const TextureImage& other)
    : name(other.name),
      wrapMode(other.wrapMode),
      filterMode(other.filterMode),
      hostData(other.hostData),
      width_(other.width_),
      height_(other.height_),
      pixels_(holding(other.pixels32())),
      count_(other.count_),
      version_(other.version_) {}

TextureImage& TextureImage::operator=(const TextureImage& other) {
  // The copy is built in full before the move assignment takes it over, so a failed allocation
  // leaves this picture as it was.
  if (this != &other) *this = TextureImage(other);
  return *this;
}

// The source is left at 1 × 1 with a count of 0 and a null pixel pointer; assign to it before
// touching its pixels again.
TextureImage::TextureImage(TextureImage&& other) noexcept
    : name(std::move(other.name)),
      wrapMode(other.wrapMode),
      filterMode(other.filterMode),
      hostData(std::move(other.hostData)),
      width_(std::exchange(other.width_, 1)),
      height_(std::exchange(other.height_, 1)),
      pixels_(std::move(other.pixels_)),
      count_(std::exchange(other.count_, 0)),
      version_(other.version_) {}

TextureImage& TextureImage::operator=(TextureImage&& other) noexcept {
  if (this == &other) return *this;
  name = std::move(other.name);
  wrapMode = other.wrapMode;
  filterMode = other.filterMode;
  hostData = std::move(other.hostData);
  width_ = std::exchange(other.width_, 1);
  height_ = std::exchange(other.height_, 1);
  pixels_ = std::move(other.pixels_);
  count_ = std::exchange(other.count_, 0);
  version_ = other.version_;
  return *this;
}

void TextureImage::setPixels32(const std::vector<Rgba8>& pixels) {
  assert(pixels.size() == count_);
  // A wrong size writes nothing when asserts are off, whereas the float setPixels writes as many
  // pixels as both sides have.
  if (pixels.size() == count_ && count_ > 0)
    std::memcpy(static_cast<void*>(data()), pixels.data(), count_ * sizeof(Rgba8));
}

PixelArray TextureImage::getPixels() const {
  PixelArray out(count_);
  const Rgba8* in = data();
  for (std::size_t i = 0; i < count_; ++i) out[i] = toRgba(in[i]);
  return out;
}

PixelArray TextureImage::getPixels(int x, int y, int bw, int bh) const {
  assert(x >= 0 && y >= 0 && bw >= 0 && bh >= 0 && x + bw <= width_ && y + bh <= height_);
  PixelArray out(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
  for (int j = 0; j < bh; ++j) {
    // In a picture 10 wide, a block at (2, 3) starts at index 3 · 10 + 2 = 32, and each further
    // row lies 10 on, while the output rows are packed bw apart.
    const Rgba8* row = data() + static_cast<std::size_t>(y + j) * width_ + x;
    Rgba* dst = out.data() + static_cast<std::size_t>(j) * bw;
    for (int i = 0; i < bw; ++i) dst[i] = toRgba(row[i]);
  }
  return out;
}

void TextureImage::setPixels(const PixelArray& pixels) {
  assert(pixels.size() == count_);
  const std::size_t n = pixels.size() < count_ ? pixels.size() : count_;
  Rgba8* out = data();
  for (std::size_t i = 0; i < n; ++i) out[i] = toRgba8(pixels[i]);
}

void TextureImage::setPixels(int x, int y, int bw, int bh, const Rgba* pixels) {
  assert(x >= 0 && y >= 0 && x + bw <= width_ && y + bh <= height_);
  for (int j = 0; j < bh; ++j) {
    Rgba8* row = data() + static_cast<std::size_t>(y + j) * width_ + x;
    const Rgba* src = pixels + static_cast<std::size_t>(j) * bw;
    for (int i = 0; i < bw; ++i) row[i] = toRgba8(src[i]);
  }
}

void TextureImage::apply() { apply(0, 0, width_, height_); }

void TextureImage::apply(int x, int y, int bw, int bh) {
  // Both corners are clipped before the size is taken: x = -2 with bw = 5 gives x0 = 0 and x1 = 3,
  // a block 3 wide, not 5.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(width_, x + std::max(0, bw)), y1 = std::min(height_, y + std::max(0, bh));
  // The version rises even for an empty block, and its slot is still filled, so that changedSince
  // finds an unbroken run of versions.
  ++version_;
  Change& c = changes_[version_ % changes_.size()];
  c.version = version_;
  c.region = x1 > x0 && y1 > y0 ? Region{x0, y0, x1 - x0, y1 - y0} : Region{};
}

TextureImage::Region TextureImage::changedSince(std::uint64_t version) const {
  const Region whole{0, 0, width_, height_};
  if (version == version_) return {};
  // A later change overwrites the slot used 8 versions earlier, so at most 8 steps can be
  // retraced. From version 1 to 9 all slots still match; from 1 to 10 the record of version 2 is
  // gone.
  if (version > version_ || version_ - version > changes_.size()) return whole;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (std::uint64_t v = version + 1; v <= version_; ++v) {
    const Change& c = changes_[v % changes_.size()];
    if (c.version != v) return whole;  // from before the picture kept its changes
    if (c.region.empty()) continue;
    const Region& r = c.region;
    // The first block sets the bounds outright; starting from the zeros would always pull in the
    // corner (0, 0). Blocks {1, 1, 2, 2} and {5, 5, 1, 1} join to {1, 1, 5, 5}, unchanged pixels
    // between them included.
    x0 = any ? std::min(x0, r.x) : r.x;
    y0 = any ? std::min(y0, r.y) : r.y;
    x1 = any ? std::max(x1, r.x + r.width) : r.x + r.width;
    y1 = any ? std::max(y1, r.y + r.height) : r.y + r.height;
    any = true;
  }
  return any ? Region{x0, y0, x1 - x0, y1 - y0} : Region{};
}

int TextureImage::wrapIndex(int i, int size) const {
  if (wrapMode == WrapMode::Repeat) {
    // The remainder takes the sign of i: -1 % 4 is -1, which becomes 3, the last texel.
    int r = i % size;
    return r < 0 ? r + size : r;
  }
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

Rgba TextureImage::getPixel(int x, int y) const {
  const int cx = wrapIndex(x, width_), cy = wrapIndex(y, height_);
  return toRgba(data()[static_cast<std::size_t>(cy) * width_ + cx]);
}

void TextureImage::setPixel(int x, int y, Rgba color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  data()[static_cast<std::size_t>(y) * width_ + x] = toRgba8(color);
}

Rgba TextureImage::getPixelBilinear(float u, float v) const {
  const float fx = u * static_cast<float>(width_) - 0.5f;
  const float fy = v * static_cast<float>(height_) - 0.5f;
  // floor, not a plain cast, keeps the weights in 0..1 left of the first centre. With width 4, u =
  // 0 gives fx = -0.5, x0 = -1 and tx = 0.5; getPixel then turns texel -1 into 0 (clamp) or 3
  // (repeat).
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  const Rgba c00 = getPixel(x0, y0), c10 = getPixel(x0 + 1, y0);
  const Rgba c01 = getPixel(x0, y0 + 1), c11 = getPixel(x0 + 1, y0 + 1);
  const Rgba bottom = c00 + (c10 - c00) * tx;
  const Rgba top = c01 + (c11 - c01) * tx;
  return bottom + (top - bottom) * ty;
}

}  // namespace tess
