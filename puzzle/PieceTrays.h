#pragma once

#include "core/RectF.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class Log;
class PrefsStore;
class PuzzleController;
class SceneNode;

/// The player's trays beside one puzzle: named boxes that loose pieces and groups are put into to clear
/// the table. A piece in a tray is still away from home (it stays in `movedPieces`, so the puzzle is not
/// finished while a tray holds pieces); its object lies under the puzzle's hidden "Trays" object, keeping
/// its world place and turn, and a group goes in whole, so that it comes out as it went in.
///
/// Saved under the puzzle's name + "_Trays" beside its other records: the pieces' places and turns are in
/// the puzzle's own record, this one says only which tray holds which piece.
class PieceTrays {
 public:
  struct Tray {
    std::string name;
    std::vector<std::int32_t> pieces;  ///< in the order they went in; a group's members together
  };

  static constexpr std::string_view kKeySuffix = "_Trays";
  static constexpr std::string_view kHolderName = "Trays";
  static constexpr std::size_t kMaxNameLength = 20;
  /// The trays a puzzle starts with.
  static std::vector<std::string> DefaultNames() { return {"Edges", "Sky"}; }

  PieceTrays() = default;

  /// Takes up `_puzzle` (prepared) with empty trays of these names. Pieces an earlier puzzle's trays held
  /// are not touched.
  void Attach(PuzzleController& _puzzle, const std::vector<std::string>& _names);
  PuzzleController* puzzle() const { return puzzle_.get(); }
  const std::vector<Tray>& trays() const { return trays_; }
  std::size_t count() const { return trays_.size(); }
  /// Index of the first tray of that name, −1 when none.
  std::int32_t Find(std::string_view _name) const;
  /// The tray that holds the piece, −1 when none.
  std::int32_t TrayOf(std::int32_t _id) const;

  /// A new empty tray at the end; its index. The name is cleaned (see `CleanName`); an empty one becomes
  /// "Tray N".
  std::size_t Create(std::string_view _name);
  bool Rename(std::size_t _tray, std::string_view _name);
  /// The tray goes; its pieces come back onto the table where they lay when they were put in.
  bool Remove(std::size_t _tray);

  /// Puts the loose piece, with the group it belongs to, into the tray. False (nothing changes) when the
  /// piece is home, held, in a tray already or not a piece of the puzzle.
  bool Put(std::size_t _tray, std::int32_t _id);
  /// Takes the piece, with the group it belongs to, out of its tray onto the table where it lay. The
  /// object now on the table (the piece's or its group's), null when the piece was in no tray.
  SceneNode* TakeOut(std::int32_t _id);
  /// The tray's contents as the player handles them: each entry a group's members or a lone piece.
  std::vector<std::vector<std::int32_t>> Units(std::size_t _tray) const;
  /// Puts the tray's pieces in the order of `_units` (as `Units` gives them, reordered); pieces the list
  /// does not name keep their places after those it does.
  void Reorder(std::size_t _tray, const std::vector<std::vector<std::int32_t>>& _units);
  /// The object that stands for a unit (its group's or the piece's).
  SceneNode* UnitObject(std::int32_t _id) const;

  /// Forgets the pieces that left their tray another way (a hint or a return sent them home, a reset
  /// laid them on the table); those still under the trays' object but home come back onto the table.
  /// True when something changed.
  bool Reconcile();

  /// The record: "name:id,id,…|" per tray, in tray order.
  std::string Record() const;
  /// False when the text is not a whole record (`out` is then left empty).
  static bool ParseRecord(std::string_view _text, std::vector<Tray>& out);
  void Save(PrefsStore& _prefs, const std::string& _saveKey) const;
  /// Restores the trays saved under `_saveKey` + "_Trays", putting their pieces away again. No record:
  /// the default trays, empty. A damaged record loses the trays only (a warning; the default trays), and
  /// an id that is not a loose piece of this puzzle is skipped. False when the record was damaged.
  bool Load(PrefsStore& _prefs, const std::string& _saveKey, Log& _log);
  static void Forget(PrefsStore& _prefs, const std::string& _saveKey);

  /// A name fit for the record and the bar: printable, without the record's separators, at most
  /// `kMaxNameLength` bytes, trimmed.
  static std::string CleanName(std::string_view _name);

 private:
  SceneNode* holder();
  /// `Put` of a piece known to be away from home, leaving the puzzle's list of loose pieces to the caller.
  bool putAway(std::size_t _tray, std::int32_t _id);
  /// `TakeOut`, leaving the puzzle's list of loose pieces to the caller.
  SceneNode* takeOut(std::int32_t _id);
  void forgetPiece(std::int32_t _id);

  Ref<PuzzleController> puzzle_;
  Ref<SceneNode> holder_;
  std::vector<Tray> trays_;
  std::vector<std::int32_t> trayOf_;  ///< per piece: its tray, −1
};

/// Lays out boxes of the given sizes (world units) side by side in rows inside `_area`, left to right from
/// its top-left, a `_gap` between them, keeping clear of `_keepClear` (the puzzle's frame). When they do
/// not all fit, the area grows about its centre until they do. Returns each box's lower-left corner.
std::vector<Vec2> LayOutInRows(const std::vector<Vec2>& _sizes, RectF _area, RectF _keepClear, float _gap,
                               RectF* _used = nullptr);

/// Lays the loose pieces and groups of the table (not held, not in a tray) out in rows inside `_area`
/// (world x and y), in the order of their pieces' places in the picture, clear of the frame and of each
/// other; each keeps its turn and depth. Returns the rectangle the layout fills (larger than `_area`
/// when they did not fit in it).
RectF ArrangeLoose(PuzzleController& _puzzle, RectF _area);

}  // namespace tess
