#pragma once

#include "core/Box3.h"
#include "core/Quat.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Object.h"
#include "platform/SceneNode.h"
#include "platform/TextureImage.h"
#include "puzzle/PieceBevel.h"
#include "puzzle/PieceMosaic.h"
#include "puzzle/PuzzlePiece.h"
#include "puzzle/PuzzlePieceGroup.h"
#include "puzzle/PuzzleState.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace tess {

namespace detail {
class PileScan;
}

class Camera;
class SpriteRenderer;

/// One puzzle: sits on the puzzle's root object, whose direct children are the pieces in their finished
/// places. Turns them into piece records, keeps the list of pieces away from home, runs the player's
/// interaction, scatters and returns pieces, joins them into groups and saves and restores progress.
///
/// `pieces` is empty and `IsPrepared()` false until `Prepare` has run ("no pieces yet"); after it
/// `pieces` holds one record per child of the root, in child order, and never changes size, so that
/// pointers to its records (groups, glides) stay valid. A piece counts as placed exactly when its index
/// is absent from `movedPieces`.
/// No shipped scene holds one: the cut makes it; registered so that copies of a puzzle carry it.
class PuzzleController : public Component {
 public:
  // Settings a scene gives each puzzle.
  /// Saved progress keeps where each loose piece lies (and its turn), not only which pieces are home.
  bool enablePositionSaving = true;
  /// Dropped pieces that fit join into groups that move as one; cleared by `Prepare` under inverted rules.
  bool enablePiecesGroups = true;
  /// Scattered pieces are turned about the view axis and the player turns them back; the home test then
  /// also checks the turn (`allowedRotation`).
  bool randomizeRotation = false;
  /// The seed of the next scatter, used once and then −1: a puzzle made from a shared description lays
  /// its pieces out as it was laid out where it was shared. −1 draws from the clock's millisecond, as
  /// every level does. Not a scene setting.
  std::int32_t scatterSeed = -1;
  /// Loose pieces and groups show a bevel, lit from the upper left of the table (see `PieceBevel`).
  bool bevel = false;
  /// Pieces stay at home and are only turned: scattering turns them, a drag neither moves nor lifts them.
  bool changeOnlyRotation = false;
  /// Pieces keep their own depths: scattering gives each a depth in the scatter area's depth range, and a
  /// drag lifts a piece by `dragOffsetZ` from where it lies instead of to one height.
  bool fullyIn3D = false;
  // The sides of the frame whose scatter areas take pieces (each picked at random per piece).
  bool decomposeToLeft = true;
  bool decomposeToRight = true;
  bool decomposeToTop = false;
  bool decomposeToBottom = false;
  Vec3 decomposeDistance{5, 5, 5};  ///< size of each scatter area, world units
  /// `Prepare` sets `decomposeOffset` to half the largest piece's width and height (depth 0).
  bool calculateDecomposeOffset = false;
  Vec3 decomposeOffset{1, 1, 1};  ///< gap between the frame and the scatter areas, world units
  float movementTime = 0.1f;      ///< smoothing time of a glide, seconds
  float rotationSpeed = 100;      ///< degrees per second per unit of turn input; also the largest scatter turn
  float dragOffsetZ = 2;          ///< lift of a held piece towards the viewer, world units (z falls towards it)
  /// Lean of a held piece per world unit the pointer moved since the last frame (a quaternion's x and y
  /// parts, eased in over the frame time); 0 or less: no tilt.
  float dragTiltSpeed = 2;
  float mobileDragOffsetY = 0.5f;  ///< a held piece sits this fraction of the largest piece height above the pointer
  /// Home test: a piece is home when its world position is less than this from its home (world units,
  /// in three dimensions). Joins: two pieces fit when they lie within this of their places relative to
  /// each other.
  float allowedDistance = 0.5f;
  /// Joins: two pieces fit when they are turned less than this many degrees against each other. Home
  /// test (with `randomizeRotation`): compared against the difference of the z parts of the local and the
  /// home rotation quaternions times 57.29578, which is the sine of half the turn, so 10 admits about ±20°.
  float allowedRotation = 10;
  float finalTransparency = 0.7f;  ///< alpha of the assembled material (0 to 1)
  /// A piece put down anywhere counts as placed where it lies (set by `NonrandomPuzzle`, which counts
  /// every piece away from home without moving it).
  bool invertedRules = false;
  /// Set by the game for a mouse pointer: a piece picked up keeps the point where it was grabbed under
  /// the pointer instead of being raised above it (the raise keeps a finger from hiding the piece).
  bool keepGrabPoint = false;

