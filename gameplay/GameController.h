#pragma once

#include "core/Box3.h"
#include "core/RectF.h"
#include "core/Rgba.h"
#include "core/Vec3.h"
#include "platform/AudioClip.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/UIEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class AudioSource;
class Camera;
class CameraController;
class PuzzleController;
class PuzzlePiece;
class Renderer;
class SceneNode;
class UIRect;
class UIText;
class UIToggle;

/// Runs the puzzle of a level scene: starts it each time the component becomes live, turns the player's
/// touches into the puzzle's inputs every frame, answers what the puzzle reports with sounds and the win
/// sequence, pauses, resets and restarts the level, plays music and keeps the level's saved state.
///
/// Other components swap puzzles by disabling the controller, writing `puzzle` and `background`, and
/// enabling it again: the start runs inside that enabling call.
class GameController : public Component {
 public:
  Ref<Camera> gameCamera;  ///< unset: the scene's main camera, taken when the controller starts
  Ref<PuzzleController> puzzle;
  Ref<Renderer> background;  ///< the finished picture behind the pieces
  bool adjustBackground = true;
  float backgroundTransparency = 0.1f;  ///< alpha of the background while the puzzle is unsolved
  Ref<SceneNode> pauseUI;
  Ref<SceneNode> winUI;
  Ref<SceneNode> loseUI;  ///< hidden at start; while it shows, the finished picture does not fade in
  Ref<UIText> hintCounterUI;
  Ref<UIText> timerCounterUI;
  Ref<UIToggle> musicToggleUI;
  Ref<UIToggle> soundToggleUI;
  Ref<AudioSource> musicPlayer;
  AudioClipPtr musicMain;  ///< level music, looped
  AudioClipPtr musicWin;
  AudioClipPtr musicLose;
  Ref<AudioSource> soundPlayer;
  AudioClipPtr soundGrab;
  AudioClipPtr soundDrop;
  AudioClipPtr soundAssemble;
  std::int32_t hintLimit = -1;  ///< hints a fresh or reset puzzle starts with
  bool invertRules = false;     ///< the puzzle starts assembled; finishing neither hides it nor fades the picture in
  /// At start and whenever the screen changes size, the camera frames the puzzle and its scatter areas
  /// (on a portrait screen the pieces are scattered above and below the frame instead of beside it).
  bool fitToScreen = true;
  Ref<UIText> winTimeUI;  ///< the play time and the best time, shown on the win panel
  /// The buttons and counters over the table: the view keeps pieces out of the bands along the screen's
  /// edges that its shown children take (each in the band of the edge it hangs from), in whichever
  /// arrangement the screen's shape gives them. Unset: a band of 128 points along the top.
  Ref<UIRect> hudUI;
  /// A bar the view keeps clear of as of the HUD's children while a puzzle is in play (the piece trays' bar
  /// along the bottom, whose layer hides it under the chooser but which is itself shown until the win);
  /// none in the levels.
  Ref<UIRect> barUI;
  /// The part of the win panel that covers the table: at the win the camera frames the finished picture
  /// in the room beside it, so that the whole picture shows. Unset: the picture is framed on the screen.
  Ref<UIRect> winPanelBoxUI;
  /// Unless the player chose a table colour, a puzzle whose pieces would vanish on the scene's table (a
  /// picture mostly as dark as the table) is laid on a lighter one.
  bool lightenTableForDarkPieces = false;
  /// Zoomed in all the way, about this many pieces span the short side of the screen, however small the
  /// pieces of a big puzzle are; 0 (as every level has it): a piece about a fingertip wide, at most a few
  /// times its size at the start.
  float deepestZoomPieces = 0;
  /// The view (where the camera looks and how far it is zoomed) is kept with the progress under the
  /// puzzle's key + "_View", and a puzzle opened again on a screen of the same shape comes back to it; off
  /// (as in the levels): every start shows the fitted table.
  bool keepView = false;
  /// Called at the win, just before the progress is saved: a level scene records the win here (the
  /// reached level), so that it counts whatever the player presses next.
  UIEvent onWin;
  /// Which kind of puzzle a finish counts for in the player's statistics: "level", "daily" or "made"
  /// (empty: none; pieces placed, time played and hints used count all the same).
  std::string statisticsKind;
  /// The level's number, for its best time among the statistics; 0 outside the levels.
  std::int32_t statisticsLevel = 0;
  /// The table is shared with other players in a room, which keeps it: while this is set the puzzle's
  /// saved progress is neither restored nor written, so the player's own game of it stays as it was.
  bool sharedTable = false;

