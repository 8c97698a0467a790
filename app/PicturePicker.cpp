#include "app/PicturePicker.h"

#include "generation/CutStyle.h"
#include "generation/PieceCount.h"

#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/ComponentRegistry.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneNode.h"
#include "platform/UIImage.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/services/RequestOutcome.h"
#include "puzzle/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace tess::app {

namespace {
/// A side one step on, as the − and + beside a slider give it: within the slider's range, 2 ... 35, but
/// never a jump for a side that a piece count took beyond it.
std::int32_t stepSide(const PuzzleGenerator_Runtime& g, std::int32_t side, std::int32_t by) {
  const std::int32_t most = std::max(PuzzleGenerator_Runtime::kLevelSide, side);
  return g.ClampSide(std::clamp(side + by, PuzzleGenerator_Runtime::kLeastSide, most));
}
}  // namespace

TESS_COMPONENT(PicturePicker) {
  t.field("front", &PicturePicker::front);
  t.field("game", &PicturePicker::game);
  t.field("setupPanel", &PicturePicker::setupPanel);
  t.field("pausePanel", &PicturePicker::pausePanel);
  t.field("winPanel", &PicturePicker::winPanel);
  t.field("resetPanel", &PicturePicker::resetPanel);
  t.field("sourceLabel", &PicturePicker::sourceLabel);
  t.field("pictures", &PicturePicker::pictures);
  t.field("titles", &PicturePicker::titles);
  t.field("frames", &PicturePicker::frames);
  t.field("colsSlider", &PicturePicker::colsSlider);
  t.field("rowsSlider", &PicturePicker::rowsSlider);
  t.field("rotateToggle", &PicturePicker::rotateToggle);
  t.field("styleLabel", &PicturePicker::styleLabel);
  t.field("backButton", &PicturePicker::backButton);
  t.field("hud", &PicturePicker::hud);
  t.field("generateLabel", &PicturePicker::generateLabel);
  t.field("countLabel", &PicturePicker::countLabel);
  t.field("shareNote", &PicturePicker::shareNote);
  t.field("shareNoteText", &PicturePicker::shareNoteText);
  t.field("shareNoteSeconds", &PicturePicker::shareNoteSeconds);
  t.field("generateAtStart", &PicturePicker::generateAtStart);
  t.field("onLeave", &PicturePicker::onLeave);
  t.operation("Choose", &PicturePicker::Choose);
  t.operation("ChooseExternal", &PicturePicker::ChooseExternal);
  t.operation("Generate", &PicturePicker::Generate);
  t.operation("OpenLink", &PicturePicker::OpenLink);
  t.operation("Share", &PicturePicker::Share);
  t.operation("ShowSetup", &PicturePicker::ShowSetup);
  t.operation("LeaveSetup", &PicturePicker::LeaveSetup);
  t.operation("ShowReset", &PicturePicker::ShowReset);
  t.operation("SetRotation", &PicturePicker::SetRotation);
  t.operation("SetCutStyle", &PicturePicker::SetCutStyle);
  t.operation("NextCutStyle", &PicturePicker::NextCutStyle);
  t.operation("StepCols", &PicturePicker::StepCols);
  t.operation("StepRows", &PicturePicker::StepRows);
  t.operation("SetPieceCount", &PicturePicker::SetPieceCount);
  t.operation("StepCount", &PicturePicker::StepCount);
}

std::string PicturePicker::toAddress(const std::string& s) {
  for (const char* scheme : {"http://", "https://", "file://"})
    if (s.rfind(scheme, 0) == 0) return s;
  // A file's name may hold what an address reads as an escape ("50% off.png"): escaped, it names that file.
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(s, ec);
  return RequestOutcome::fileAddress(ec ? s : abs.string());
}

std::string PicturePicker::shownName(const std::string& address) {
  // A file on the device is known to the player by its name, as it is named (its escapes undone); a web
  // address says where it comes from.
  const std::optional<std::string> local = RequestOutcome::localPath(address);
  if (!local) return address;
  const std::size_t slash = local->find_last_of('/');
  return slash != std::string::npos && slash + 1 < local->size() ? local->substr(slash + 1) : *local;
}

