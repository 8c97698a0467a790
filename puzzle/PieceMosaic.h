#pragma once

#include "core/Rgba.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextureImage.h"

#include <string>
#include <vector>

namespace tess {

class PuzzlePiece;

/// Draws a set of a puzzle's pieces that lie together as at home (the placed pieces, or a group) as one
/// picture. Two neighbours share the soft texels along their common edge, each covering part of them;
/// drawn one over the other, each lets a little of what lies behind through, which shows as a dark seam
/// and knob outline (and a translucent placed look doubles it). Adding the neighbours' coverage into one
/// picture first makes the shared texels whole.
///
/// Works for pieces cut on one texel grid (whole sprites of one pixel density, unturned and unscaled at
/// home); `Measure` tells whether a puzzle's pieces are, and otherwise every piece draws itself.
class PieceMosaic {
 public:
  /// Where each piece's picture lies on the puzzle's common texel grid.
  struct Grid {
    struct Place {
      int x = 0, y = 0;  ///< lower-left texel
      int width = 0, height = 0;
    };
    std::vector<Place> places;  ///< one per piece; empty when the pieces share no grid
    Vec2 corner;                ///< texel (0, 0) of the grid, in world units local to the puzzle root
    float z = 0;                ///< the pieces' home depth
    float pixelsPerUnit = 100;
    bool valid() const { return !places.empty(); }
  };

  /// The grid of pieces at home under `_root`; an empty one when they do not share one.
  static Grid Measure(const SceneNode& _root, const std::vector<PuzzlePiece>& _pieces);

  /// The picture spans every piece's place, shown or not, so that its outline never changes and each
  /// change recomposes only the changed pieces' part: for a set that grows to fill the frame.
  bool spanEveryPiece = false;

  PieceMosaic() = default;
  /// A copy starts with nothing drawn.
  PieceMosaic(const PieceMosaic& o) : spanEveryPiece(o.spanEveryPiece) {}
  PieceMosaic& operator=(const PieceMosaic&) = delete;

  /// Draws exactly the pieces flagged in `_shown` (one flag per piece) as one picture with
  /// `_material`, placed as `_anchor` stands now: `_anchor` is the puzzle root (`_anchorHome` zero) or
  /// one of the shown pieces' objects (`_anchorHome` its home position, local to the root). The
  /// picture is composed again only when the set changes; `_name` names its object. The pieces' own
  /// renderers are the caller's to pause. Nothing is drawn when the set is empty or larger than
  /// `kMaxSide` texels on a side.
  void Show(const Grid& _grid, const std::vector<PuzzlePiece>& _pieces, const std::vector<char>& _shown,
            const MaterialPtr& _material, const SceneNode& _anchor, Vec3 _anchorHome, const std::string& _name);
  /// While the picture is shown, also draws it as the pieces' shadow: tinted `_tint`, in
  /// `_sortingOrder`, placed as `_shadowAnchor` (the anchor piece's shadow object) stands. Null: no
  /// shadow.
  void ShowShadow(const SceneNode* _shadowAnchor, Rgba _tint, int _sortingOrder);
  bool IsShadowShown() const;
  /// Draws nothing (nor a shadow) until the next `Show`.
  void Hide();
  /// Removes the mosaic's object (the owner calls it when it goes).
  void Clear();
  /// True while a picture is drawn.
  bool IsShown() const;

  /// The mosaic's renderer while it draws, else null.
  const SpriteRenderer* GetRenderer() const;
  SpriteRenderer* GetRenderer();

  static constexpr int kMaxSide = 4096;

 private:
  /// Composes the picture of `shown`; only the pieces that changed since `_before` when the outline
  /// stays (an empty `_before`: all of it).
  bool compose(const Grid& _grid, const std::vector<PuzzlePiece>& _pieces, const std::vector<char>& _before);

  TexturePtr picture;
  int left = 0, bottom = 0;  ///< the picture's lower-left texel on the grid
  Ref<SceneNode> node;
  Ref<SpriteRenderer> renderer;
  Vec3 fromAnchor;  ///< the picture's lower-left corner relative to the anchor's home
  Ref<SceneNode> shadow;
  Ref<SpriteRenderer> shadowRenderer;
  std::vector<char> shown;  ///< the set the picture was last composed of
  bool drawable = false;
};

}  // namespace tess
