/*
 * Makes textures and pixel arrays filled with one colour. Clearing a texture goes through
 * CreateTexture and yields a new one, while clearing an array overwrites it in place.
 */
#include "texture/TextureUtility.h"

#include "platform/Log.h"
#include "texture/detail/PixelConversion.h"
#include "texture/detail/ResultWriting.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

using namespace detail;

TexturePtr TextureUtility::CreateTexture(std::int32_t _width, std::int32_t _height, Rgba _color) {
  return buildTexture(_width, _height,
                      [&](std::vector<Rgba8>& out) { out.insert(out.end(), out.capacity(), storePixel(_color)); });
}

PixelArray TextureUtility::CreatePixelArray(std::int32_t _width, std::int32_t _height, Rgba _color) {
  // Negative sizes give an empty array without a warning.
  if (_width < 0 || _height < 0) return {};
  try {
    // A failed allocation or a size beyond the container's limit falls through the empty handlers
    // to the warning, and the caller gets an empty array.
    return PixelArray(area(_width, _height), _color);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Log::current().warning("Not enough memory for a pixel array of " + std::to_string(_width) + "x" +
                         std::to_string(_height));
  return {};
}

TexturePtr TextureUtility::Clear(const TextureImage& _source, Rgba _color) {
  return CreateTexture(_source.width(), _source.height(), _color);
}

PixelArray& TextureUtility::Clear(PixelArray& _source, Rgba _color) {
  std::fill(_source.begin(), _source.end(), _color);
  return _source;
}

}  // namespace tess
