#pragma once

#include <cstdint>

namespace tess {
class Engine;
}

namespace tess::sdl {

/// A fingerprint of what a frame of the engine's scene would show: every live renderer, camera and UI
/// element with the placement, colour, picture and text it is drawn with, and the screen's size. Two
/// frames with the same fingerprint look the same, so the host can leave the second undrawn and let the
/// machine sleep. Colours count in the 256 steps a screen shows and placements to a ten-thousandth of a
/// world unit, so that a fade or a glide that has come to rest stops asking for frames.
class SceneSignature {
 public:
  static std::uint64_t of(Engine& engine);
};

}  // namespace tess::sdl
