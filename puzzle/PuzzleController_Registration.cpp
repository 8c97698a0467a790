/*
 * Describes the controller to the component registry, pairing text names with its settings, its
 * measured boxes, its piece records and three operations. Nested types are spelled out field by
 * field, and working state such as the held piece is left out.
 */
#include "puzzle/PuzzleController.h"

#include "core/Box3.h"
#include "platform/ComponentRegistry.h"

namespace tess {

// The quoted names stand apart from the C++ identifiers: renaming a member needs only its pointer
// changed here, while changing the text changes the name the registry knows.
TESS_COMPONENT(PuzzleController) {
  t.field("enablePositionSaving", &PuzzleController::enablePositionSaving);
  t.field("enablePiecesGroups", &PuzzleController::enablePiecesGroups);
  t.field("randomizeRotation", &PuzzleController::randomizeRotation);
  t.field("bevel", &PuzzleController::bevel);
  t.field("changeOnlyRotation", &PuzzleController::changeOnlyRotation);
  t.field("fullyIn3D", &PuzzleController::fullyIn3D);
  t.field("decomposeToLeft", &PuzzleController::decomposeToLeft);
  t.field("decomposeToRight", &PuzzleController::decomposeToRight);
  t.field("decomposeToTop", &PuzzleController::decomposeToTop);
  t.field("decomposeToBottom", &PuzzleController::decomposeToBottom);
  t.field("decomposeDistance", &PuzzleController::decomposeDistance);
  t.field("calculateDecomposeOffset", &PuzzleController::calculateDecomposeOffset);
  // Counts only while calculateDecomposeOffset is off; otherwise Prepare overwrites it with half
  // the largest piece size.
  t.field("decomposeOffset", &PuzzleController::decomposeOffset);
  t.field("movementTime", &PuzzleController::movementTime);
  t.field("rotationSpeed", &PuzzleController::rotationSpeed);
  t.field("dragOffsetZ", &PuzzleController::dragOffsetZ);
  t.field("dragTiltSpeed", &PuzzleController::dragTiltSpeed);
  t.field("mobileDragOffsetY", &PuzzleController::mobileDragOffsetY);
  t.field("allowedDistance", &PuzzleController::allowedDistance);
  t.field("allowedRotation", &PuzzleController::allowedRotation);
  t.field("finalTransparency", &PuzzleController::finalTransparency);
  // Overrides another registered field: when this is set, Prepare switches enablePiecesGroups off.
  t.field("invertedRules", &PuzzleController::invertedRules);
  // `state` is an enumeration, which scene files do not carry; it is working state anyway.
  auto box = [](auto& b) {
    b.field("center", &Box3::center);
    b.field("extents", &Box3::extents);
  };
  t.record("puzzleBounds", &PuzzleController::puzzleBounds, "Box3", box);
  t.record("puzzleDefaultBounds", &PuzzleController::puzzleDefaultBounds, "Box3", box);
  t.field("maxPieceSize", &PuzzleController::maxPieceSize);
  // Registered so that a copied puzzle's records refer to the copied piece objects.
  t.record("pieces", &PuzzleController::pieces, "PuzzlePiece", [](auto& b) {
    b.field("transform", &PuzzlePiece::transform);
    b.field("startPosition", &PuzzlePiece::startPosition);
    b.field("startRotation", &PuzzlePiece::startRotation);
    b.field("targetPosition", &PuzzlePiece::targetPosition);
    b.field("renderer", &PuzzlePiece::renderer);
    b.field("size", &PuzzlePiece::size);
  });
  // These ids are indices into pieces, so the two belong together. The list of ungrouped pieces
  // needs no entry, as CreateUngroupedPiecesList rebuilds it from this one and the pieces'
  // parents.
  t.field("movedPieces", &PuzzleController::movedPieces);
  t.operation("ShufflePuzzle", &PuzzleController::ShufflePuzzle);
  t.operation("ReturnCurrentPiece", &PuzzleController::ReturnCurrentPiece);
  t.operation("ReturnAll", &PuzzleController::ReturnAll);
}

}  // namespace tess
