#pragma once

#include "core/Rgba.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "generation/CutStyle.h"
#include "generation/PuzzleElement.h"
#include "platform/Component.h"
#include "platform/FrameTask.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/TextureImage.h"
#include "puzzle/PuzzleController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tess {

class SceneNode;

/// Cuts any picture into a grid of interlocking pieces while the game runs and builds the puzzle's
/// object tree: a root named "Puzzle_<picture>_<cols>x<rows>" with one child per piece ("piece_<x>x<y>",
/// row by row from the top left, optionally with a "_Shadow" child), carrying a prepared
/// `PuzzleController`. The whole cut runs within one call, on several threads where there are any; with
/// `cutAcrossFrames` the pieces are cut a share per frame instead and the puzzle appears when all are.
class PuzzleGenerator_Runtime : public Component {
 public:
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kSingleThreaded = true;  ///< the build has no threads to cut on
#else
  static constexpr bool kSingleThreaded = false;
#endif

  static constexpr std::int32_t kLeastSide = 2;   ///< the fewest columns or rows of any cut
  static constexpr std::int32_t kLevelSide = 35;  ///< the most columns or rows unless a scene raises `largestSide`
  static constexpr std::int32_t kMostSide = 200;  ///< how far a scene may raise `largestSide`

  TexturePtr subElement;  ///< knob of a top side, pointing up, alpha = coverage; bottom row meets the piece
  MaterialPtr material;   ///< given to every piece when set
  std::int32_t cols = 2;  ///< clamped to 2..`largestSide` when generating, and stored back
  std::int32_t rows = 2;  ///< clamped to 2..`largestSide` when generating, and stored back
  /// The most columns or rows a cut may have: 35, as every level has it, unless a scene raises it for big
  /// puzzles of the player's own (up to 10,000 pieces). Clamped to 2..`kMostSide` when generating, and
  /// stored back.
  std::int32_t largestSide = kLevelSide;
  float imageScale = 1;                ///< picture size factor before cutting
  std::int32_t elementBaseSize = 200;  ///< cell side in knob pixels; clamped to 2..4 knob widths
  std::int32_t pixelsPerUnit = 100;    ///< picture pixels per world unit; clamped to 10..1024
  bool useShadows = false;
  Vec3 shadowOffset{0.1f, -0.1f, 1};
  Rgba shadowColor{0, 0, 0, 0.5f};
  float allowedDistance = 0.75f;   ///< handed to the generated puzzle
  float allowedRotation = 10;      ///< handed to the generated puzzle
  bool randomizeRotation = false;  ///< handed to the generated puzzle
  /// How the pieces are shaped, a `CutStyle` by its number: Classic (0) unless a player chose otherwise. A
  /// puzzle with saved progress is cut in the style it was saved with instead.
  std::int32_t cutStyle = static_cast<std::int32_t>(CutStyle::Classic);
  /// The seed of the next cut, used once and then −1: a shared puzzle is cut with the knobs it was
  /// shared with, and saved progress of this picture and grid cut otherwise starts afresh. −1: the seed
  /// kept with saved progress, else the clock's millisecond.
  std::int32_t nextSeed = -1;
  /// The new puzzle's first scatter draws from the cut's seed, so that the puzzle's description lays the
  /// pieces out alike on every device; off, it draws from the clock, as every level's does.
  bool scatterFromSeed = false;
  /// The cut is for a table shared with other players: the kept cut of this picture and grid, and the
  /// player's own progress with it, are neither read nor replaced.
  bool forSharedTable = false;
  /// Threads that cut the pieces: 0 = as many as the processor runs at once (at most 8), 1 = the calling
  /// thread only. The pieces are the same whatever the count; a build without threads always uses one.
  std::int32_t cuttingThreads = 0;
  /// Cut the pieces over several frames, at most `cutFrameBudget` seconds of cutting per frame (and at least
  /// one piece), so that the game keeps drawing frames while a large puzzle is cut where one thread is all
  /// there is. `CreatePuzzleFromImage` then returns the puzzle only when it fits in the first frame's share;
  /// otherwise `puzzle` is set once the last piece is cut. On by default in builds without threads.
  bool cutAcrossFrames = kSingleThreaded;
  float cutFrameBudget = 0.010f;
  /// The name of the puzzle's root, under which its progress is kept; empty: "Puzzle_<picture>_<cols>x<rows>".
  /// A puzzle that is one of a kind (the puzzle of a day) is named for what it is, not for its picture.
  std::string puzzleName;
  /// At 0 or more, the knobs of a new cut are drawn from this seed instead of the clock, so that the cut
  /// is the same on every device.
  std::int32_t fixedSeed = -1;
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
  /// Whether pieces are being cut over frames right now.
  bool cutting() const { return cutState.has_value(); }
  /// How far the cut has come: the share of the pieces cut, 0 to 1; 1 when no cut is under way.
  float cutProgress() const;

  /// The seed the last generation drew its knobs from (`nextSeed` when one was asked for, else the one
  /// kept with the puzzle's saved progress, see `CutRecord`, or else the clock's millisecond when it began).
  std::int32_t seed() const { return cutSeed; }
  /// The style of the last generation: `cutStyle`, or the one kept with the puzzle's saved progress.
  CutStyle GetCutStyle() const { return styleInUse; }
  /// The most columns or rows the next cut may have: `largestSide` within its bounds.
  std::int32_t SideLimit() const;
  /// `_side` as the next cut takes it: within 2 ... `SideLimit()`.
  std::int32_t ClampSide(std::int32_t _side) const;
  /// The name of the puzzle's root for the current picture and grid, the key of its saved progress.
  std::string PuzzleName() const;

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
  void BuildElements(std::int32_t _cols, std::int32_t _rows, const TexturePtr& _subElement,
                     std::int32_t _elementBaseSize, const TexturePtr& _image);
  std::size_t cutThreads() const;
  void CutPieces();
  void CutPiece(std::size_t _index);
  void KeepGridUpTo(std::size_t _failed);
  TexturePtr ExtractFromImage(const TextureImage& _image, const PuzzleElement& _puzzlElement, std::int32_t _x,
                              std::int32_t _y, const PictureUnits& _units, std::shared_ptr<Rgba8> _pixels);
  SceneNode& CreateSceneObjects();
  void FinishPuzzle();
  FrameTask CutAcrossFrames(std::uint64_t _generation);

  /// The pieces being cut: the picture, how its units lie, and where each piece's pixels go in the one
  /// block they share.
  struct CutState {
    TexturePtr picture;
    PictureUnits units;
    std::shared_ptr<Rgba8> memory;
    std::vector<std::size_t> offsets;  ///< first pixel of each piece in `memory`
    std::size_t next = 0;              ///< pieces cut so far, in grid order (over frames)
  };

  std::string path;
  TexturePtr image;
  std::vector<PuzzleElement> puzzleGrid;
  bool cuttingFetched = false;  ///< the download task is cutting the picture it fetched
  std::optional<CutState> cutState;
  std::int32_t cutSeed = 0;
  CutStyle styleInUse = CutStyle::Classic;
  std::uint64_t generation = 0;  ///< counts generations, so that a cut over frames knows when it is superseded
};

}  // namespace tess
