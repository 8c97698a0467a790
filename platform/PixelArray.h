#pragma once

#include "core/Rgba.h"

#include <vector>

namespace tess {

/// Flat array of width × height colours, row by row, the bottom row first: pixel (x, y) is y · width + x.
using PixelArray = std::vector<Rgba>;

}  // namespace tess
