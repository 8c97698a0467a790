#pragma once

namespace tess {

/// What one interaction step of a puzzle reports to the game (the controller's `state` field too).
enum class PuzzleState {
  None = 0,             ///< nothing held, or a plain drag frame
  DragPiece = 1,        ///< a piece (with its group) was picked up in this call
  ReturnPiece = 2,      ///< the dropped piece or group was found home and sent there
  DropPiece = 3,        ///< the dropped piece or group stays where it was dropped
  RotatePiece = 4,      ///< the held piece or group was turned in this call
  PuzzleAssembled = 5,  ///< no piece is away from home
};

}  // namespace tess
