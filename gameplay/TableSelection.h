#pragma once

#include "core/RectF.h"
#include "core/Vec2.h"
#include "platform/Component.h"
#include "platform/Object.h"

#include <vector>

namespace tess {

class Camera;
class GameController;
class SceneNode;

/// A rubber band over the table that moves many loose pieces at once: drawn by a drag on the empty table
/// with Shift held, or on a touch screen by a long press on the empty table and then a drag. When it is let
/// go, the loose pieces and groups that lie wholly inside it are selected, and a drag that starts inside
/// the band carries them all (and the band) by as much as the pointer moves; a press outside it lets
/// them go. Pieces that are selected are neither lifted nor joined: the band only moves them.
///
/// Must come before the game controller in the scene, so that a press it takes is never a pick-up too.
class TableSelection : public Component {
 public:
  Ref<GameController> game;  ///< unset: the scene's first game controller
  Ref<SceneNode> band;       ///< a UI rectangle shown over the band's place on the table
  float longPressSeconds = 0.5f;
  float stillPoints = 6;  ///< how far a long press may wander, points

  TableSelection() = default;
  TableSelection(const TableSelection&) = default;

  /// The selected pieces' indices (every member of a selected group), in the order of the puzzle's list.
  const std::vector<std::int32_t>& Selected() const { return selected; }
  /// The band on the table in world units; empty while there is none.
  RectF Band() const { return bandWorld; }
  bool Drawing() const { return mode == Mode::Drawing; }
  void ClearSelection();

  void onStart() override;
  void onFrame() override;

 private:
  enum class Mode { Idle, Waiting, Drawing, Moving };
  GameController* controller();
  const Camera* camera() const;
  Vec2 pointerWorld() const;
  bool emptyTableUnder(Vec2 world) const;
  void select();
  void moveBy(Vec2 delta);
  void showBand();
  void hold(bool held);

  Mode mode = Mode::Idle;
  Vec2 pressScreen;
  float pressTime = 0;
  int pressFrames = 0;
  static constexpr int kLongPressFrames = 15;
  Vec2 anchor;      ///< world: where the band was started
  Vec2 lastWorld;   ///< world: the pointer in the last frame of a move
  RectF bandWorld;  ///< empty: none
  std::vector<std::int32_t> selected;
  std::vector<Ref<SceneNode>> selectedObjects;
};

}  // namespace tess
