#include "gameplay/TableContrast.h"

#include "platform/SpriteRenderer.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tess {

namespace {

constexpr float kNear = 0.2f;         // luminance step below which a pixel melts into the table
constexpr float kMostPixels = 0.7f;   // share of a piece's pixels that melt in, for the piece to vanish
constexpr float kMiddleTone = 0.42f;  // the lightened table's luminance

float luminance8(const Rgba8& p) {
  return (0.2126f * static_cast<float>(p.r) + 0.7152f * static_cast<float>(p.g) + 0.0722f * static_cast<float>(p.b)) /
         255.0f;
}

}  // namespace

float TableContrast::Luminance(Rgba _colour) { return 0.2126f * _colour.r + 0.7152f * _colour.g + 0.0722f * _colour.b; }

float TableContrast::ShareHardToSee(const PuzzleController& _puzzle, Rgba _table) {
  const float table = Luminance(_table);
  std::size_t pieces = 0, hidden = 0;
  for (const PuzzlePiece& piece : _puzzle.pieces) {
    const auto* renderer = dynamic_cast<const SpriteRenderer*>(piece.renderer.get());
    const TextureImage* texture = renderer && renderer->sprite ? renderer->sprite->texture.get() : nullptr;
    if (!texture || !texture->data()) continue;
    ++pieces;
    // Every third pixel of every third row tells the piece's tones well enough.
    std::size_t opaque = 0, near = 0;
    for (int y = 1; y < texture->height(); y += 3)
      for (int x = 1; x < texture->width(); x += 3) {
        const Rgba8& p = texture->data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(texture->width()) +
                                         static_cast<std::size_t>(x)];
        if (p.a < 128) continue;
        ++opaque;
        if (std::fabs(luminance8(p) - table) < kNear) ++near;
      }
    if (opaque > 0 && static_cast<float>(near) >= kMostPixels * static_cast<float>(opaque)) ++hidden;
  }
  return pieces ? static_cast<float>(hidden) / static_cast<float>(pieces) : 0.0f;
}

Rgba TableContrast::Lightened(Rgba _table) {
  const float now = Luminance(_table);
  if (now >= kMiddleTone) return _table;
  // The same hue, brighter; a black table becomes a neutral grey.
  if (now < 1e-3f) return {kMiddleTone, kMiddleTone, kMiddleTone, _table.a};
  const float k = kMiddleTone / now;
  return {std::min(1.0f, _table.r * k), std::min(1.0f, _table.g * k), std::min(1.0f, _table.b * k), _table.a};
}

}  // namespace tess
