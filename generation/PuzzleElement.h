#pragma once

#include "core/RectF.h"
#include "core/Vec2.h"
#include "platform/PixelArray.h"
#include "platform/TextureImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tess {

class KnobShape;

/// How the element units of a puzzle lie on its picture, the same for every piece so that neighbours
/// meet on the same pixels: the picture's width spans `cols` × `baseSize` units and its height
/// `rows` × `baseSize`. Pixel column X belongs to unit ⌊X · cols · baseSize / width⌋, and the pixel row
/// t rows below the top edge to unit ⌊t · rows · baseSize / height⌋ (units counted from the top, like the
/// grid's rows). Exact integer arithmetic: no rounding can make two pieces disagree at any picture size.
struct PictureUnits {
  int width = 1, height = 1;  ///< picture size in pixels
  int cols = 1, rows = 1, baseSize = 1;

  /// The unit of pixel column `_column`.
  int columnUnit(int _column) const {
    return static_cast<int>(static_cast<long long>(_column) * cols * baseSize / width);
  }
  /// The unit of the pixel row `_rowFromTop` rows below the top edge.
  int rowUnit(int _rowFromTop) const {
    return static_cast<int>(static_cast<long long>(_rowFromTop) * rows * baseSize / height);
  }
  /// The first pixel column whose unit is `_unit` or later (0 … width).
  int firstColumn(long long _unit) const { return firstPixel(_unit, width, static_cast<long long>(cols) * baseSize); }
  /// The first pixel row from the top whose unit is `_unit` or later (0 … height).
  int firstRow(long long _unit) const { return firstPixel(_unit, height, static_cast<long long>(rows) * baseSize); }

 private:
  static int firstPixel(long long unit, int pixels, long long units) {
    if (unit <= 0) return 0;
    if (unit >= units) return pixels;
    return static_cast<int>((unit * pixels + units - 1) / units);
  }
};

/// One cell of a generated puzzle: the kind of each of its four sides (1 = knob sticking out, −1 = hole,
/// 0 = flat) and a coverage mask saying how much of the picture belongs to the piece at every point of
/// its bounding rectangle.
///
/// The mask is in element units: the cell square is `_baseSize` units wide and each pixel of the knob
/// image is one unit. It is laid out like a `PixelArray`, bottom row first. Knobs add margins of the knob
/// depth (the knob image's height) around the square; holes are cut out of the square with the same
/// image in the same place, so a knob and the matching hole of the neighbour add up to full coverage.
class PuzzleElement {
 public:
  /// Masks of one puzzle, shared by all its elements with the same four sides. A puzzle of any size has
  /// at most 64 different side combinations, so a 35 × 35 grid finds the runs of a few dozen masks, not
  /// of 1,225. Valid for one base size and one knob image only.
  class MaskCache {
   public:
    MaskCache() = default;

   private:
    friend class PuzzleElement;
    struct Knob;
    struct Mask;

    std::map<int, std::shared_ptr<const Mask>> masks_;
    std::shared_ptr<const Knob> knob_;  ///< the knob image's coverage, shared by all the masks
  };

  /// The four sides of one cell.
  struct Sides {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  };
  /// Builds into `_masks` the masks of every side combination in `_sides` that it does not hold yet, on up
  /// to `_threads` threads at once, each ready for cutting; elements made with `_masks` afterwards only
  /// share them. Arguments as for the constructor.
  static void PrepareMasks(const std::vector<Sides>& _sides, std::int32_t _baseSize, const TextureImage& _subElement,
                           const PixelArray& _topPixels, const PixelArray& _leftPixels, MaskCache& _masks,
                           std::size_t _threads);

  /// One edge's own knob, shared by the two pieces it joins (the knob of one, the hole of the other), as
  /// "Varied" cuts it: its shape, and where it begins along the edge, in units after the square's first
  /// column (edges between rows) or first row from the bottom (edges between columns).
  struct EdgeKnob {
    std::shared_ptr<const KnobShape> shape;  ///< null on a flat side
    std::int32_t start = 0;
  };
  /// The knobs of a cell's four sides.
  struct SideKnobs {
    EdgeKnob top, left, bottom, right;
  };
  /// The elements of a grid whose edges each have a knob of their own: `_knobs[i]` for the cell with
  /// `_sides[i]`. A side must be flat exactly where its knob has no shape. Their masks are laid out from the
  /// shapes as the cut reads them, so nothing is built per piece beforehand.
  static std::vector<PuzzleElement> MakeShaped(const std::vector<Sides>& _sides, const std::vector<SideKnobs>& _knobs,
                                               std::int32_t _baseSize);

