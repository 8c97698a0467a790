#pragma once

#include "core/RectF.h"
#include "core/Vec2.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "puzzle/PieceTrays.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class GameController;
class SceneNode;
class UIText;

/// The piece trays of a big puzzle, in a bar along the bottom of the screen: a piece or a group dropped on
/// a tray's button goes into that tray and leaves the table; a tap on a tray opens it, showing its pieces
/// in a grid over the table, from which the player drags one back out (the tray closes and the piece is in
/// the player's hand). Trays are made, renamed and removed from the bar and the open tray; a removed tray's pieces
/// come back onto the table. Also sorts the table: `Arrange` lays the loose pieces out in rows in view (or
/// the open tray's in the order of the picture), `EdgesToTray` puts every loose border piece in "Edges".
///
/// The trays are saved with the puzzle's progress (see `PieceTrays`). Sits on a node after the game
/// controller's, so that it sees each drop in the frame it happens.
class TrayBar : public Component {
 public:
  Ref<GameController> game;  ///< unset: the scene's first game controller
  /// The bar shows while this node does (the buttons over the puzzle) and a puzzle is in play; unset: while
  /// a puzzle is in play.
  Ref<SceneNode> shownWith;
  /// The node over the table that holds the bar, the open tray and the band: it is what hides while no
  /// puzzle is in play. The bar itself stays shown in it, so that a puzzle's first view, fitted before the
  /// trays see their first frame, already keeps clear of the bar. Unset: the bar is hidden instead.
  Ref<SceneNode> layer;
  /// Along the bottom edge: the tray buttons, then `actions`. Placed for both shapes of the screen at the
  /// start (a UILandscape for the landscape one), so that a turned screen's view is fitted beside the bar
  /// as it will be laid out, in the frame the screen turns.
  Ref<SceneNode> bar;
  Ref<SceneNode> trayTemplate;  ///< one tray's button, copied for each tray; its UIText says name and count
  Ref<SceneNode> actions;       ///< the bar's own buttons, laid out in a row after the trays
  Ref<SceneNode> openPanel;     ///< over the table while a tray is open
  Ref<UIText> openTitle;        ///< "Sky (12)"
  Ref<SceneNode> cellArea;      ///< the part of `openPanel` the pieces are shown in
  Ref<SceneNode> cellTemplate;  ///< one shown piece (a UIImage), copied for each cell; a UIText child counts a group
  Ref<UIText> pageLabel;        ///< "2 / 5" while the open tray has more pieces than cells
  Ref<SceneNode> pageBack;      ///< the buttons that turn the pages, shown only while there is more than one
  Ref<SceneNode> pageNext;
  float rowHeight = 44;   ///< points of one row of the bar
  float topMargin = 128;  ///< points the HUD takes at the top of the screen: `Arrange` lays pieces below them
  float cellSize = 64;    ///< points of one shown piece
  std::int32_t maxTrays = 6;

  TrayBar() = default;
  TrayBar(const TrayBar&) = default;

  void OpenTray(std::int32_t _tray);
  void CloseTray();
  void NewTray();
  /// Gives the open tray the next of the sorting names that no other tray has.
  void RenameOpenTray();
  void RenameOpenTrayTo(const std::string& _name);
  void RemoveOpenTray();
  void NextPage();
  void PreviousPage();
  /// Lays the loose pieces and groups out in rows in the free part of the view (or sorts the open tray);
  /// when they need more room than the view, the view is fitted to them.
  void Arrange();
  /// Every loose border piece that lies alone on the table goes into the "Edges" tray (made anew if it was
  /// removed and the bar has room).
  void EdgesToTray();

  // For the scene's other components and for tests.
  const PieceTrays& Trays() const { return trays; }
  /// −1 while no tray is open.
  std::int32_t OpenIndex() const { return openTray; }
  bool Ready() const { return loaded; }
  /// Screen pixels of tray `_tray`'s button, of the open panel and of shown cell `_cell` (empty when none).
  RectF TrayRect(std::int32_t _tray) const;
  RectF PanelRect() const;
  RectF CellRect(std::int32_t _cell) const;
  /// The units shown in the open tray's cells, in cell order (each a group's pieces or one piece).
  const std::vector<std::vector<std::int32_t>>& ShownUnits() const { return shown; }
  /// The free part of the view in world units: between the bar and the HUD at the top.
  RectF FreeView() const;

  void onStart() override;
  void onFrame() override;

 private:
  GameController* controller();
  PuzzleController* activePuzzle();
  void takeUpPuzzle(PuzzleController& puzzle);
  void changed();
  /// The bar's and its actions' placement on either shape of the screen.
  void placeBar();
  float barHeight(bool portrait) const;
  void layOut();
  void refreshButtons();
  void refreshCells();
  std::int32_t trayUnder(Vec2 screen) const;
  /// Drops on a tray, drags out of the open one.
  void handlePointer(PuzzleController& puzzle);

  PieceTrays trays;
  Ref<PuzzleController> boundPuzzle;
  bool loaded = false;
  float loadAt = 0;
  std::int32_t openTray = -1;
  std::int32_t page = 0;
  std::vector<Ref<SceneNode>> trayButtons;
  std::vector<Ref<SceneNode>> cells;
  std::vector<std::vector<std::int32_t>> shown;
  std::int32_t heldLast = -1;
  Vec2 pointerLast;
  std::int32_t pressedCell = -1;
  Vec2 pressedAt;
  std::size_t movedLast = 0;
  int laidOutWidth = 0, laidOutHeight = 0;
  std::size_t laidOutTrays = 0;
  bool cellsDirty = true;
};

}  // namespace tess
