#pragma once

#include "platform/Component.h"

namespace tess {

/// A back button that returns to the scene "SampleScene".
class BackButton3Script : public Component {
 public:
  void backToSampleScene();
};

}  // namespace tess
