#pragma once

#include "platform/Component.h"

namespace tess {

/// A back button that returns to the scene "SampleScene".
/// No shipped scene uses it: it serves scenes laid out by the older scene names ("SampleScene").
class BackButton3Script : public Component {
 public:
  void backToSampleScene();
};

}  // namespace tess