  // Results and model.
  PuzzleState state = PuzzleState::None;
  Box3 puzzleBounds;         ///< world frame as currently turned
  Box3 puzzleDefaultBounds;  ///< world frame with the root unrotated
  Vec2 maxPieceSize;
  std::vector<PuzzlePiece> pieces;        ///< see the class comment
  std::vector<std::int32_t> movedPieces;  ///< indices of the pieces away from home; empty: complete

  PuzzleController() = default;
  PuzzleController(const PuzzleController&) = default;

  /// Takes the root's direct children as the pieces and measures the frame. Must not be repeated once
  /// groups exist (group objects are children of the root too).
  void Prepare();
  bool IsPrepared() const { return prepared; }

  /// One interaction step with the pointer in world space; call it once per frame.
  PuzzleState ProcessPuzzle(Vec3 _pointerPosition, bool _dragInput, float _rotationDirection);
  /// Puts the loose piece (or its group) in the player's hand, lifted as a pick-up lifts it, wherever it
  /// lies: the next steps with the drag input on carry it, and the first without drops it. For pieces the
  /// player takes from somewhere other than the table under the pointer (a tray). False when a piece is
  /// held already or this one is not away from home.
  bool TakeInHand(std::int32_t _id, Vec3 _pointerPosition);

  // Scattering and returning. A movement time of 0 places at once, a negative one means `movementTime`.
  /// `_filterList` null: every piece. Only from the assembled state unless `_allowForUnassembled`.
  void DecomposePuzzle(bool _allowForUnassembled, const std::vector<std::int32_t>* _filterList);
  void ShufflePuzzle();
  void NonrandomPuzzle();
  void MovePiece(int _id, Vec3 _targetPosition, bool _useLocalSpace, float _movementTime);
  /// `_id` −1: a random loose piece.
  void ReturnPiece(int _id, float _movementTime);
  void ReturnCurrentPiece(float _movementTime);
  void ReturnAll(float _movementTime);

  // Model and queries.
  void CalculateBounds();
  bool IsPieceInPlace(int _id, float _allowedDistance, float _allowedRotation) const;
  bool IsPieceInPlace(const PuzzlePiece& _piece, float _allowedDistance, float _allowedRotation) const;
  /// The piece whose world box holds the pointer (x and y): of several, the one drawn on top (nearest the
  /// viewer), later list entries winning ties. Hidden pieces are not found. −1 when none.
  std::int32_t GetPointedPieceId(Vec3 _pointerPosition, bool _onlyMoved) const;
  /// Index of the record (by identity) in `pieces`, −1 when it is not one of them.
  std::int32_t GetPieceId(const PuzzlePiece& _piece) const;
  /// The held piece, or null when none is held.
  PuzzlePiece* GetCurrentPiece();
  void SetPiecesActive(bool isActive);
  /// True when prepared and no piece is away from home.
  bool IsAssembled() const;

