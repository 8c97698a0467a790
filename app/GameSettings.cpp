#include "app/GameSettings.h"

#include "app/PicturePicker.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/UISlider.h"

namespace tess::app {

bool GameSettings::applyTo(Scene& scene) const {
  auto* picker = scene.findComponent<PicturePicker>();
  auto* front = picker ? picker->front.get() : nullptr;
  if (!front) return false;
  if (PuzzleGenerator_Runtime* generator = front->puzzleGenerator.get()) {
    generator->useShadows = shadows;
    generator->randomizeRotation = rotation;
  }
  // Through the front end, as a slider would, so that the generator and the shown numbers agree.
  front->SetCols(static_cast<float>(cols));
  front->SetRows(static_cast<float>(rows));
  for (auto [name, value] : {std::pair{"Columns Slider", cols}, std::pair{"Rows Slider", rows}})
    if (SceneNode* n = scene.find(name))
      if (auto* slider = n->getComponent<UISlider>()) slider->setValueWithoutNotify(static_cast<float>(value));
  if (!picture.empty()) {
    picker->ChooseExternal(picture);
    picker->generateAtStart = true;
  }
  return true;
}

}  // namespace tess::app