  GameController() = default;
  GameController(const GameController&) = default;

  /// Takes `_puzzle` (null: the puzzle on this object) as the active puzzle and scatters it, unless its
  /// saved loose positions are about to be restored. False, with a warning, when there is no puzzle.
  bool StartPuzzle(PuzzleController* _puzzle);
  /// Starts another puzzle and installs another background, without loading progress or music.
  void SwitchPuzzle(PuzzleController* _puzzle, Renderer* _background);
  void Pause();
  /// Puts every piece home, clears the saved progress and hints and scatters again; resumes a pause and
  /// puts the pause panel away.
  void ResetPuzzle();
  /// Clears the saved progress and hints of the puzzle and reloads the scene.
  void Restart();
  void LoadLevel(std::int32_t _levelId);
  /// Spends a hint: one loose piece glides home. Nothing without hints left or while nothing is loose.
  void UseHint();
  /// Frames the puzzle, its scatter areas and every loose piece in the camera's view, and makes that view
  /// the start the camera controller pans and zooms around.
  void FitToScreen();
  /// Another component of the scene moved pieces or sorted them away (the trays, arranging): kept within
  /// a few seconds, as after a drop.
  void TableChanged();
  /// Another component has the pointer on the table (a selection band being drawn or moved): while held,
  /// no piece is picked up and the camera keeps still.
  void HoldTableInput(bool _held) { tableInputHeld = _held; }

  /// Touch 0 in world space through `_camera`; without touches the position of the last touch seen by
  /// any controller (the world origin before the first one).
  static Vec3 GetPointerPosition(const Camera* _camera);
  /// Change over the last frame of the signed angle between the two first touches' screen positions,
  /// degrees; 0 with fewer than two touches.
  float GetRotationDirection() const;

  // Saved state and audio.
  void Load();
  void Save();
  void LoadAudioActivity();
  void SetMusicActive(bool _enabled);
  void SetSoundActive(bool _enabled);
  void PlayMusic(const AudioClipPtr& _music, bool _loop);
  void PlayMusic(const AudioClipPtr& _music);
  void PlaySound(const AudioClipPtr& _sound);

  // The finished picture behind the pieces.
  void PrepareBackground(Renderer* _background);
  void AdjustBackground();
  /// One step of the fade of the background towards full opacity.
  void ShowBackground();

  // Read-only views of the working state, for the scene's other components and for tests.
  bool IsGameFinished() const { return gameFinished; }
  std::int32_t GetRemainingHints() const { return remainingHints; }
  float GetTimerTime() const { return timerTime; }
  /// Hints spent since the controller was made, and the piece the last one sent home (−1: none yet).
  std::int32_t GetHintsUsed() const { return hintsUsed; }
  std::int32_t GetLastHintPiece() const { return lastHintPiece; }
  /// Seconds played on the active puzzle (paused time and time after the win do not count).
  float GetPlayTime() const { return playTime; }
  /// The shortest finish of the active puzzle, seconds; 0 before the first.
  float GetBestTime() const;
  /// "m:ss" (or "h:mm:ss") for a play time.
  static std::string FormatPlayTime(float seconds);
  CameraController* GetCameraScript() const;
  Rgba GetBackgroundColor() const { return backgroundColor; }
  /// The pointer position shared by every controller; tests put it back between cases.
  static Vec3 GetSharedPointerPosition() { return oldPointerPosition; }
  static void ResetSharedPointerPosition() { oldPointerPosition = Vec3{}; }

  void onLive() override;
  void onFrame() override;
  void onQuit() override;
  void onSuspend() override;
  void onDestroy() override;