std::string PicturePicker::failureLine(const std::string& address, const std::string& reason) {
  // A local file is named as it is on the device, its escapes undone.
  const std::string local = RequestOutcome::localPath(address).value_or(std::string());
  const std::string& path = local.empty() ? address : local;
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos || slash + 1 >= path.size() ? path : path.substr(slash + 1);
  std::string why = reason;
  // The reason often names the whole path or address again; the file name says the same in less room.
  for (const std::string& whole : {address, local}) {
    if (whole.empty() || whole == name) continue;
    for (std::size_t at = why.find(whole); at != std::string::npos; at = why.find(whole, at + name.size()))
      why.replace(at, whole.size(), name);
  }
  // A reason that names the picture says it all.
  if (why.find(name) != std::string::npos) return why;
  return "Cannot read " + name + (why.empty() ? std::string() : ": " + why);
}

void PicturePicker::Choose(std::int32_t index) {
  if (index < 0 || index >= static_cast<int>(pictures.size()) || !pictures[static_cast<std::size_t>(index)]) return;
  chosen_ = index;
  external_.clear();
  followCount(pictures[static_cast<std::size_t>(index)].get());
  linkSeed_ = -1;
  linkNotice_.clear();
  refresh();
}

void PicturePicker::ChooseExternal(const std::string& pathOrAddress) {
  if (pathOrAddress.empty()) return;
  external_ = toAddress(pathOrAddress);
  chosen_ = -1;
  linkSeed_ = -1;
  linkNotice_.clear();
  refresh();
}

std::string PicturePicker::ChosenPuzzleName() const {
  std::string picture;
  if (!external_.empty())
    picture = PictureName(external_);
  else if (chosen_ >= 0 && chosen_ < static_cast<int>(pictures.size()) && pictures[static_cast<std::size_t>(chosen_)])
    picture = pictures[static_cast<std::size_t>(chosen_)]->name;
  if (picture.empty() || !front || !front->puzzleGenerator) return {};
  // The generator's own rule: its grid is held to its sides' limits when it cuts.
  const PuzzleGenerator_Runtime& g = *front->puzzleGenerator;
  auto grid = [&g](std::int32_t n) { return std::to_string(g.ClampSide(n)); };
  return "Puzzle_" + picture + "_" + grid(g.cols) + "x" + grid(g.rows);
}

bool PicturePicker::HasGameInProgress() const {
  const std::string name = ChosenPuzzleName();
  // Loose pieces kept aside: a finished puzzle keeps none, and opened again it is a fresh game.
  return !name.empty() && !engine().prefs().getString(name + "_Positions").empty();
}

void PicturePicker::refresh() {
  if (front && front->puzzleGenerator) {
    shownCols_ = front->puzzleGenerator->cols;
    shownRows_ = front->puzzleGenerator->rows;
  }
  if (generateLabel) generateLabel->text = HasGameInProgress() ? "Continue" : "Generate";
  if (countLabel) countLabel->text = PieceCount::Text(pieceCount() > 0 ? pieceCount() : shownCols_ * shownRows_);
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i]) frames[i]->color = static_cast<int>(i) == chosen_ ? Rgba{1, 0.8f, 0.25f, 1} : Rgba{1, 1, 1, 0.12f};
  if (!sourceLabel) return;
  if (!linkNotice_.empty())
    sourceLabel->text = linkNotice_;
  else if (!external_.empty())
    sourceLabel->text = shownName(external_);
  else if (chosen_ >= 0 && chosen_ < static_cast<int>(titles.size()))
    sourceLabel->text = titles[static_cast<std::size_t>(chosen_)];
  else
    sourceLabel->text = "No picture: drop a file on the window or paste an address";
}

void PicturePicker::Generate() {
  if (!front) return;
  // The puzzle being left keeps its progress, so that the same picture at the same size goes on from there.
  if (HasPuzzleInPlay()) game->Save();
  remember();
  // A new puzzle starts running whatever state the last one was left in.
  engine().time().setTimeScale(1);
  for (auto* panel : {&setupPanel, &pausePanel, &winPanel, &resetPanel})
    if (*panel) (*panel)->setActive(false);
  resetHeldClock_ = false;
  if (hud) hud->setActive(true);
  request_.reset();
  if (!external_.empty()) {
    // Fetched here rather than by the generator, so that its size is known before it is cut.
    request_ = engine().requests().getTexture(external_);
    onFrame();
  } else if (chosen_ >= 0 && chosen_ < static_cast<int>(pictures.size())) {
    cut(pictures[static_cast<std::size_t>(chosen_)]);
  }
}

