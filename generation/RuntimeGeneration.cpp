/*
 * Replaces the current puzzle with one cut from a picture while the game runs. GeneratePuzzle
 * disables the game controller, destroys the old objects and starts the cut; the
 * StartPuzzleWhenReady task then polls the generator frame by frame and, once a puzzle appears,
 * applies the save, background and camera options and enables the controller again. Both meet in
 * the generator's `puzzle` reference, so a cut that ends at once and one that takes many frames
 * follow the same path. The row and column setters only store values for the next cut.
 */
#include "generation/RuntimeGeneration.h"

#include "gameplay/CameraController.h"

#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIText.h"
#include "puzzle/PieceTrays.h"
#include "puzzle/PuzzleController.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace tess {

TESS_COMPONENT(RuntimeGeneration) {
  t.field("image", &RuntimeGeneration::image);
  t.field("generateBackground", &RuntimeGeneration::generateBackground);
  t.field("alignWithCamera", &RuntimeGeneration::alignWithCamera);
  t.field("clearOldSaves", &RuntimeGeneration::clearOldSaves);
  t.field("pathToImage", &RuntimeGeneration::pathToImage);
  t.field("puzzleGenerator", &RuntimeGeneration::puzzleGenerator);
  t.field("gameController", &RuntimeGeneration::gameController);
  t.field("rows", &RuntimeGeneration::rows);
  t.field("cols", &RuntimeGeneration::cols);
  t.operation("GeneratePuzzle", &RuntimeGeneration::GeneratePuzzle);
  t.operation("SetRows", &RuntimeGeneration::SetRows);
  t.operation("SetCols", &RuntimeGeneration::SetCols);
}

namespace {

/// Toward zero; a slider value beyond the integer range (or not a number) cannot name a grid size, so it
/// saturates instead of overflowing.
std::int32_t truncatedAmount(float amount) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(amount)) return 0;
  // As a float this limit is 2147483648, so whatever gets past it fits: the next lower float is
  // 2147483520. Within the range 7.9 gives 7 and -7.9 gives -7.
  if (amount >= 2147483647.0f) return 2147483647;
  if (amount <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(amount);
}

}  // namespace

void RuntimeGeneration::GeneratePuzzle() {
  PuzzleGenerator_Runtime* generator = puzzleGenerator.get();
  GameController* controller = gameController.get();
  if (!generator || !controller) {
    engine().log().warning("Please assign puzzleGenerator and gameController to " + node().name() + "RuntimeGenerator");
    return;
  }

  controller->setEnabled(false);
  if (PuzzleController* old = controller->puzzle.get()) old->node().destroy();
  if (auto* oldBackground = controller->background.get()) oldBackground->node().destroy();

  // A null result need not mean failure: a cut spread over frames can return null too, and the
  // task assigns the puzzle later.
  if (image)
    controller->puzzle = Ref<PuzzleController>(generator->CreatePuzzleFromImage(image));
  else
    generator->CreateFromExternalImage(pathToImage);

  // The generator empties its `puzzle` when a generation begins, so the task has to start after
  // that or it could pick up the previous puzzle.
  startTask(StartPuzzleWhenReady());
}

FrameTask RuntimeGeneration::StartPuzzleWhenReady() {
  while (!puzzleGenerator || !puzzleGenerator->puzzle) co_await NextFrame{};

  PuzzleGenerator_Runtime& generator = *puzzleGenerator;
  PuzzleController& puzzle = *generator.puzzle;
  GameController* controller = gameController.get();
  if (!controller) co_return;  // the controller went away while the picture was on its way

  // The root's name is the base of each key: for "Puzzle_cat_4x3" the entries
  // "Puzzle_cat_4x3_Positions" and "Puzzle_cat_4x3_View" go too, before the controller is enabled.
  if (clearOldSaves) {
    const std::string& name = puzzle.node().name();
    engine().prefs().deleteKey(name);
    engine().prefs().deleteKey(name + "_Positions");
    engine().prefs().deleteKey(name + "_View");
    PieceTrays::Forget(engine().prefs(), name);
  }

  controller->puzzle = Ref<PuzzleController>(&puzzle);
  if (generateBackground) controller->background = puzzle.GenerateBackground(generator.GetSourceImage());
  if (alignWithCamera) {
    puzzle.AlignWithCameraCenter(controller->gameCamera.get(), true, 0);
    // The camera now frames the new puzzle; its pan and zoom limits must follow, or a large picture would
    // be clamped back to a view of one corner of it.
    Camera* camera = controller->gameCamera ? controller->gameCamera.get() : scene().mainCamera();
    if (auto* cameraControl = camera ? camera->getComponent<CameraController>() : nullptr)
      cameraControl->TakeStartPlacement();
  }

  controller->setEnabled(true);
}

void RuntimeGeneration::SetRows(float _amount) {
  const std::int32_t amount = truncatedAmount(_amount);
  if (PuzzleGenerator_Runtime* generator = puzzleGenerator.get()) generator->rows = amount;
  if (UIText* label = rows.get()) label->text = std::to_string(amount);
}

void RuntimeGeneration::SetCols(float _amount) {
  const std::int32_t amount = truncatedAmount(_amount);
  if (PuzzleGenerator_Runtime* generator = puzzleGenerator.get()) generator->cols = amount;
  if (UIText* label = cols.get()) label->text = std::to_string(amount);
}

}  // namespace tess
