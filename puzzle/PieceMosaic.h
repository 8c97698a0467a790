#pragma once

#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextureImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class PuzzlePiece;

/// Draws a chosen set of a puzzle's pieces, lying at home, as one picture. Two neighbours share the
/// soft texels along their common edge, each covering part of them; drawn one over the other, each lets
/// a little of what lies behind through, which shows as a dark seam and knob outline, and a translucent
/// placed look doubles that. Adding the neighbours' coverage into one picture first makes the shared
/// texels whole, so placed pieces read as one unbroken picture.
///
/// Works for pieces cut on one texel grid (whole sprites of one pixel density, unturned at home); for
/// any other set of pieces `Layout` declines and every piece keeps drawing itself.
class PieceMosaic {
 public:
  PieceMosaic() = default;
  /// A copied puzzle lays out its own pieces.
  PieceMosaic(const PieceMosaic&) : PieceMosaic() {}
  PieceMosaic& operator=(const PieceMosaic&) = delete;

  /// Measures where each piece's picture lies on a common grid, relative to the puzzle root that
  /// holds them at home. False when the pieces do not share one grid, or the picture would be larger
  /// than `kMaxSide` on a side; nothing is drawn by the mosaic then.
  bool Layout(const SceneNode& _root, const std::vector<PuzzlePiece>& _pieces);
  bool IsLaidOut() const { return laidOut; }

  /// Draws exactly the pieces flagged in `_shown` (one flag per piece) as one picture with
  /// `_material`, placed as `_root` stands now; their own renderers stop drawing, and every other
  /// piece draws itself again. Recomposes the picture only when the set changed.
  void Show(const SceneNode& _root, std::vector<PuzzlePiece>& _pieces, const std::vector<char>& _shown,
            const MaterialPtr& _material);
  /// Draws nothing and gives every piece its own drawing back.
  void Hide(std::vector<PuzzlePiece>& _pieces);
  /// As `Hide`, and removes the mosaic's scene object (the owner calls it when it goes).
  void Clear(std::vector<PuzzlePiece>& _pieces);

  /// The mosaic's renderer while it shows pieces, else null (for tests).
  const SpriteRenderer* GetRenderer() const;

  static constexpr int kMaxSide = 4096;

 private:
  struct Place {
    int x = 0, y = 0;  ///< lower-left texel of the piece's picture in the mosaic
  };

  void compose(const std::vector<PuzzlePiece>& _pieces);
  void follow(const SceneNode& _root);
  void giveBack(std::vector<PuzzlePiece>& _pieces);

  bool laidOut = false;
  std::vector<Place> places;
  Vec3 origin;  ///< the mosaic's lower-left corner, local to the puzzle root
  float pixelsPerUnit = 100;
  int width = 0, height = 0;
  TexturePtr picture;
  Ref<SceneNode> node;
  Ref<SpriteRenderer> renderer;
  std::vector<char> shown;        ///< the set the picture was last composed of
  std::vector<char> switchedOff;  ///< pieces whose renderer the mosaic turned off
};

}  // namespace tess
