#pragma once

#include <memory>
#include <string>

namespace tess {

/// A font file for UI text; the device host keeps its rasteriser in `hostData`.
struct Font {
  std::string name;
  std::string path;
  std::shared_ptr<void> hostData;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace tess
