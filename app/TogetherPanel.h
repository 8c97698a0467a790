#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {
class Engine;
class GameController;
class PuzzleGenerator_Runtime;
class SceneNode;
class TogetherPlay;
class UIButton;
class UIText;
}  // namespace tess

namespace tess::app {

class PicturePicker;

/// "Play together" of a puzzle scene (a level, "Make your own"): the panel that makes a room for the
/// puzzle in play and shows its code and link, the player's name (changed with a tap), Share and Leave;
/// and, in a scene opened to join a room, the join itself once the room's puzzle is cut. While the table
/// is shared, Start over is off: a fresh scatter on one device alone would part it from the room's.
class TogetherPanel : public Component {
 public:
  Ref<TogetherPlay> together;
  Ref<GameController> game;
  Ref<PicturePicker> picker;               ///< "Make your own": the puzzle's description comes from the chooser
  Ref<PuzzleGenerator_Runtime> generator;  ///< the cut: a level's seed and style, a joined room's cut
  std::int32_t level = 0;                  ///< the level this scene plays (its description), 0: none
  Ref<SceneNode> panel;                    ///< the room panel, hidden until "Play together"
  Ref<UIText> codeLabel;                   ///< the room's code, or why there is none
  Ref<UIText> statusLabel;                 ///< the link, the connection's state
  Ref<UIText> nameLabel;                   ///< "You: Otter"
  Ref<SceneNode> makeButton;               ///< shown before the room is made
  Ref<SceneNode> nameButton;               ///< shown before the room is made
  Ref<SceneNode> shareButton;              ///< shown in a room
  Ref<SceneNode> leaveButton;              ///< shown in a room
  std::vector<Ref<UIButton>> startOver;    ///< off while the table is shared

  TogetherPanel() = default;
  TogetherPanel(const TogetherPanel&) = default;

  /// Opens the room panel over the pause panel.
  void PlayTogether();
  /// Makes the room for the puzzle in play; a puzzle no other device can make says why.
  void MakeRoom();
  void ChangeName();
  /// Hands on the room's link (or its code where the host has no page) as Share does a puzzle's.
  void ShareRoom();
  /// Leaves the room: the puzzle goes on alone from where the table stood.
  void LeaveRoom();
  void ClosePanel();

  /// The puzzle in play as a room's description; empty, with `why` set, when no other device could make it.
  std::string Description(std::string& why) const;

  /// A scene opened to join room `code` whose puzzle `description` says: kept until the scene takes it.
  static void HandOver(Engine& engine, const std::string& code, const std::string& description);
  static constexpr const char* kCodeCopiedNote = "Code copied: paste it to a friend";
  static constexpr float kNoteSeconds = 4;
  static constexpr const char* kHandoverRoomKey = "TogetherJoin_room";
  static constexpr const char* kHandoverPuzzleKey = "TogetherJoin_puzzle";

  void onCreate() override;
  void onFrame() override;
  void onAfterUpdates() override;

 private:
  void show();
  std::string joining_;  // the room to join once the puzzle is cut
  std::string why_;      // why no room could be made
  std::string note_;     // what became of the last Share, shown until `noteUntil_` (real time)
  float noteUntil_ = -1;
};

}  // namespace tess::app