std::int32_t PicturePicker::pixelsPerUnitFor(const TextureImage& picture) {
  const int side = picture.width() > picture.height() ? picture.width() : picture.height();
  const long ppu = std::lround(static_cast<double>(side) / 10.24);
  return static_cast<std::int32_t>(ppu < 10 ? 10 : (ppu > 1024 ? 1024 : ppu));
}

void PicturePicker::cut(const TexturePtr& picture) {
  if (!picture) return;
  PuzzleGenerator_Runtime* g = front->puzzleGenerator.get();
  if (g) {
    g->pixelsPerUnit = pixelsPerUnitFor(*picture);
    // A piece snaps home, or to a neighbour, from no further than a small puzzle's would, measured in
    // pieces: the small pieces of a big puzzle would otherwise snap from several places away.
    if (sceneSnap_ < 0) sceneSnap_ = g->allowedDistance;
    const float cell = std::min(static_cast<float>(picture->width()) / static_cast<float>(g->ClampSide(g->cols)),
                                static_cast<float>(picture->height()) / static_cast<float>(g->ClampSide(g->rows))) /
                       static_cast<float>(g->pixelsPerUnit);
    g->allowedDistance = std::min(sceneSnap_, kSnapPerCell * cell);
    // So does the shadow lie as far under a piece, measured in pieces: the scene's offset would put a
    // small piece's shadow a third of a piece away.
    if (!sceneShadow_) sceneShadow_ = g->shadowOffset;
    const float shadowScale = std::min(1.0f, kShadowPerCell * cell / std::max(1e-6f, std::fabs(sceneShadow_->x)));
    g->shadowOffset = {sceneShadow_->x * shadowScale, sceneShadow_->y * shadowScale, sceneShadow_->z};
    // The chooser's puzzles can be shared: the first scatter follows the cut's seed, as it will where
    // the link is opened.
    g->scatterFromSeed = true;
    g->nextSeed = linkSeed_;
  }
  linkSeed_ = -1;
  front->image = picture;
  front->GeneratePuzzle();
  played_.reset();
  // The cut may go on over the coming frames (one thread): its seed and grid are known from its start.
  if (!g) return;
  PuzzleDescription d;
  d.picture = external_;
  // A picture of the scene's own is known to every copy of the game by its name.
  if (external_.empty() && picture->name.size() > 0 && PuzzleDescription::isOwnName(picture->name))
    d.own = picture->name;
  d.cols = g->cols;
  d.rows = g->rows;
  d.rotate = g->randomizeRotation;
  d.style = g->GetCutStyle();
  d.seed = g->seed();
  played_ = d;
}

bool PicturePicker::ChooseLink(const std::string& link) {
  const PuzzleDescription::Reading read = PuzzleDescription::fromLink(link);
  if (!read.puzzle) {
    // What the link held stays out of the log but for its length: it came from outside.
    engine().log().warning("A share link (" + std::to_string(link.size()) + " characters) was not opened: " + read.why);
    linkNotice_ = read.why;
    ShowSetup();
    return false;
  }
  const PuzzleDescription& d = *read.puzzle;
  if (d.level > 0 || !d.own.empty()) {
    // One of the scene's own pictures, by its name; a level is opened as that level, not here.
    const auto own = std::find_if(pictures.begin(), pictures.end(),
                                  [&d](const TexturePtr& p) { return p && !d.own.empty() && p->name == d.own; });
    if (own == pictures.end()) {
      linkNotice_ = d.level > 0 ? "This link is for a level" : "This game has no picture named " + d.own;
      engine().log().warning("A share link was not opened: " + linkNotice_);
      ShowSetup();
      refresh();
      return false;
    }
    Choose(static_cast<std::int32_t>(own - pictures.begin()));
  } else {
    ChooseExternal(d.picture);
  }
  SetGrid(d.cols, d.rows);
  count_ = 0;  // the link's grid, by its sides, whatever shape the picture turns out to have
  SetRotation(d.rotate);
  SetCutStyle(static_cast<std::int32_t>(d.style));
  linkSeed_ = d.seed;
  refresh();
  return true;
}

void PicturePicker::OpenLink(const std::string& link) {
  if (ChooseLink(link)) Generate();
}

std::optional<PuzzleDescription> PicturePicker::SharedPuzzle() const {
  if (!HasPuzzleInPlay() || !played_ || !PuzzleDescription::isWebPicture(played_->picture)) return std::nullopt;
  return played_;
}

