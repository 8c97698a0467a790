#pragma once

#include "core/Vec3.h"
#include "generation/PuzzleDescription.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/TextureImage.h"
#include "platform/TextureRequest.h"
#include "platform/UIEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tess {
class GameController;
class RuntimeGeneration;
class SceneNode;
class UIImage;
class UISlider;
class UIText;
class UIToggle;
}  // namespace tess

namespace tess::app {

/// The "Make your own" chooser: one of the scene's pictures, a dropped file or a pasted address, columns
/// and rows, Generate, play. Holds the choice and drives the generation front end.
class PicturePicker : public Component {
 public:
  Ref<RuntimeGeneration> front;
  Ref<GameController> game;
  Ref<SceneNode> setupPanel;
  Ref<SceneNode> pausePanel;
  Ref<SceneNode> winPanel;
  Ref<SceneNode> resetPanel;
  Ref<UIText> sourceLabel;
  std::vector<TexturePtr> pictures;
  std::vector<std::string> titles;
  std::vector<Ref<UIImage>> frames;  ///< the highlight behind each picture's button, in picture order
  Ref<UISlider> colsSlider;
  Ref<UISlider> rowsSlider;
  Ref<UIToggle> rotateToggle;  ///< pieces start turned (two fingers, or the right button, turn them back)
  Ref<UIText> styleLabel;      ///< how the pieces are cut ("Pieces: Varied")
  Ref<SceneNode> backButton;   ///< leaves the chooser back to the puzzle in play; shown only when there is one
  Ref<SceneNode> hud;          ///< the puzzle's buttons, clock and counter: hidden until there is a puzzle to play
  Ref<UIText> generateLabel;   ///< "Continue" when the chosen picture at the chosen size has a game in progress
  Ref<UIText> countLabel;      ///< how many pieces the chosen grid gives ("1,000")
  Ref<SceneNode> shareNote;    ///< a short note after Share: the link copied, or why there is none
  Ref<UIText> shareNoteText;   ///< the note's line
  float shareNoteSeconds = 4;
  bool generateAtStart = false;
  /// Back (the device's button, Escape) on the chooser when there is no puzzle to go back to: the scene
  /// sends the player back where the chooser was opened from, the menu.
  UIEvent onLeave;

  void Choose(std::int32_t index);
  /// A file path or an http://, https:// or file:// address.
  void ChooseExternal(const std::string& pathOrAddress);
  void Generate();
  /// Makes the puzzle a share link describes (see `PuzzleDescription`), as the player would have chosen
  /// it here: a link that describes none opens the chooser with the reason.
  void OpenLink(const std::string& link);
  /// The choice a share link describes, without generating it yet; false, with the reason shown on the
  /// chooser, when it describes none.
  bool ChooseLink(const std::string& link);
  /// Hands on a link to the puzzle in play: the share sheet where the device has one, else the
  /// clipboard, with a short note. A picture with no web address (a device photo, one of the scene's
  /// own) cannot be fetched by another device: the note says so.
  void Share();
  /// The puzzle in play as a description, when it is one a link can carry.
  std::optional<PuzzleDescription> SharedPuzzle() const;
  /// The puzzle in play as a room's description: a picture with a web address or one of the scene's own
  /// (by name); none for a device photo, which another device cannot fetch.
  std::optional<PuzzleDescription> RoomPuzzle() const;
  /// Why the puzzle in play can make no room, in a line a player reads.
  std::string NoRoomReason() const;
  /// Opens the chooser over the puzzle, alone: the other panels close and the puzzle stands still.
  void ShowSetup();
  /// Closes the chooser back to the puzzle in play (its win panel, if it was finished); nothing without one.
  void LeaveSetup();
  /// The "Start this puzzle over?" question; the puzzle stands still while it is up.
  void ShowReset(bool show);
  /// Columns and rows, as the sliders would set them, shown on the sliders.
  void SetGrid(std::int32_t cols, std::int32_t rows);
  /// About `_pieces` pieces of the chosen picture, cells near square: the grid follows the picture's shape,
  /// also when another picture is chosen after, until the player sets the grid by its sides.
  void SetPieceCount(std::int32_t _pieces);
  /// The next piece count up or down (12, 24, 48 ... 10,000): the − and + beside the count.
  void StepCount(std::int32_t _by);
  /// The count the grid was chosen by, or 0 when the player set the grid by its sides.
  std::int32_t pieceCount() const;
  /// One step more or fewer columns (rows), within the sliders' 2 ... 35 (a side a piece count took beyond
  /// goes down from there): the − and + beside the sliders.
  void StepCols(std::int32_t _by);
  void StepRows(std::int32_t _by);
  /// Whether the next puzzle's pieces start turned, shown on the switch.
  void SetRotation(bool _turned);
  /// How the next puzzle's pieces are cut (a `CutStyle` by its number), shown on the style button.
  void SetCutStyle(std::int32_t _style);
  /// The next style: classic, varied, squares, and round again.
  void NextCutStyle();
  /// A puzzle the chooser can go back to: one the game controller runs.
  bool HasPuzzleInPlay() const;
  /// The name the puzzle of the chosen picture at the chosen size gets, under which its progress is kept;
  /// empty without a picture.
  std::string ChosenPuzzleName() const;
  /// The chosen picture at the chosen size has a game in progress, which Generate goes on with.
  bool HasGameInProgress() const;

