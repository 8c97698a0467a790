/*
 * Collects lines and boxes in two lists that components fill in onDebugDraw. The engine clears
 * them each frame just before that step, so they stay readable until the next one.
 */
#pragma once

#include "core/Rgba.h"
#include "core/Vec3.h"

#include <vector>

namespace tess {

/// Debug shapes recorded per frame; the device host can show them on request.
class DebugDraw {
 public:
  struct Line {
    Vec3 from, to;
    Rgba color;
  };
  struct Box {
    Vec3 center, size;
    Rgba color;
    bool filled = false;
  };

  void line(Vec3 from, Vec3 to, Rgba color) { lines_.push_back({from, to, color}); }
  void wireBox(Vec3 center, Vec3 size, Rgba color) { boxes_.push_back({center, size, color, false}); }
  void solidBox(Vec3 center, Vec3 size, Rgba color) { boxes_.push_back({center, size, color, true}); }
  void clear() {
    // Clearing a vector keeps its capacity, so later frames reuse the memory.
    lines_.clear();
    boxes_.clear();
  }

  const std::vector<Line>& lines() const { return lines_; }
  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  std::vector<Line> lines_;
  std::vector<Box> boxes_;
};

}  // namespace tess