 private:
  /// The key prefix of everything saved for the active puzzle: its object's name.
  std::string saveKey() const;
  void showHintCounter();
  /// Saves the level's state and writes the store, when a puzzle has been started by this controller.
  /// During play that happens after every piece that goes home or joins, after a hint and at the win.
  void keepProgress();
  /// `keepProgress` within `kSaveAfterSeconds` of real time (after a drop, a turn or a reset), once no
  /// piece is held.
  void keepProgressSoon();
  /// A loaded puzzle that was finished when the player left it starts over, so that there is something
  /// to play; true when that happened.
  bool startAfreshIfFinished(bool hadSave);
  /// The saved record names every piece as placed.
  bool savedAsFinished() const;
  /// Starts the active puzzle over: its saved progress, hints and clock cleared, the pieces scattered.
  void startAfresh();
  void scatterForScreen();
  /// The loose pieces that lie on the table in world space (not grouped, not held).
  std::vector<std::int32_t> loosePieces() const;
  /// On a turn of the screen the scatter areas take the new shape, and the loose pieces that lay in the
  /// old ones are laid out in the new ones.
  void followScreenShape();
  /// Lays the scatter areas out for the screen's shape: above and below the frame on a portrait screen,
  /// each as deep as its share of the pieces needs.
  void arrangeScatterAreas();
  /// Spreads the freshly scattered pieces over their areas, so that few of them lie on each other.
  void spreadScatter(const std::vector<std::int32_t>& loose, bool glide);
  /// `FitToScreen`; at start the loose pieces count where their scatter glides will end.
  void fitView(bool atGlideTargets);
  /// The kept view of a reopened puzzle, within the zoom and the table the fit allows; false when none.
  bool restoreView();
  /// Frames the finished picture beside the win panel.
  void framePicture();
  /// The part of the screen, in pixels, clear of the bands the HUD's shown children take; each band at
  /// most `share` of the screen across it.
  RectF playRoom(float share) const;
  /// Brings a piece dropped off the table (or the group it belongs to) back inside, so that it shows
  /// when the view is fitted.
  void keepOnTable(PuzzlePiece& dropped);
  void finish();
  /// The table under the active puzzle: the scene's, or a lighter one for pieces that would vanish on it.
  void chooseTable();

  Ref<CameraController> cameraScript;
  float timerTime = 20;  ///< seconds; nothing counts it down yet
  bool gameFinished = false;
  std::int32_t remainingHints = 0;
  std::int32_t hintsUsed = 0;
  std::int32_t lastHintPiece = -1;
  float playTime = 0;
  static constexpr float kSaveAfterSeconds = 2;
  static constexpr float kHudGap = 6;     ///< points between the HUD's last row and the pieces
  float unsavedSince_ = -1;               ///< real time of the first change not yet saved; -1: all saved
  float uncountedPlay_ = 0;               ///< seconds played not yet added to the statistics
  int fittedWidth = 0, fittedHeight = 0;  ///< the screen size the view was last fitted to
  Rgba sceneTable{};                      ///< the table colour the scene gave the camera, once taken
  bool sceneTableTaken = false;
  bool touchBeganOnUI = false;  ///< the touch held now went down on the UI
  bool tableInputHeld = false;  ///< see `HoldTableInput`
  /// What the fit framed: the frame, the scatter areas and the loose pieces (no size: not fitted yet).
  Box3 table;
  bool fittedPortrait = false;  ///< the screen was taller than wide at the last fit
  /// The scatter settings the scene gave the puzzle, laid out afresh whenever the screen turns.
  struct SceneScatter {
    bool left = false, top = false, right = false, bottom = false;
    Vec3 distance;
  };
  SceneScatter sceneScatter;
  Ref<PuzzleController> sceneScatterOf;  ///< the puzzle `sceneScatter` was taken from
  /// A puzzle that started on a room's table (another player's game): after leaving the room it plays on
  /// alone but is still not saved, so the player's own game of that puzzle stays as it was.
  Ref<PuzzleController> roomTableOf;
  bool keepsOwnSave() const;
  Rgba backgroundColor{0, 0, 0, 0};

  // Shared by every controller: two controllers in one scene see the same last touch.
  static Vec3 oldPointerPosition;

  // Leaving the scene saves the level (a player going to the menu or the next level, or a phone ending a
  // backgrounded app, must not lose it), except the reload of Restart, which cleared it on purpose, and
  // after the quit step, which has saved already.
  // A copy of the controller starts afresh: it has started nothing yet.
  struct Leaving {
    Ref<PuzzleController> startedPuzzle;
    bool restarting = false;
    bool quitDone = false;
    Leaving() = default;
    Leaving(const Leaving&) {}
    Leaving& operator=(const Leaving&) { return *this; }
  };
  Leaving leaving_;
};

}  // namespace tess