std::optional<PuzzleDescription> PicturePicker::RoomPuzzle() const {
  if (!HasPuzzleInPlay() || !played_) return std::nullopt;
  if (!played_->own.empty() || PuzzleDescription::isWebPicture(played_->picture)) return played_;
  return std::nullopt;
}

std::string PicturePicker::NoRoomReason() const {
  if (!HasPuzzleInPlay() || !played_) return "Make a puzzle first";
  return RequestOutcome::localPath(played_->picture) ? kPhotoRoomNote : kNoAddressNote;
}

void PicturePicker::Share() {
  if (!HasPuzzleInPlay() || !played_) return;
  const std::optional<PuzzleDescription> shared = SharedPuzzle();
  if (!shared) {
    // A file on this device, or a picture of the scene's own: another device has no address to fetch.
    note(RequestOutcome::localPath(played_->picture) ? kPhotoNote : kNoAddressNote);
    return;
  }
  Device& device = engine().device();
  const std::string link = shared->link(device.linkBase());
  switch (device.share("A Tessarine puzzle", link)) {
    case Device::Shared::Sheet:
      note(kSharedNote);
      break;
    case Device::Shared::Copied:
      note(kCopiedNote);
      break;
    case Device::Shared::Failed:
      note(kNotCopiedNote);
      break;
  }
}

void PicturePicker::note(const std::string& line) {
  if (shareNoteText) shareNoteText->text = line;
  if (shareNote) shareNote->setActive(true);
  noteShownAt_ = engine().time().realTime();
}

void PicturePicker::onFrame() {
  // The note goes after a few seconds of real time: the puzzle stands still under the pause panel.
  if (noteShownAt_ >= 0 && engine().time().realTime() - noteShownAt_ >= shareNoteSeconds) {
    noteShownAt_ = -1;
    if (shareNote) shareNote->setActive(false);
  }
  Input& input = engine().input();
  const bool setupShown = setupPanel && setupPanel->activeInHierarchy();
  const bool resetShown = resetPanel && resetPanel->activeInHierarchy();
  if (input.keyReleased(Key::Escape) && (setupShown || resetShown)) {
    // The Back press closes the panel on top; the puzzle behind must not pause under it.
    input.state().keysReleased[static_cast<std::size_t>(Key::Escape)] = false;
    if (resetShown)
      ShowReset(false);
    else if (HasPuzzleInPlay())
      LeaveSetup();
    else
      onLeave.invoke();
  }
  // The sliders set the grid through the front end: the caption follows.
  if (setupShown && front && front->puzzleGenerator &&
      (front->puzzleGenerator->cols != shownCols_ || front->puzzleGenerator->rows != shownRows_))
    refresh();
  if (!request_ || !request_->isDone() || !front) return;
  const std::shared_ptr<TextureRequest> done = std::move(request_);
  TexturePtr picture = (done->networkError() || done->httpError()) ? nullptr : done->texture();
  if (!picture) {
    // The player gets the chooser back, with the reason, instead of an empty table.
    engine().log().warning("Cannot read " + external_ + ": " + done->errorText());
    ShowSetup();
    // The reason is the player's to see too: a file that is not a picture reads differently from one
    // that is not there.
    if (sourceLabel) sourceLabel->text = failureLine(external_, done->errorText());
    linkSeed_ = -1;
    return;
  }
  // The puzzle is named after the picture, so its progress is kept apart from every other picture's and
  // found again when the same picture is opened at the same size.
  picture->name = PictureName(external_);
  followCount(picture.get());
  cut(picture);
}

std::string PicturePicker::PictureName(const std::string& address) {
  // A local file by its name as it is on the device; an address without its query.
  const std::optional<std::string> local = RequestOutcome::localPath(address);
  std::string stem = local.value_or(address);
  const std::size_t cut = local ? std::string::npos : stem.find_first_of("?#");
  if (cut != std::string::npos) stem.resize(cut);
  const std::size_t slash = stem.find_last_of('/');
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  const std::size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  std::string clean;
  for (const char ch : stem) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
    if (clean.size() < 32) clean += plain ? ch : '-';
  }
  if (clean.empty()) clean = "picture";
  // Two files of one name in different folders (every camera's IMG_0001) are told apart by the address.
  std::uint32_t h = 2166136261u;
  for (const char ch : address) {
    h ^= static_cast<unsigned char>(ch);
    h *= 16777619u;
  }
  static const char* const digits = "0123456789abcdef";
  std::string tag(8, '0');
  for (int i = 7; i >= 0; --i, h >>= 4) tag[static_cast<std::size_t>(i)] = digits[h & 0xfu];
  return clean + "-" + tag;
}

