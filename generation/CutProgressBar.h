#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

namespace tess {

class PuzzleGenerator_Runtime;
class SceneNode;
class UIRect;

/// Shows how far a puzzle being cut over frames has come: `panel` is shown while the generator cuts and
/// hidden otherwise, and `fill` (a rectangle anchored at its parent's left edge) grows from nothing to
/// its parent's full width as the pieces are cut.
class CutProgressBar : public Component {
 public:
  Ref<PuzzleGenerator_Runtime> generator;  ///< required
  Ref<SceneNode> panel;                    ///< required; not this component's own node, which must stay active
  Ref<UIRect> fill;                        ///< optional

  CutProgressBar() = default;
  CutProgressBar(const CutProgressBar&) = default;

  void onStart() override;
  void onAfterUpdates() override;

 private:
  void show();
};

}  // namespace tess
