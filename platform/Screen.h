#pragma once

namespace tess {

/// The drawable area in pixels, as the host reports it.
struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96;
  /// Pixels per UI point: UI offsets and text sizes are given in points, and the host sets this from
  /// the device's pixel ratio, so that buttons keep their size on a dense phone screen.
  float uiScale = 1;
  float aspect() const { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
  /// Taller than wide; a square screen counts as landscape.
  bool portrait() const { return aspect() < 1; }
};

}  // namespace tess
