#pragma once

#include "platform/Component.h"
#include "platform/FrameTask.h"
#include "platform/Object.h"
#include "platform/TextureImage.h"

#include <string>

namespace tess {

class GameController;
class PuzzleGenerator_Runtime;
class UIText;

/// The scene's front end for puzzles cut while the game runs: the UI picks rows and columns and starts
/// `GeneratePuzzle`, which removes the old puzzle and background, has the generator cut the picture
/// (held in the scene, or fetched from `pathToImage`) and hands the new puzzle to the game controller by
/// disabling it and enabling it again.
class RuntimeGeneration : public Component {
 public:
  TexturePtr image;                              ///< picture to cut; when unset, `pathToImage` is fetched
  bool generateBackground = true;                ///< make a background from the picture once the puzzle is ready
  bool alignWithCamera = true;                   ///< centre the new puzzle on the game camera and size the camera to it
  bool clearOldSaves = true;                     ///< start the new puzzle from scratch
  std::string pathToImage;                       ///< http://, https:// or file:// address of an external picture
  Ref<PuzzleGenerator_Runtime> puzzleGenerator;  ///< required
  Ref<GameController> gameController;            ///< required
  Ref<UIText> rows;                              ///< optional label showing the chosen rows
  Ref<UIText> cols;                              ///< optional label showing the chosen columns

  RuntimeGeneration() = default;
  RuntimeGeneration(const RuntimeGeneration&) = default;

  void GeneratePuzzle();
  /// Waits for the generator's new puzzle, then hands it to the game controller.
  FrameTask StartPuzzleWhenReady();
  /// Stores the amount, truncated, as the generator's rows (columns) and shows it; the generator
  /// clamps it when it generates.
  void SetRows(float _amount);
  void SetCols(float _amount);
};

}  // namespace tess