  /// Builds the mask. `_subElement` is the knob image (only its size is read), `_topPixels` its pixels
  /// (knob of a top side, pointing up) and `_leftPixels` the same turned a quarter turn counter-clockwise.
  /// Sides must be −1, 0 or 1 and `_baseSize` at least the knob's width.
  PuzzleElement(std::int32_t _top, std::int32_t _left, std::int32_t _bottom, std::int32_t _right,
                std::int32_t _baseSize, const TextureImage& _subElement, const PixelArray& _topPixels,
                const PixelArray& _leftPixels);
  /// The same, taking the mask from `_masks` when an element with these sides was built before.
  PuzzleElement(std::int32_t _top, std::int32_t _left, std::int32_t _bottom, std::int32_t _right,
                std::int32_t _baseSize, const TextureImage& _subElement, const PixelArray& _topPixels,
                const PixelArray& _leftPixels, MaskCache& _masks);

  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
  TexturePtr texture;  ///< the finished piece image, stored by the generator
  Vec2 pivot;          ///< normalised pivot of `texture`, stored by the generator
  /// Margins the knobs add around the square, in element units: x = left, y = top, width = right,
  /// height = bottom. Four independent margins, not a rectangle.
  RectF pixelOffset;
  std::int32_t maskWidth = 0;
  std::int32_t maskHeight = 0;

  /// Multiplies the mask, stretched over `_result`'s size (nearest lower sample), into the alpha of
  /// `_sourcePixels` (in place; at least width × height entries), then writes them into `_result` and
  /// applies it.
  void ApplyMask(PixelArray& _sourcePixels, TextureImage& _result) const;

  /// A rectangle of picture pixels, y up from the bottom edge.
  struct Block {
    int x = 0, y = 0, width = 0, height = 0;
  };
  /// The picture pixels of this element's piece when its cell is in column `_x`, row `_y` (from the top):
  /// every pixel whose units fall inside the mask, the square and the knob margins around it.
  Block BlockOn(const PictureUnits& _units, int _x, int _y) const;
  /// The piece image of that block straight from the 8-bit picture: each pixel's alpha times the mask
  /// value of the pixel's own units, colours unchanged. Null when the block holds no pixel.
  TexturePtr CutFromPicture(const TextureImage& _picture, const PictureUnits& _units, int _x, int _y) const;
  /// The same, written into `_pixels` (at least the block's width × height of them), which the texture
  /// then shares.
  TexturePtr CutFromPicture(const TextureImage& _picture, const PictureUnits& _units, int _x, int _y,
                            std::shared_ptr<Rgba8> _pixels) const;
  /// Coverage at mask column `_column`, row `_row` (row 0 at the bottom).
  float maskAt(int _column, int _row) const;
  /// A copy of all coverage values, row by row from the bottom.
  std::vector<float> maskValues() const;

 private:
  /// Sets the mask's sizes and margins for these sides.
  void build(int baseSize, int knobWidth, int knobHeight, const PixelArray& topPixels, const PixelArray& leftPixels);
  /// Sizes and margins for knobs `_depths` deep on the top, left, bottom and right sides.
  void setMargins(int baseSize, const std::array<int, 4>& _depths);
  /// The mask of these sides, its runs found.
  std::shared_ptr<MaskCache::Mask> newMask(int baseSize, const TextureImage& subElement, const PixelArray& topPixels,
                                           const PixelArray& leftPixels, MaskCache* cache);
  /// Sizes and margins of the mask of these sides, its runs not yet found.
  std::shared_ptr<MaskCache::Mask> maskOfSides(int baseSize, const TextureImage& subElement,
                                               const PixelArray& topPixels, const PixelArray& leftPixels,
                                               MaskCache* cache);
  /// Finds the runs of every mask in `_made`, side by side on up to `_threads` threads.
  static void findAllRuns(const std::vector<std::shared_ptr<MaskCache::Mask>>& _made, std::size_t _threads);
  static std::shared_ptr<const MaskCache::Knob> knobFor(const TextureImage& subElement, const PixelArray& topPixels,
                                                        const PixelArray& leftPixels, MaskCache* cache);
  explicit PuzzleElement(const Sides& _sides)
      : top(_sides.top), left(_sides.left), bottom(_sides.bottom), right(_sides.right) {}

  std::shared_ptr<const MaskCache::Mask> mask;
};

}  // namespace tess