void PicturePicker::ShowSetup() {
  if (pausePanel) pausePanel->setActive(false);
  if (resetPanel) resetPanel->setActive(false);
  resetHeldClock_ = false;
  if (winPanel) winPanel->setActive(false);
  if (setupPanel) setupPanel->setActive(true);
  // The clock does not run while the player chooses; the game so far is kept, so that the chooser can
  // tell which picture and size go on where they were left.
  if (HasPuzzleInPlay()) {
    engine().time().setTimeScale(0);
    game->Save();
  }
  if (backButton) backButton->setActive(HasPuzzleInPlay());
  if (hud) hud->setActive(HasPuzzleInPlay());
  refresh();
}

void PicturePicker::LeaveSetup() {
  if (!HasPuzzleInPlay()) return;
  if (setupPanel) setupPanel->setActive(false);
  engine().time().setTimeScale(1);
  if (winPanel && game->IsGameFinished()) winPanel->setActive(true);
}

bool PicturePicker::HasPuzzleInPlay() const { return game && game->isLive() && game->puzzle; }

void PicturePicker::ShowReset(bool show) {
  if (resetPanel) resetPanel->setActive(show);
  // The clock stands still while the question is up; it runs again only if the question stopped it.
  Time& time = engine().time();
  if (show && HasPuzzleInPlay() && time.timeScale() > 0) {
    time.setTimeScale(0);
    resetHeldClock_ = true;
  } else if (!show && resetHeldClock_) {
    resetHeldClock_ = false;
    time.setTimeScale(1);
  }
}

void PicturePicker::SetGrid(std::int32_t cols, std::int32_t rows) {
  // Through the front end, as a slider would, so that the generator and the shown numbers agree.
  if (front) {
    front->SetCols(static_cast<float>(cols));
    front->SetRows(static_cast<float>(rows));
  }
  // Also as the sliders' starting values, which they take when they are created after the chooser.
  for (auto [slider, value] : {std::pair{colsSlider.get(), cols}, std::pair{rowsSlider.get(), rows}}) {
    if (!slider) continue;
    slider->initialValue = static_cast<float>(value);
    slider->setValueWithoutNotify(static_cast<float>(value));
  }
}

void PicturePicker::StepCols(std::int32_t _by) {
  if (const PuzzleGenerator_Runtime* g = front ? front->puzzleGenerator.get() : nullptr)
    SetGrid(stepSide(*g, g->cols, _by), g->rows);
}

void PicturePicker::StepRows(std::int32_t _by) {
  if (const PuzzleGenerator_Runtime* g = front ? front->puzzleGenerator.get() : nullptr)
    SetGrid(g->cols, stepSide(*g, g->rows, _by));
}

std::int32_t PicturePicker::pieceCount() const {
  const PuzzleGenerator_Runtime* g = front ? front->puzzleGenerator.get() : nullptr;
  // A grid changed by its sides since is the player's own, whatever count it started from.
  return g && count_ > 0 && g->cols == countCols_ && g->rows == countRows_ ? count_ : 0;
}

void PicturePicker::SetPieceCount(std::int32_t _pieces) {
  const PuzzleGenerator_Runtime* g = front ? front->puzzleGenerator.get() : nullptr;
  if (!g || _pieces <= 0) return;
  const TextureImage* picture = chosen_ >= 0 && chosen_ < static_cast<int>(pictures.size())
                                    ? pictures[static_cast<std::size_t>(chosen_)].get()
                                    : nullptr;
  // A picture from outside shows its shape only once it is here (the grid follows it then); until then
  // the cells are worked out for a square.
  const PieceCount grid =
      PieceCount::GridFor(_pieces, picture ? picture->width() : 1, picture ? picture->height() : 1, g->SideLimit());
  SetGrid(grid.cols, grid.rows);
  count_ = _pieces;
  countCols_ = grid.cols;
  countRows_ = grid.rows;
  refresh();
}

void PicturePicker::StepCount(std::int32_t _by) {
  const PuzzleGenerator_Runtime* g = front ? front->puzzleGenerator.get() : nullptr;
  if (!g) return;
  const std::int32_t now = pieceCount() > 0 ? pieceCount() : g->cols * g->rows;
  const std::int32_t next = PieceCount::Step(now, _by);
  if (next != now) SetPieceCount(next);
}