  int chosen() const { return chosen_; }
  const std::string& external() const { return external_; }

  /// The last picture and grid come back from the store.
  void onCreate() override;
  void onStart() override;
  /// While a picture from outside is fetched: back to the chooser, with the reason, when it fails;
  /// cut it once it is here.
  void onFrame() override;

  /// Pixels per world unit that make a picture about ten world units across, whatever its pixel size,
  /// so that every puzzle fits the view and its scatter areas the same way.
  static std::int32_t pixelsPerUnitFor(const TextureImage& picture);

  /// An address the platform's picture request understands: kept when it has a scheme, else a file://
  /// address of the absolute path, escaped where the path holds what an address would read otherwise.
  static std::string toAddress(const std::string& pathOrAddress);
  /// How the chooser's line names a picture from outside: a local file by its file name (its escapes
  /// undone), a web address whole.
  static std::string shownName(const std::string& address);
  /// Why `address` could not be read, short enough for the chooser's one line: the picture named by its
  /// file name, once.
  static std::string failureLine(const std::string& address, const std::string& reason);
  /// A stable name for a picture from outside: its file name (letters, digits and dashes, at most 32)
  /// and a short hash of the whole address, e.g. "IMG-0001-3fa2c81d".
  static std::string PictureName(const std::string& address);

  /// The farthest a piece snaps from its place, as a share of a cell's side: below the scene's own
  /// `allowedDistance` only for puzzles of small pieces.
  static constexpr float kSnapPerCell = 0.3f;
  /// The farthest a piece's shadow lies from it, as a share of a cell's side: below the scene's own
  /// `shadowOffset` only for puzzles of small pieces.
  static constexpr float kShadowPerCell = 0.04f;

  /// Store keys of the last picture generated (its index, −1 for one from outside, and then its address),
  /// of its grid and of whether its pieces started turned.
  static constexpr const char* kLastPictureKey = "MakeYourOwn_picture";
  static constexpr const char* kLastAddressKey = "MakeYourOwn_address";
  static constexpr const char* kLastColsKey = "MakeYourOwn_cols";
  static constexpr const char* kLastRowsKey = "MakeYourOwn_rows";
  /// 1 when the last puzzle generated had pieces that start turned.
  static constexpr const char* kLastRotateKey = "MakeYourOwn_rotate";
  /// The cutting style of the last puzzle generated, by its name ("classic", "varied", "squares").
  static constexpr const char* kLastStyleKey = "MakeYourOwn_style";
  /// The piece count the last puzzle's grid was chosen by; 0 (or none) when it was chosen by its sides.
  static constexpr const char* kLastCountKey = "MakeYourOwn_count";

  /// The notes Share shows.
  static constexpr const char* kSharedNote = "Choose where to send the link";
  static constexpr const char* kCopiedNote = "Link copied: paste it to a friend";
  static constexpr const char* kNotCopiedNote = "The link could not be copied";
  static constexpr const char* kPhotoNote = "A device photo cannot be shared by link";
  static constexpr const char* kNoAddressNote = "This picture has no web address to share";
  static constexpr const char* kPhotoRoomNote = "A device photo cannot be played together";

 private:
  void refresh();
  void remember();
  void cut(const TexturePtr& picture);
  void followCount(const TextureImage* picture);
  void note(const std::string& line);
  int chosen_ = 0;
  std::int32_t shownCols_ = 0, shownRows_ = 0;  // the grid the Generate caption was worked out for
  std::string external_;
  float sceneSnap_ = -1;                        // the generator's allowedDistance as the scene gave it
  std::optional<Vec3> sceneShadow_;             // and its shadowOffset
  std::int32_t count_ = 0;                      // the piece count chosen, while the grid is still its grid
  std::int32_t countCols_ = 0, countRows_ = 0;  // the grid that count gave
  bool resetHeldClock_ = false;                 // the start-over question stopped the clock, and starts it again
  std::shared_ptr<TextureRequest> request_;     // the picture from outside, while it is fetched
  std::string linkNotice_;                      // why the last link opened no puzzle, until another choice
  std::int32_t linkSeed_ = -1;                  // the seed of the puzzle a link asked for, until it is cut
  std::optional<PuzzleDescription> played_;     // the puzzle last cut (its picture: the address, or empty)
  float noteShownAt_ = -1;                      // real time the share note came up; -1: not showing
};

}  // namespace tess::app