  // A table shared with other players: their holds and drops arrive from outside and are played here.
  /// Where a piece lies: its object's position in the puzzle root's space (x, y), its turn about the
  /// view axis against the root (degrees, 0 to below 360), and whether it is home.
  struct SharedPlace {
    std::int32_t piece = 0;
    float x = 0, y = 0, turn = 0;
    bool home = false;
  };
  SharedPlace GetSharedPlace(std::int32_t _id) const;
  /// The pieces that move with `_id`: its group's members in joining order, or `_id` alone.
  std::vector<std::int32_t> GetGroupMembers(std::int32_t _id) const;
  /// Another player holds (or let go of) the group of `_id`: while held it is lifted, the pointer passes
  /// it by and a drop joins nothing of it.
  void SetHeldElsewhere(std::int32_t _id, bool _held);
  bool IsHeldElsewhere(std::int32_t _id) const;
  /// Moves the piece's object (its group) at once, so that the piece lies at `x`, `y` and `turn`.
  void MoveShared(std::int32_t _id, float _x, float _y, float _turn);
  /// Plays another player's drop: every listed piece laid where it says, the loose ones joined into one
  /// group, those marked home sent home.
  void PlaceShared(const std::vector<SharedPlace>& _places);
  /// The held piece goes back where it was picked up, without a drop (another player took it first).
  void CancelHold();
  /// Takes every listed piece out of its group, each loose where it lies: joins the room never had
  /// are undone before its table lays the groups it has.
  void SplitShared(const std::vector<std::int32_t>& _ids);

  // Groups.
  void UpdateUngroupedPiecesList();
  void CreateUngroupedPiecesList();
  void TryToClampAllGroups();

  // Saved progress, under `_saveKey` and `_saveKey` + "_Positions" in the preferences store.
  void SaveProgress(const std::string& _saveKey);
  void LoadProgress(const std::string& _saveKey);
  void ResetProgress(const std::string& _saveKey);

  // Generated puzzles.
  /// A new object named the picture's name + "_background" at the origin showing the whole picture,
  /// top-left pivot, 100 pixels per unit. Null (with a message) when there is no picture.
  SpriteRenderer* GenerateBackground(TexturePtr _image);
  /// Centres the puzzle on the camera's view (null: the main camera), prepares it again and, when asked
  /// and the camera is orthographic, sizes the camera to the puzzle and its side scatter areas.
  void AlignWithCameraCenter(Camera* _camera, bool changeCameraSize, float _cameraSizeTuner);

  void onDebugDraw(DebugDraw& draw) override;
  /// Draws the pieces at rest at home, and each group's pieces, as one picture (see `PieceMosaic`).
  void onAfterUpdates() override;
  void onNotLive() override;
  void onDestroy() override;
  /// The picture the placed pieces are drawn as, null while none is shown (for tests).
  const SpriteRenderer* GetPlacedPicture() const { return mosaics.placed.GetRenderer(); }

  /// Loose pieces away from home (read-only view for callers and tests).
  const std::vector<std::int32_t>& GetUngroupedPieces() const { return ungroupedPieces; }
  int GetCurrentPieceId() const { return currentPiece; }

  // Float text of the save records: "%.7G" in the C locale, whatever the process locale.
  static std::string FormatFloat(float value);
  /// False (value untouched) unless the whole text is one finite number.
  static bool ParseFloat(std::string_view text, float& value);
  static bool ParseInt(std::string_view text, std::int32_t& value);

 private:
  friend class PuzzlePieceGroup;

  void turnAroundBoxCenter(PuzzlePiece& piece, float degrees);
  void detachFromGroup(PuzzlePiece& piece);
  void removeFromLists(std::int32_t id);
  bool isMoved(std::int32_t id) const;
  void addMoved(std::int32_t id);
  class MovedIndexScope;
  void measureInto(Box3& out) const;
  // The interaction step's parts, in the order a drag goes through them.
  /// Takes the loose piece under the pointer (or its group) in hand and lifts it towards the viewer.
  void pickUp(Vec3 _pointerPosition);
  /// Moves the held object with the pointer; returns the point it follows (raised above a finger).
  Vec2 hold(SceneNode& held, Vec3 _pointerPosition);
  /// Turns the held object about the grabbed piece's centre (`rotationSpeed` degrees per second).
  void turn(SceneNode& held, PuzzlePiece& grabbed, Vec3 _pointerPosition, float _rotationDirection, float dt);
  /// Leans the held object against the direction it is dragged.
  void tilt(SceneNode& held, Vec2 followed, float dt);
  /// From the held object's origin to the grabbed piece's middle, where the pointer holds a piece.
  Vec3 grabbedCentreOffset(const SceneNode& held, const PuzzlePiece& grabbed) const;
  /// Lays the held object back down at table height, untilted, wherever it is.
  void putDown(SceneNode& held);
  /// Joins the dropped piece (or its group) with each loose piece or group it overlaps. Returns the pile
  /// measured in the same pass, or nothing when a join moved pieces or the piece is not laid on a pile.
  std::optional<detail::PileScan> joinOnDrop(PuzzlePiece& grabbed, PuzzlePieceGroup* group);
  /// Sends the dropped piece, or its whole group, home when the piece (the group's first) lies close
  /// enough to its place; under inverted rules, always. True when it went.
  bool sendHomeIfInPlace(PuzzlePiece& grabbed, PuzzlePieceGroup* group);
  /// One piece home: gliding there, or under inverted rules counted as placed where it lies.
  void placeAtHome(std::int32_t id);