void PicturePicker::followCount(const TextureImage* picture) {
  const PuzzleGenerator_Runtime* g = front ? front->puzzleGenerator.get() : nullptr;
  const std::int32_t pieces = pieceCount();
  if (!g || !picture || pieces == 0) return;
  const PieceCount grid = PieceCount::GridFor(pieces, picture->width(), picture->height(), g->SideLimit());
  SetGrid(grid.cols, grid.rows);
  countCols_ = grid.cols;
  countRows_ = grid.rows;
}

void PicturePicker::SetRotation(bool _turned) {
  if (front && front->puzzleGenerator) front->puzzleGenerator->randomizeRotation = _turned;
  // Also as the switch's starting state, which it takes when it is created after the chooser.
  if (rotateToggle) {
    rotateToggle->isOnField = _turned;
    rotateToggle->setIsOnWithoutNotify(_turned);
  }
}

void PicturePicker::SetCutStyle(std::int32_t _style) {
  const CutStyle style = cutStyleOf(_style);
  if (front && front->puzzleGenerator) front->puzzleGenerator->cutStyle = static_cast<std::int32_t>(style);
  if (styleLabel) {
    std::string name(nameOf(style));
    if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    styleLabel->text = "Pieces: " + name;
  }
}

void PicturePicker::NextCutStyle() {
  const std::int32_t now = front && front->puzzleGenerator ? front->puzzleGenerator->cutStyle : 0;
  SetCutStyle((static_cast<std::int32_t>(cutStyleOf(now)) + 1) % 3);
}

void PicturePicker::remember() {
  PrefsStore& prefs = engine().prefs();
  prefs.setInt(kLastPictureKey, external_.empty() ? chosen_ : -1);
  prefs.setString(kLastAddressKey, external_);
  if (front && front->puzzleGenerator) {
    prefs.setInt(kLastColsKey, front->puzzleGenerator->cols);
    prefs.setInt(kLastRowsKey, front->puzzleGenerator->rows);
    prefs.setInt(kLastRotateKey, front->puzzleGenerator->randomizeRotation ? 1 : 0);
    prefs.setString(kLastStyleKey, nameOf(cutStyleOf(front->puzzleGenerator->cutStyle)));
    prefs.setInt(kLastCountKey, pieceCount());
  }
}

void PicturePicker::onCreate() {
  if (backButton) backButton->setActive(false);
  if (shareNote) shareNote->setActive(false);
  // Before the first puzzle the chooser stands alone: the puzzle's buttons would do nothing yet.
  if (hud) hud->setActive(false);
  PrefsStore& prefs = engine().prefs();
  if (prefs.hasKey(kLastColsKey) && prefs.hasKey(kLastRowsKey)) {
    SetGrid(prefs.getInt(kLastColsKey), prefs.getInt(kLastRowsKey));
    // The count it was chosen by, as the grid it gave.
    count_ = prefs.getInt(kLastCountKey, 0);
    countCols_ = prefs.getInt(kLastColsKey);
    countRows_ = prefs.getInt(kLastRowsKey);
  }
  // The switch shows the generator's own setting unless the player chose before.
  const bool turned = front && front->puzzleGenerator && front->puzzleGenerator->randomizeRotation;
  SetRotation(prefs.hasKey(kLastRotateKey) ? prefs.getInt(kLastRotateKey) > 0 : turned);
  // The style the player last cut in, else the generator's own (classic).
  const std::int32_t ownStyle = front && front->puzzleGenerator ? front->puzzleGenerator->cutStyle : 0;
  const std::optional<CutStyle> lastStyle = cutStyleNamed(prefs.getString(kLastStyleKey));
  SetCutStyle(lastStyle ? static_cast<std::int32_t>(*lastStyle) : ownStyle);
  const std::int32_t last = prefs.getInt(kLastPictureKey, 0);
  const std::string address = prefs.getString(kLastAddressKey);
  if (last < 0 && !address.empty())
    ChooseExternal(address);
  else
    Choose(last);
}

void PicturePicker::onStart() {
  if (backButton) backButton->setActive(HasPuzzleInPlay());
  if (hud && !generateAtStart) hud->setActive(HasPuzzleInPlay());
  refresh();
  if (generateAtStart) Generate();
}

}  // namespace tess::app
