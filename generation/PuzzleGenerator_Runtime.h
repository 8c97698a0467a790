#pragma once

#include "core/Rgba.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "generation/PuzzleElement.h"
#include "platform/Component.h"
#include "platform/FrameTask.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/TextureImage.h"
#include "puzzle/PuzzleController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class SceneNode;

/// Cuts any picture into a grid of interlocking pieces while the game runs and builds the puzzle's
/// object tree: a root named "Puzzle_<picture>_<cols>x<rows>" with one child per piece ("piece_<x>x<y>",
/// row by row from the top left, optionally with a "_Shadow" child), carrying a prepared
/// `PuzzleController`. The whole cut runs within one call.
class PuzzleGenerator_Runtime : public Component {
 public:
  TexturePtr subElement;  ///< knob of a top side, pointing up, alpha = coverage; bottom row meets the piece
  MaterialPtr material;   ///< given to every piece when set
  std::int32_t cols = 2;  ///< clamped to 2..35 when generating, and stored back
  std::int32_t rows = 2;  ///< clamped to 2..35 when generating, and stored back
  float imageScale = 1;   ///< picture size factor before cutting
  std::int32_t elementBaseSize = 200;  ///< cell side in knob pixels; clamped to 2..4 knob widths
  std::int32_t pixelsPerUnit = 100;    ///< picture pixels per world unit; clamped to 10..1024
  bool useShadows = false;
  Vec3 shadowOffset{0.1f, -0.1f, 1};
  Rgba shadowColor{0, 0, 0, 0.5f};
  float allowedDistance = 0.75f;   ///< handed to the generated puzzle
  float allowedRotation = 10;      ///< handed to the generated puzzle
  bool randomizeRotation = false;  ///< handed to the generated puzzle
  /// Threads that cut the pieces: 0 = as many as the processor runs at once (at most 8), 1 = the calling
  /// thread only. The pieces are the same whatever the count; a build without threads always uses one.
  std::int32_t cuttingThreads = 0;
  /// The last generated puzzle; empty from the start of a generation until its controller exists.
  Ref<PuzzleController> puzzle;

  PuzzleGenerator_Runtime() = default;
  PuzzleGenerator_Runtime(const PuzzleGenerator_Runtime&) = default;

  /// Cuts `_image` (scaled by `imageScale`) into `cols` × `rows` pieces. Returns the prepared puzzle,
  /// or null when the generation failed (logged).
  PuzzleController* CreatePuzzleFromImage(TexturePtr _image);
  /// Fetches the picture at `imagePath` (http://, https:// or file://) over the next frames and then
  /// cuts it; `puzzle` stays empty until then, and for good when the fetch fails. A later call, or a
  /// picture given to `CreatePuzzleFromImage` meanwhile, cancels the download.
  void CreateFromExternalImage(const std::string& imagePath);
  /// The picture that was (or is being) cut, after scaling.
  TexturePtr GetSourceImage() const { return image; }

  /// The piece elements of the last generation, row by row from the top row.
  const std::vector<PuzzleElement>& grid() const { return puzzleGrid; }
  /// The address of the last external picture.
  const std::string& externalPath() const { return path; }

  /// The picture block a piece is cut from, in picture pixels (y up from the bottom edge).
  using Block = PuzzleElement::Block;
  /// The sprite pivot of a piece cut from `_block` for the cell in column `_x`, row `_y`: the cell's top-left
  /// corner inside the piece image, normalised (0..1, y up).
  static Vec2 PivotOf(const Block& _block, int _x, int _y, const PictureUnits& _units);

 private:
  FrameTask LoadTextureFromWeb();
  Vec2 GeneratePuzzlePieces(std::int32_t _cols, std::int32_t _rows, const TexturePtr& _subElement,
                            std::int32_t _elementBaseSize, const TexturePtr& _image);
  void CutPieces(const TextureImage& _image, const PictureUnits& _units);
  TexturePtr ExtractFromImage(const TextureImage& _image, const PuzzleElement& _puzzlElement, std::int32_t _x,
                              std::int32_t _y, const PictureUnits& _units);
  SceneNode& CreateSceneObjects();

  std::string path;
  TexturePtr image;
  std::vector<PuzzleElement> puzzleGrid;
  bool cuttingFetched = false;  ///< the download task is cutting the picture it fetched
};

}  // namespace tess
