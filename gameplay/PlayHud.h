#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class GameController;
class PuzzleController;
class SceneNode;
class UIButton;
class UIImage;
class UIText;

/// The buttons and counters over a puzzle in play: a hint button that shows the hints left and is
/// disabled without any, a pieces-left counter, a picture preview the player can hold up, a button that
/// fits the whole table back into view, and an edge filter that shows only the border pieces among the
/// loose ones (a second press brings the others back). The filter only hides pieces: their places and
/// the saved progress stay as they are. Sits anywhere in the level scene; every reference is optional.
class PlayHud : public Component {
 public:
  Ref<GameController> game;  ///< unset: the scene's first game controller
  Ref<UIButton> hintButton;
  Ref<UIText> hintLabel;        ///< "Hint (3)"
  Ref<UIText> piecesLeftLabel;  ///< "12 pieces left"
  Ref<SceneNode> previewPanel;  ///< shown while the preview is up
  Ref<UIImage> previewImage;    ///< shows the finished picture while the preview is up
  Ref<UIText> edgeFilterLabel;  ///< names what a press of the filter button does next
  /// Shown only while the puzzle is played: buttons that have nothing to do on the win screen (hint, edge
  /// filter, preview, pause) go away with the win and come back with the next puzzle.
  std::vector<Ref<SceneNode>> whilePlaying;

  PlayHud() = default;
  PlayHud(const PlayHud&) = default;

  void UseHint();
  void FitToScreen();
  void ShowPreview(bool _show);
  void TogglePreview();
  void SetEdgeFilter(bool _edgesOnly);
  void ToggleEdgeFilter();
  bool IsEdgeFilterOn() const { return edgesOnly; }
  bool IsPreviewShown() const { return previewShown; }

  /// Indices of the pieces whose home touches the frame of the picture: the border pieces.
  static std::vector<std::int32_t> EdgePieces(const PuzzleController& _puzzle);
  /// "1 piece left", "12 pieces left", "" once none is left.
  static std::string PiecesLeftText(std::size_t _left);

  void onStart() override;
  void onFrame() override;

 private:
  GameController* controller();
  void applyFilter();
  void showAll();

  bool edgesOnly = false;
  bool previewShown = false;
  Ref<PuzzleController> filteredPuzzle;  ///< the puzzle `edge` was worked out for
  std::vector<char> edge;                ///< per piece of `filteredPuzzle`: a border piece
  std::vector<std::int32_t> hidden;      ///< pieces the filter hides now
};

}  // namespace tess