  /// Puts the object a dropped piece belongs to (the piece or its group) in front of every other loose
  /// piece, so that the piece the player let go stays on top of the pile.
  void bringToFront(PuzzlePiece& dropped);

  std::int32_t currentPiece = -1;
  Vec3 pieceCenterOffset;
  bool heldAtGrabPoint = false;  ///< the held object keeps `pieceCenterOffset` from the pointer, unraised
  // A piece picked up and let go without being dragged or turned (a tap) is laid back where it lay:
  // the raise above the finger is for dragging only.
  Vec3 pickUpPlace;    ///< the held object's world position before the pick-up
  Quat pickUpTurn;     ///< and its rotation
  Vec2 pickUpPointer;  ///< where the pointer picked it up
  bool draggedSincePickUp = false;
  Vec2 oldPointerPosition;
  MaterialPtr pieceMaterial_assembled;
  std::vector<PuzzlePiece*> overlappedPieces;
  std::vector<std::int32_t> ungroupedPieces;
  Ref<PuzzlePieceGroup> currentGroup;
  Ref<SceneNode> currentObject;
  Ref<SceneNode> thisTransform;
  Ref<SceneNode> currentObjectTransform;
  Quat puzzleInitialRotation{0, 0, 0, 0};
  bool prepared = false;
  /// Membership of `movedPieces` per piece while a `MovedIndexScope` runs (a restore, a scatter and a
  /// return of every piece ask it once for each piece); outside one, the list is searched.
  std::vector<char> movedIndex;
  bool movedIndexed = false;
  std::vector<char> heldElsewhere;  ///< per piece, once a shared table marked one
  /// Pieces drawn as one picture: those at rest at home, and the members of each group.
  struct Mosaics {
    Mosaics() = default;
    Mosaics(const Mosaics&) {}  // a copied puzzle draws its own
    Mosaics& operator=(const Mosaics&) = delete;
    struct OfGroup {
      Ref<SceneNode> group;
      PieceMosaic mosaic;
      bool seen = false;
    };
    PieceMosaic::Grid grid;
    PieceMosaic placed;
    std::list<OfGroup> groups;
    std::vector<char> drawnAsOne;   ///< per piece, this frame
    std::vector<char> switchedOff;  ///< per piece: its renderer paused while a mosaic draws it
    std::vector<char> shadowAsOne;  ///< per piece, this frame: its shadow drawn by its group's mosaic
    std::vector<char> shadowSwitchedOff;
    std::vector<char> shown;
  };
  void drawAsOne();
  /// The piece's shadow, when its first child is one (a copy of the piece's picture) and shown (or
  /// `_hiddenToo`), else null.
  static const SpriteRenderer* shadowOf(const PuzzlePiece& _piece, bool _hiddenToo = false);
  /// Every piece draws itself again; `remove` also removes the mosaics' objects.
  void stopDrawingAsOne(bool remove);

  Mosaics mosaics;
  /// Gives the loose pieces and the groups drawn as one their bevelled look, or takes it away.
  void bevelLoose();
  PieceBevel bevelLook;
};

}  // namespace tess
