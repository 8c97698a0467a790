#pragma once

#include <memory>
#include <string>

namespace tess {

/// A sound loaded from a file; the device host keeps its decoded samples in `hostData`.
struct AudioClip {
  std::string name;
  std::string path;  ///< file it came from, if any
  float length = 0;  ///< seconds
  std::shared_ptr<void> hostData;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace tess
