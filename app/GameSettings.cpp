#include "app/GameSettings.h"

#include "app/PicturePicker.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/Scene.h"

namespace tess::app {

bool GameSettings::applyTo(Scene& scene) const {
  auto* picker = scene.findComponent<PicturePicker>();
  auto* front = picker ? picker->front.get() : nullptr;
  if (!front) return false;
  if (PuzzleGenerator_Runtime* generator = front->puzzleGenerator.get()) {
    generator->useShadows = shadows;
    if (cutStyle >= 0) generator->cutStyle = cutStyle;
  }
  // Without --rotate the chooser's switch stays as the player left it.
  if (rotation) picker->SetRotation(true);
  // A side not given keeps what the chooser would show: another setting alone leaves the player's grid.
  if (cols > 0 || rows > 0) {
    const PuzzleGenerator_Runtime* g = front->puzzleGenerator.get();
    picker->SetGrid(cols > 0 ? cols : (g ? g->cols : cols), rows > 0 ? rows : (g ? g->rows : rows));
  }
  if (!picture.empty()) {
    picker->ChooseExternal(picture);
    picker->generateAtStart = true;
  }
  // A link says everything about its puzzle, over any other setting.
  if (!link.empty() && picker->ChooseLink(link)) picker->generateAtStart = true;
  return true;
}

}  // namespace tess::app
