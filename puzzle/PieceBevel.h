#pragma once

#include "core/Quat.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextureImage.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tess {

/// The bevel of loose pieces and groups: a lighter edge on the side toward the light and a darker one on
/// the side away from it, as a cardboard piece's cut edge catches the light. The light stands still over
/// the table (from the upper left), so a turned piece is lit again as it turns. The renderer keeps drawing
/// the picture it has; the bevelled copy is only what it shows (its `look`), so that a piece sent home, a
/// group's joined picture and the shadows are made from the plain picture.
class PieceBevel {
 public:
  PieceBevel() = default;
  PieceBevel(const PieceBevel&) {}  // a copied puzzle bevels its own pieces
  PieceBevel& operator=(const PieceBevel&) = delete;

  /// Bevels exactly `_renderers` (each lit by the z turn of its node): a look made again where the sprite,
  /// its picture or the turn changed, the looks of renderers no longer
  /// among them taken away. At most `_budgetSeconds` of making looks per call (and at least one), the held
  /// piece first when it is listed first; the rest follow in the next calls.
  struct Target {
    SpriteRenderer* renderer = nullptr;
  };
  void Update(const std::vector<Target>& _renderers, double _budgetSeconds);
  /// Takes every look away.
  void Clear();

  /// `_picture` lit as a piece at `_angleDegrees` (its z turn) with a bevel `_radius` pixels wide, into
  /// `_out` (the same size): colours near the edge lightened or darkened by how the edge faces the light,
  /// alpha unchanged.
  static void Shade(const TextureImage& _picture, float _angleDegrees, int _radius, TextureImage& _out);

 private:
  struct Entry {
    Ref<SpriteRenderer> renderer;
    SpritePtr source;  ///< the sprite the look was made from
    std::uint64_t version = 0;
    float angle = 0;
    Quat turn;  ///< the node's turn the angle was read from
    SpritePtr look;
    bool wanted = false;
  };
  std::unordered_map<const SpriteRenderer*, Entry> entries;
};

}  // namespace tess
