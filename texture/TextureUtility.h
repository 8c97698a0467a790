#pragma once

#include "core/RectF.h"
#include "core/Rgba.h"
#include "core/Vec2.h"
#include "core/Vec4.h"
#include "platform/PixelArray.h"
#include "platform/TextureImage.h"

#include <cstdint>
#include <string>

namespace tess {

/// Stateless image operations on textures and pixel arrays.
///
/// Every operation leaves its input alone and returns a new texture or array owned by the caller, except
/// the pixel-array `Clear` and the pixel-array `ApplyMask`, which change what they are given. Refused
/// requests log a warning and return a null texture. Colour arithmetic is 32-bit float and unclamped;
/// only the 8-bit storage of a texture limits stored channels to 0..1.
class TextureUtility {
 public:
  /// Where `Expand` puts the source on the larger canvas.
  enum class Alignment : std::int32_t {
    TopLeft = 0,
    TopRight = 1,
    TopCenter = 2,
    BottomLeft = 3,
    BottomRight = 4,
    BottomCenter = 5,
  };

  enum class BooleanOperation : std::int32_t { Union = 0, Intersection = 1, Subtraction = 2 };

  /// How `BlendColors` combines a first colour with a second one.
  enum class BlendMode : std::int32_t {
    Normal = 0,       ///< the second colour
    Additive = 1,     ///< sum, alpha included
    Subtraction = 2,  ///< difference, alpha included
    Multiply = 3,     ///< product, alpha included
    Subdivide = 4,    ///< quotient, alpha included (a zero divisor gives an infinity or not-a-number)
    MaskAlpha = 5,    ///< the first colour with the second one's alpha
  };

  TextureUtility() = delete;

  // --- Resampling and quarter turns ---

  /// Bilinear resize: target pixel (j, i) samples the source at (j / width, i / height), its lower-left
  /// corner. Null, with a warning, for a target smaller than 1 × 1.
  static TexturePtr Scale(const TextureImage& _source, std::int32_t _targetWidth, std::int32_t _targetHeight);
  /// A quarter turn of a `_width` × `_height` array; the result is `_height` wide and `_width` tall.
  /// An array whose length is not `_width` × `_height` is refused with a warning (empty result).
  static PixelArray Rotate90(const PixelArray& _source, std::int32_t _width, std::int32_t _height, bool _clockwise);
  /// A quarter turn of a texture, copying its 8-bit pixels exactly.
  static TexturePtr Rotate90(const TextureImage& _source, bool _clockwise);

  // --- Creation, fill and files ---

  /// Writes the texture as `_filename` + ".png" in the application's data folder; sub-folders named in
  /// `_filename` are created. Names that would leave the data folder are refused by the folder.
  static void SaveAsPNG(const TextureImage& _texture, const std::string& _filename);
  /// Downloads a picture from an http:// or file:// address, blocking until done. On failure logs why and
  /// returns a blank texture of `_width` × `_height`; on success the picture keeps its own size.
  static TexturePtr LoadTexture(const std::string& _path, std::int32_t _width, std::int32_t _height);
  static TexturePtr CreateTexture(std::int32_t _width, std::int32_t _height, Rgba _color);
  static PixelArray CreatePixelArray(std::int32_t _width, std::int32_t _height, Rgba _color);
  /// A new texture of the source's size filled with `_color`; the source is not changed.
  static TexturePtr Clear(const TextureImage& _source, Rgba _color);
  /// Fills `_source` itself and returns it.
  static PixelArray& Clear(PixelArray& _source, Rgba _color);

  // --- Colour adjustments ---

  static TexturePtr InvertTransparency(const TextureImage& _source);
  static PixelArray InvertTransparency(const PixelArray& _source);
  static TexturePtr MakeColorTransparent(const TextureImage& _source, Rgba _color);
  static PixelArray MakeColorTransparent(const PixelArray& _source, Rgba _color);
  static TexturePtr ChangeHSB(const TextureImage& _source, float _hue, float _saturation, float _brightness);
  static PixelArray ChangeHSB(const PixelArray& _source, float _hue, float _saturation, float _brightness);
  static TexturePtr Contrast(const TextureImage& _source, float _contrast);
  static PixelArray Contrast(const PixelArray& _source, float _contrast);
  static TexturePtr ColorDiapason(const TextureImage& _source, Rgba _colorStart, Rgba _colorEnd);
  static PixelArray ColorDiapason(const PixelArray& _source, Rgba _colorStart, Rgba _colorEnd);
  static TexturePtr Colorize(const TextureImage& _source, Rgba _color, float _intensity);
  static PixelArray Colorize(const PixelArray& _source, Rgba _color, float _intensity);
  static TexturePtr Grayscale(const TextureImage& _source);
  static PixelArray Grayscale(const PixelArray& _source);
  static TexturePtr Negative(const TextureImage& _source);
  static PixelArray Negative(const PixelArray& _source);
  /// Mean of each channel over all entries, summed in index order (not-a-number for an empty array).
  static Rgba GetAverageColor(const PixelArray& _pixels);
  /// (hue as a fraction of a turn, saturation, brightness, alpha).
  static Vec4 ColorToHSBA(Rgba _color);
  static Rgba HSBAtoColor(Vec4 hsba);

  // --- Geometric transforms ---

  static TexturePtr FlipHorizontally(const TextureImage& _source);
  static TexturePtr FlipVertically(const TextureImage& _source);
  /// The source on a larger canvas of transparent red (1, 0, 0, 0). Null, with a warning, when smaller.
  static TexturePtr Expand(const TextureImage& _source, std::int32_t _newWidth, std::int32_t _newHeight,
                           Alignment _sourceAlignment);
  /// The block at the ceilings of the rectangle's fields. Null, with a warning, when that block is not a
  /// non-empty part of the image.
  static TexturePtr Crop(const TextureImage& _source, RectF _rect);
  static TexturePtr AutoCropTransparency(const TextureImage& _source);
  static TexturePtr AutoCropColor(const TextureImage& _source, Rgba _color);
  /// Turns the picture by `_angle` degrees (counter-clockwise) about pixel (width / 2, height / 2) within
  /// its own frame, nearest pixel; uncovered areas become transparent black.
  static TexturePtr Rotate(const TextureImage& _source, float _angle);

  // --- Compositing ---

  /// The source's colours with the alpha of the mask, stretched over it (nearest lower pixel).
  static TexturePtr ApplyMask(const TextureImage& _source, const TextureImage& _mask);
  /// The same over `_sourcePixels`, which is changed in place and written into `_result` (whose size
  /// it must have; otherwise refused with a warning).
  static void ApplyMask(PixelArray& _sourcePixels, const TextureImage& _mask, TextureImage& _result);
  static TexturePtr ApplyBooleanOperation(BooleanOperation _operationType, const TextureImage& _base,
                                          const TextureImage& _addition, Vec2 _additionOffset);
  /// An inner stroke along the image edges and the transparent areas, blended with `_color`.
  static TexturePtr Stroke(const TextureImage& _source, std::int32_t _thickness, Rgba _color, BlendMode _blendMode);
  static Rgba BlendColors(Rgba _color1, Rgba _color2, BlendMode _blendMode);
};

}  // namespace tess
