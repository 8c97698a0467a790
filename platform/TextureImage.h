#pragma once

#include "core/Rgba.h"
#include "platform/PixelArray.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

enum class WrapMode { Clamp, Repeat };
enum class FilterMode { Point, Bilinear };

/// An RGBA picture held by the engine: 8 bits a channel, row by row, the bottom row first.
/// Float writes clamp each channel to 0..1 and round to the nearest of 256 steps; float reads give byte / 255.
class TextureImage {
 public:
  /// A texture of at least 1 × 1, filled with transparent black; null (and a warning) for smaller sizes.
  static std::shared_ptr<TextureImage> create(int width, int height);

  TextureImage(int width, int height);  ///< width and height must be at least 1
  /// Takes over `pixels` (width × height of them, bottom row first) without filling the picture first.
  TextureImage(int width, int height, std::vector<Rgba8>&& pixels);
  /// Keeps and uses `pixels` (width × height of them, bottom row first, already filled) as they are: many
  /// textures may live in one shared stretch of memory, each through its own aliasing pointer.
  TextureImage(int width, int height, std::shared_ptr<Rgba8> pixels);
  /// A copy has pixels of its own.
  TextureImage(const TextureImage& other);
  TextureImage& operator=(const TextureImage& other);
  TextureImage(TextureImage&& other) noexcept;
  TextureImage& operator=(TextureImage&& other) noexcept;
  ~TextureImage() = default;

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t pixelCount() const { return count_; }

  std::string name;  ///< empty for textures made while the game runs
  WrapMode wrapMode = WrapMode::Clamp;
  FilterMode filterMode = FilterMode::Bilinear;

  // 8-bit access. Pixel (x, y) is data()[y * width() + x].
  const Rgba8* data() const { return pixels_.get(); }
  Rgba8* data() { return pixels_.get(); }
  /// A copy of all pixels.
  std::vector<Rgba8> pixels32() const { return std::vector<Rgba8>(data(), data() + count_); }
  void setPixels32(const std::vector<Rgba8>& pixels);  ///< size must be width × height

  // Float access.
  PixelArray getPixels() const;
  /// The block of blockWidth × blockHeight pixels whose lower-left pixel is (x, y); it must lie inside.
  PixelArray getPixels(int x, int y, int blockWidth, int blockHeight) const;
  void setPixels(const PixelArray& pixels);  ///< size must be width × height
  void setPixels(int x, int y, int blockWidth, int blockHeight, const Rgba* pixels);
  /// One pixel; coordinates outside the picture follow the wrap mode.
  Rgba getPixel(int x, int y) const;
  void setPixel(int x, int y, Rgba color);  ///< outside the picture: ignored
  /// Bilinear lookup at normalised (u, v): texel centres at ((i + 0.5) / width, (j + 0.5) / height);
  /// beyond the edge the wrap mode decides (clamp: the edge texel; repeat: wrap around).
  Rgba getPixelBilinear(float u, float v) const;

  /// A block of pixels: lower-left pixel (x, y), rows counted from the bottom as in data().
  struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Region&) const = default;
  };

  /// Marks the whole picture as changed so that a device host uploads it again.
  void apply();
  /// Marks only the block whose lower-left pixel is (x, y) as changed (clipped to the picture), so that a
  /// device host can upload just that block.
  void apply(int x, int y, int blockWidth, int blockHeight);
  std::uint64_t version() const { return version_; }
  /// What changed after `version`: the union of the blocks marked since, the whole picture when the
  /// changes since then are no longer known (or `version` is not one of this picture's), empty when none.
  Region changedSince(std::uint64_t version) const;

  static std::uint8_t toByte(float channel) {
    if (!(channel == channel)) return 0;  // not a number: stored as 0 rather than an undefined byte
    const float c = channel < 0 ? 0 : (channel > 1 ? 1 : channel);
    return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
  }
  static Rgba8 toRgba8(Rgba c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }
  static Rgba toRgba(Rgba8 p) {
    constexpr float k = 1.0f / 255.0f;
    return {p.r * k, p.g * k, p.b * k, p.a * k};
  }

  /// Slot where a device host keeps its uploaded copy; the game never touches it.
  std::shared_ptr<void> hostData;

 private:
  int wrapIndex(int i, int size) const;

  int width_ = 1, height_ = 1;
  std::shared_ptr<Rgba8> pixels_;
  std::size_t count_ = 0;
  std::uint64_t version_ = 1;
  // The last few changes, each at slot version % size: enough for hosts a frame or two behind.
  struct Change {
    std::uint64_t version = 0;
    Region region;
  };
  std::array<Change, 8> changes_{};
};

using TexturePtr = std::shared_ptr<TextureImage>;

}  // namespace tess
