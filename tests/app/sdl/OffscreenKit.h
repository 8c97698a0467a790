#pragma once

#include "app/ScriptStates.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/hosts/sdl/SdlHost.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace tess::testkit {

/// A desktop host in its offscreen mode, in a fresh data folder removed afterwards.
class Offscreen {
 public:
  /// `drawOnlyChanges`: frames that would look like the last one are left undrawn, as in a window; off, every
  /// frame is drawn, so that each frame's renderer figures are its own.
  explicit Offscreen(int width = 200, int height = 200, bool sound = false, bool drawOnlyChanges = false) {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("tessarine-sdl-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    sdl::SdlHostOptions o;
    o.offscreen = true;
    o.width = width;
    o.height = height;
    o.sound = sound;
    o.dataRoot = dir_ / "data";
    o.drawOnlyChanges = drawOnlyChanges;
    host_ = std::make_unique<sdl::SdlHost>(o);
    host_->engine().log().setEcho(false);
    host_->scriptState = [this](const std::string& state) { return app::gameInState(host_->engine(), state); };
  }
  ~Offscreen() {
    host_.reset();
    // TESSARINE_KEEP_SHOTS=1 keeps the folder (screenshots, prefs) for a look afterwards.
    if (const char* keep = std::getenv("TESSARINE_KEEP_SHOTS"); keep && *keep == '1') {
      std::printf("kept %s\n", dir_.string().c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  sdl::SdlHost& host() { return *host_; }
  Engine& engine() { return host_->engine(); }
  Scene& scene() { return host_->engine().scene(); }
  const std::filesystem::path& dir() const { return dir_; }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(host_->frame());
  }
  /// The pixel at (x, y) of the last frame, origin bottom-left.
  Rgba8 pixel(int x, int y) {
    TexturePtr t = host_->capture();
    return t ? t->data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(t->width()) + x] : Rgba8{};
  }

  /// An orthographic main camera at (0, 0, −10) showing `halfHeight` units above and below the centre.
  Camera& addCamera(float halfHeight = 5, Rgba background = {0, 0, 1, 1}) {
    SceneNode& n = scene().createNode("Main Camera");
    n.setLocalPosition({0, 0, -10});
    Camera& c = n.addComponent<Camera>();
    c.isMainCamera = true;
    c.orthographicSize = halfHeight;
    c.backgroundColor = background;
    return c;
  }

  /// A sprite of a `pixels` × `pixels` texture of one colour, 1 unit per 100 pixels, centred on its node.
  SpriteRenderer& addSprite(const std::string& name, Rgba8 color, Vec3 position, int pixels = 100,
                            SceneNode* parent = nullptr) {
    SceneNode& n = scene().createNode(name, parent);
    n.setLocalPosition(position);
    SpriteRenderer& r = n.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(solid(pixels, pixels, color));
    return r;
  }

  static TexturePtr solid(int w, int h, Rgba8 color) {
    TexturePtr t = TextureImage::create(w, h);
    for (std::size_t i = 0; i < t->pixelCount(); ++i) t->data()[i] = color;
    t->apply();
    return t;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<sdl::SdlHost> host_;
};

/// Channel-wise closeness of two pixels, ignoring alpha.
inline ::testing::AssertionResult near(Rgba8 got, Rgba8 want, int tolerance = 3) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                       << ") want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
                                       << ")";
}

// Every channel of every pixel, alpha included; names the first difference and counts them.
inline ::testing::AssertionResult samePixels(const TextureImage& a, const TextureImage& b) {
  if (a.width() != b.width() || a.height() != b.height()) return ::testing::AssertionFailure() << "sizes differ";
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Rgba8 p = a.data()[y * a.width() + x], q = b.data()[y * b.width() + x];
      if (p == q) continue;
      if (differing++ == 0)
        first << "first at (" << x << ", " << y << "): (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", "
              << int(p.a) << ") against (" << int(q.r) << ", " << int(q.g) << ", " << int(q.b) << ", " << int(q.a)
              << ")";
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, " << first.str();
}

/// A piece-like picture: colours that change across it (and with `seed`) and an outline that fades over
/// a few pixels.
inline TexturePtr softPicture(int w, int h, unsigned seed = 0) {
  TexturePtr t = TextureImage::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2 - 1;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2 - 1;
      const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 4.0f, 0.0f, 1.0f);
      t->data()[y * w + x] = {static_cast<unsigned char>((static_cast<unsigned>(x * 255 / w) + seed * 37) % 256),
                              static_cast<unsigned char>(y * 255 / h),
                              static_cast<unsigned char>((static_cast<unsigned>(x * 7 + y * 13) + seed) % 256),
                              TextureImage::toByte(edge)};
    }
  t->apply();
  return t;
}

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Rgba8 kYellow{255, 255, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};

}  // namespace tess::testkit
