#include "gameplay/GameController.h"

#include "core/FloatText.h"
#include "core/MathUtil.h"
#include "gameplay/CameraController.h"
#include "gameplay/TableContrast.h"
#include "platform/AudioSource.h"
#include "platform/AudioSwitch.h"
#include "platform/BevelSwitch.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/PlayStatistics.h"
#include "platform/Random.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/TableColour.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/VibrationSwitch.h"
#include "puzzle/PieceTrays.h"
#include "puzzle/PuzzleController.h"
#include "puzzle/PuzzlePieceGroup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tess {

Vec3 GameController::oldPointerPosition;

TESS_COMPONENT(GameController) {
  t.field("gameCamera", &GameController::gameCamera);
  t.field("puzzle", &GameController::puzzle);
  t.field("background", &GameController::background);
  t.field("adjustBackground", &GameController::adjustBackground);
  t.field("backgroundTransparency", &GameController::backgroundTransparency);
  t.field("pauseUI", &GameController::pauseUI);
  t.field("winUI", &GameController::winUI);
  t.field("loseUI", &GameController::loseUI);
  t.field("hintCounterUI", &GameController::hintCounterUI);
  t.field("timerCounterUI", &GameController::timerCounterUI);
  t.field("musicToggleUI", &GameController::musicToggleUI);
  t.field("soundToggleUI", &GameController::soundToggleUI);
  t.field("musicPlayer", &GameController::musicPlayer);
  t.field("musicMain", &GameController::musicMain);
  t.field("musicWin", &GameController::musicWin);
  t.field("musicLose", &GameController::musicLose);
  t.field("soundPlayer", &GameController::soundPlayer);
  t.field("soundGrab", &GameController::soundGrab);
  t.field("soundDrop", &GameController::soundDrop);
  t.field("soundAssemble", &GameController::soundAssemble);
  t.field("hintLimit", &GameController::hintLimit);
  t.field("invertRules", &GameController::invertRules);
  t.field("fitToScreen", &GameController::fitToScreen);
  t.field("winTimeUI", &GameController::winTimeUI);
  t.field("hudUI", &GameController::hudUI);
  t.field("barUI", &GameController::barUI);
  t.field("winPanelBoxUI", &GameController::winPanelBoxUI);
  t.field("lightenTableForDarkPieces", &GameController::lightenTableForDarkPieces);
  t.field("deepestZoomPieces", &GameController::deepestZoomPieces);
  t.field("keepView", &GameController::keepView);
  t.field("onWin", &GameController::onWin);
  t.field("statisticsKind", &GameController::statisticsKind);
  t.field("statisticsLevel", &GameController::statisticsLevel);
  t.operation("Pause", &GameController::Pause);
  t.operation("ResetPuzzle", &GameController::ResetPuzzle);
  t.operation("Restart", &GameController::Restart);
  t.operation("LoadLevel", &GameController::LoadLevel);
  t.operation("SetMusicActive", &GameController::SetMusicActive);
  t.operation("SetSoundActive", &GameController::SetSoundActive);
  t.operation("Save", &GameController::Save);
  t.operation("UseHint", &GameController::UseHint);
  t.operation("FitToScreen", &GameController::FitToScreen);
}

namespace {

std::string playTimeKey(const std::string& saveKey) { return saveKey + "_playTime"; }

/// The room a loose piece takes in a scatter area: its whole box, knobs and all, so that pieces lie side
/// by side, and a square when pieces start turned (a piece's shape stays within the circle its box's
/// sides touch, however it is turned). Measured on the unturned box, so that the areas sized before the
/// scatter turns the pieces hold the cells laid out after it.
Vec2 scatterCell(const PuzzleController& p) {
  Vec2 cell{1e-3f, 1e-3f};
  for (const PuzzlePiece& piece : p.pieces) {
    const Vec3 size = piece.size;
    cell = {std::max(cell.x, size.x), std::max(cell.y, size.y)};
  }
  if (p.randomizeRotation) cell.x = cell.y = std::max(cell.x, cell.y);
  return cell;
}

/// How many cells of `cell` fit along `length`, at least one.
int cellsAlong(float length, float cell) { return std::max(1, static_cast<int>(std::floor(length / cell + 0.01f))); }

/// The scatter areas beside the frame that the puzzle's settings enable, world units.
std::vector<Box3> scatterAreas(const PuzzleController& p) {
  std::vector<Box3> areas;
  if (p.changeOnlyRotation) return areas;
  const Vec3 mn = p.puzzleBounds.min(), mx = p.puzzleBounds.max(), c = p.puzzleBounds.center;
  const Vec3 d = p.decomposeDistance, o = p.decomposeOffset;
  if (p.decomposeToLeft) areas.push_back({{mn.x - o.x - 0.5f * d.x, c.y, c.z}, d * 0.5f});
  if (p.decomposeToTop) areas.push_back({{c.x, mx.y + 0.5f * d.y + o.y, c.z}, d * 0.5f});
  if (p.decomposeToRight) areas.push_back({{mx.x + o.x + 0.5f * d.x, c.y, c.z}, d * 0.5f});
  if (p.decomposeToBottom) areas.push_back({{c.x, mn.y - 0.5f * d.y - o.y, c.z}, d * 0.5f});
  return areas;
}
std::string bestTimeKey(const std::string& saveKey) { return saveKey + "_bestTime"; }

}  // namespace

CameraController* GameController::GetCameraScript() const { return cameraScript.get(); }

std::string GameController::saveKey() const { return puzzle ? puzzle->node().name() : std::string(); }

void GameController::showHintCounter() {
  if (!hintCounterUI) return;
  hintCounterUI->node().setActive(remainingHints > 0);
  hintCounterUI->text = std::to_string(remainingHints);
}

namespace {
// "x;y;size;portrait": the camera's place on the table and its half height, on a screen of that shape.
std::string viewKey(const std::string& key) { return key + "_View"; }
}  // namespace

// ---- Start -----------------------------------------------------------------------------------------

void GameController::onLive() {
  if (!gameCamera) gameCamera = scene().mainCamera();
  if (gameCamera) gameCamera->orthographic = true;
  if (gameCamera) TableColour::applyTo(*gameCamera, engine().prefs());

  cameraScript = gameCamera ? gameCamera->getComponent<CameraController>() : nullptr;

  if (!soundPlayer && (soundGrab || soundDrop || soundAssemble)) soundPlayer = &node().addComponent<AudioSource>();
  if (!musicPlayer && (musicMain || musicWin || musicLose)) musicPlayer = &node().addComponent<AudioSource>();

  if (StartPuzzle(puzzle.get())) {
    puzzle->bevel = BevelSwitch::on(engine().prefs());
    puzzle->SetPiecesActive(true);
    PrepareBackground(background.get());
  }

  const bool hadSave = puzzle && !sharedTable && engine().prefs().hasKey(saveKey());
  if (sharedTable) {
    remainingHints = hintLimit;
  } else if (hadSave && savedAsFinished()) {
    // Not loaded first: restoring a finished puzzle would join neighbours that set off together again.
    startAfresh();
  } else {
    Load();
    startAfreshIfFinished(hadSave);
  }
  if (fitToScreen) fitView(true);
  if (keepView && fitToScreen && !keepsOwnSave()) restoreView();
  chooseTable();

  LoadAudioActivity();
  PlayMusic(musicMain, true);

  if (winUI) winUI->setActive(false);
  if (loseUI) loseUI->setActive(false);
  if (pauseUI) pauseUI->setActive(false);

  showHintCounter();

  engine().input().setCursorConfined(true);

  if (!puzzle) setEnabled(false);
}

bool GameController::StartPuzzle(PuzzleController* _puzzle) {
  if (!_puzzle) _puzzle = getComponent<PuzzleController>();
  if (!_puzzle) {
    engine().log().warning("PuzzleController should be assigned to puzzle property of GameController - check " +
                           node().name());
    return false;
  }

  if (puzzle && &puzzle->node() != &node()) puzzle->node().setActive(false);

  puzzle = _puzzle;
  puzzle->node().setActive(true);
  roomTableOf = sharedTable ? puzzle : Ref<PuzzleController>{};

  // The puzzle learns the rules before it is prepared: under inverted rules no groups may form, or a piece
  // put back would join its placed neighbours and drag them along when picked up again.
  puzzle->invertedRules = invertRules;
  if (invertRules) puzzle->enablePiecesGroups = false;
  if (!puzzle->IsPrepared()) puzzle->Prepare();

  if (sceneScatterOf.get() != puzzle.get()) {
    sceneScatterOf = puzzle;
    sceneScatter = {puzzle->decomposeToLeft, puzzle->decomposeToTop, puzzle->decomposeToRight,
                    puzzle->decomposeToBottom, puzzle->decomposeDistance};
  }
  // In play from here: the scatter's room keeps clear of what shows while a puzzle is played.
  gameFinished = false;
  const bool restoresPositions =
      !sharedTable && engine().prefs().hasKey(saveKey() + "_Positions") && puzzle->enablePositionSaving;
  if (!restoresPositions) {
    if (invertRules)
      puzzle->NonrandomPuzzle();
    else
      scatterForScreen();
  } else if (!invertRules) {
    // The view frames the areas as a fresh start on this screen lays them out, not the scene's own.
    arrangeScatterAreas();
  }

  puzzle->invertedRules = invertRules;
  playTime = 0;
  leaving_.startedPuzzle = puzzle;
  return true;
}

void GameController::SwitchPuzzle(PuzzleController* _puzzle, Renderer* _background) {
  if (_puzzle && _puzzle != puzzle.get()) StartPuzzle(_puzzle);
  if (_background && _background != background.get()) PrepareBackground(_background);
}

// ---- Frame -----------------------------------------------------------------------------------------

void GameController::onFrame() {
  Engine& e = engine();
  if (e.input().keyReleased(Key::Escape)) Pause();

  if (fitToScreen && puzzle && (e.screen().width != fittedWidth || e.screen().height != fittedHeight)) {
    if (!gameFinished && fittedWidth > 0 && e.screen().portrait() != fittedPortrait) followScreenShape();
    FitToScreen();
  }

  if (puzzle && e.time().timeScale() > 0 && !gameFinished) {
    playTime += e.time().frameTime();
    uncountedPlay_ += e.time().frameTime();
    if (timerCounterUI) timerCounterUI->text = FormatPlayTime(playTime);
    const Vec3 pointer = GetPointerPosition(gameCamera.get());

    // A button under the finger keeps a drag from starting, but a piece in hand stays there over one (a
    // piece dragged up to the buttons is not dropped under them, and the camera does not take over).
    bool drag = false;
    PuzzlePiece* held = puzzle->GetCurrentPiece();
    if (held && e.input().mouseHeld())
      drag = true;
    else if (!e.input().isPointerOverUI() && e.input().mouseHeld() && !tableInputHeld)
      drag = cameraScript ? !cameraScript->IsCameraMoved() : true;

    // The puzzle turns a held piece by the twist times the frame time: the twist of this frame is made a
    // rate, so that a twist turns the piece as far at any frame rate as at 60 frames a second (a window
    // woken by every mouse motion runs hundreds of short frames).
    float rotation = GetRotationDirection();
    if (const float dt = e.time().frameTime(); dt > 0) rotation *= (1.0f / 60.0f) / dt;
    puzzle->keepGrabPoint = e.input().state().pointerIsMouse;

    const std::size_t looseBefore = puzzle->GetUngroupedPieces().size();
    const std::size_t awayBefore = puzzle->movedPieces.size();
    const PuzzleState state = puzzle->ProcessPuzzle(pointer, drag, rotation);
    // Counted as they go home in play, never as a saved puzzle is restored.
    if (puzzle->movedPieces.size() < awayBefore)
      PlayStatistics::AddPiecesPlaced(e.prefs(), static_cast<std::int32_t>(awayBefore - puzzle->movedPieces.size()));
    switch (state) {
      case PuzzleState::DragPiece:
        PlaySound(soundGrab);
        break;
      case PuzzleState::ReturnPiece:
        PlaySound(soundAssemble);
        if (VibrationSwitch::on(e.prefs())) e.device().vibrate(VibrationSwitch::kSnapMilliseconds);
        keepProgress();
        break;
      case PuzzleState::DropPiece:
        PlaySound(soundDrop);
        if (held) keepOnTable(*held);
        // A piece that joined a neighbour is kept at once; a plain drop within a few seconds.
        if (puzzle->GetUngroupedPieces().size() < looseBefore)
          keepProgress();
        else
          keepProgressSoon();
        break;
      case PuzzleState::PuzzleAssembled:
        finish();
        break;
      case PuzzleState::RotatePiece:
        keepProgressSoon();
        break;
      case PuzzleState::None:
        break;
    }
  } else if (gameFinished && (!loseUI || !loseUI->activeInHierarchy()) && !invertRules) {
    ShowBackground();
  }
  // Kept once nothing is held (a piece in the hand is not where it will lie), also while paused.
  if (unsavedSince_ >= 0 && e.time().realTime() - unsavedSince_ >= kSaveAfterSeconds &&
      !(puzzle && puzzle->GetCurrentPiece()))
    keepProgress();

  // The camera pans and zooms only while no piece is held, and not under a touch that began on the UI (a
  // slider's track, a panel): the table behind a panel stays put.
  const Input& input = e.input();
  if (input.mousePressed()) touchBeganOnUI = input.isPointerOverUI();
  const bool uiTouch = touchBeganOnUI && (input.mouseHeld() || input.mouseReleased());
  if (!input.mouseHeld()) touchBeganOnUI = false;
  if (cameraScript && puzzle)
    cameraScript->setEnabled(puzzle->GetCurrentPiece() == nullptr && !uiTouch && !tableInputHeld);
}

Vec3 GameController::GetPointerPosition(const Camera* _camera) {
  Engine* e = Engine::current();
  if (!e || !_camera) return oldPointerPosition;
  const Input& input = e->input();
  if (input.touchCount() > 0) {
    oldPointerPosition = _camera->screenToWorldPoint(Vec3(input.touch(0).position, 0));
    return oldPointerPosition;
  }
  return oldPointerPosition;
}

float GameController::GetRotationDirection() const {
  const Input& input = engine().input();
  if (input.touchCount() < 2) return 0;
  const Touch& t0 = input.touch(0);
  const Touch& t1 = input.touch(1);
  // The turn of the line from the first finger to the second, as the player sees the twist: the same
  // gesture turns a piece by the same amount anywhere on the screen.
  const Vec2 now = t1.position - t0.position;
  const Vec2 before = (t1.position - t1.deltaPosition) - (t0.position - t0.deltaPosition);
  return signedAngle(before, now);
}

void GameController::chooseTable() {
  Camera* camera = gameCamera.get();
  if (!lightenTableForDarkPieces || !camera || !puzzle || TableColour::chosen(engine().prefs())) return;
  if (!sceneTableTaken) {
    sceneTable = camera->backgroundColor;
    sceneTableTaken = true;
  }
  const bool dark = TableContrast::ShareHardToSee(*puzzle, sceneTable) >= TableContrast::kLightenShare;
  camera->backgroundColor = dark ? TableContrast::Lightened(sceneTable) : sceneTable;
}

void GameController::finish() {
  // The background alone shows the finished picture.
  if (background && !invertRules) puzzle->SetPiecesActive(false);
  gameFinished = true;
  PrefsStore& prefs = engine().prefs();
  const std::string key = bestTimeKey(saveKey());
  const float best = prefs.getFloat(key);
  const bool newBest = !(best > 0) || playTime < best;
  if (newBest) prefs.setFloat(key, playTime);
  if (winTimeUI)
    winTimeUI->text = "Time " + FormatPlayTime(playTime) +
                      (newBest ? std::string("  (best)") : "  (best " + FormatPlayTime(best) + ")");
  if (winUI) winUI->setActive(true);
  if (fitToScreen) framePicture();
  PlayMusic(musicWin, false);
  // Once per finish: the controller leaves play here and only a new start brings it back.
  PlayStatistics::CountFinish(prefs, PlayStatistics::kindNamed(statisticsKind), statisticsLevel, saveKey(), playTime);
  // The win counts whatever the player presses next, or if the game ends at the win panel.
  onWin.invoke();
  keepProgress();
}

float GameController::GetBestTime() const {
  if (!puzzle) return 0;
  const float best = engine().prefs().getFloat(bestTimeKey(saveKey()));
  return best > 0 ? best : 0;
}

std::string GameController::FormatPlayTime(float seconds) {
  const long total = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
  const long h = total / 3600, m = (total / 60) % 60, s = total % 60;
  auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(s) : std::to_string(m) + ":" + two(s);
}

void GameController::UseHint() {
  if (!puzzle || gameFinished || remainingHints <= 0 || engine().time().timeScale() <= 0) return;
  // Any piece away from home, grouped or not, but not the one in the player's hand.
  std::vector<std::int32_t> loose;
  for (const std::int32_t id : puzzle->movedPieces)
    if (id != puzzle->GetCurrentPieceId()) loose.push_back(id);
  if (loose.empty()) return;
  const std::int32_t id =
      loose[static_cast<std::size_t>(engine().random().range(0, static_cast<std::int32_t>(loose.size())))];
  puzzle->ReturnPiece(id, -1);
  ++hintsUsed;
  lastHintPiece = id;
  --remainingHints;
  PlayStatistics::AddHintUsed(engine().prefs());
  engine().prefs().setInt(saveKey() + "_hints", remainingHints);
  showHintCounter();
  PlaySound(soundAssemble);
  keepProgress();
}

void GameController::scatterForScreen() {
  arrangeScatterAreas();
  puzzle->DecomposePuzzle(false, nullptr);
  spreadScatter(loosePieces(), false);
}

std::vector<std::int32_t> GameController::loosePieces() const {
  const PuzzleController& p = *puzzle;
  std::vector<std::int32_t> loose;
  for (const std::int32_t id : p.movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= p.pieces.size() || id == p.GetCurrentPieceId()) continue;
    const SceneNode* n = p.pieces[static_cast<std::size_t>(id)].transform.get();
    if (n && n->parent() == &p.node()) loose.push_back(id);
  }
  return loose;
}

void GameController::followScreenShape() {
  PuzzleController& p = *puzzle;
  if (invertRules || p.changeOnlyRotation || sceneScatterOf.get() != puzzle.get()) return;
  // The pieces in the old areas: off the frame. Those the player laid on the frame stay.
  const Vec3 lo = p.puzzleBounds.min(), hi = p.puzzleBounds.max();
  std::vector<std::int32_t> away;
  for (const std::int32_t id : loosePieces()) {
    const Vec3 c = p.pieces[static_cast<std::size_t>(id)].worldBounds().center;
    if (c.x < lo.x || c.x > hi.x || c.y < lo.y || c.y > hi.y) away.push_back(id);
  }
  p.decomposeToLeft = sceneScatter.left;
  p.decomposeToTop = sceneScatter.top;
  p.decomposeToRight = sceneScatter.right;
  p.decomposeToBottom = sceneScatter.bottom;
  p.decomposeDistance = sceneScatter.distance;
  arrangeScatterAreas();
  spreadScatter(away, true);
}

void GameController::arrangeScatterAreas() {
  PuzzleController& p = *puzzle;
  if (fitToScreen && !p.changeOnlyRotation) {
    // A portrait screen has no room beside the frame: areas that lie beside it go above and below, as
    // wide as the frame and as deep as they were wide.
    const bool beside = p.decomposeToLeft || p.decomposeToRight;
    const bool aboveOrBelow = p.decomposeToTop || p.decomposeToBottom;
    if (engine().screen().portrait() && beside && !aboveOrBelow) {
      p.decomposeToTop = p.decomposeToLeft;
      p.decomposeToBottom = p.decomposeToRight;
      p.decomposeToLeft = p.decomposeToRight = false;
      const Vec3 d = p.decomposeDistance;
      p.decomposeDistance = {std::max(d.y, p.puzzleBounds.size().x), d.x, d.z};
    }
    // Room for the pieces side by side: the areas run the frame's length and are as deep as their share
    // of the pieces needs, up to twice the frame.
    const bool besideNow = p.decomposeToLeft || p.decomposeToRight;
    const bool aboveNow = p.decomposeToTop || p.decomposeToBottom;
    if (besideNow != aboveNow && !p.pieces.empty()) {
      const std::size_t sides =
          static_cast<std::size_t>(p.decomposeToLeft) + p.decomposeToRight + p.decomposeToTop + p.decomposeToBottom;
      const Vec2 cell = scatterCell(p);
      const float perArea = static_cast<float>((p.pieces.size() + sides - 1) / sides);
      const Vec3 frame = p.puzzleBounds.size();
      Vec3& d = p.decomposeDistance;
      if (besideNow) {
        d.y = std::max(d.y, frame.y);
        const float least = d.x;
        auto wideFor = [&](float deep) {
          const float across = std::ceil(perArea / static_cast<float>(cellsAlong(deep, cell.y)));
          return std::clamp(across * cell.x, least, std::max(least, 2 * frame.x));
        };
        d.x = wideFor(d.y);
        // A wide screen whose room is taller than such a table shows the pieces larger with more rows in
        // each area and fewer across: as many rows as make the table, fitted into the room, largest.
        const RectF room = playRoom(0.4f);
        const float reach = 2 * std::max(p.maxPieceSize.x, p.maxPieceSize.y);
        const float sidesAcross = static_cast<float>(p.decomposeToLeft) + static_cast<float>(p.decomposeToRight);
        auto shown = [&](float deep, float wide) {
          const float tableW = frame.x + sidesAcross * (p.decomposeOffset.x + wide) + reach;
          const float tableH = std::max(frame.y, deep) + reach;
          return std::min(room.width / tableW, room.height / tableH);
        };
        float best = shown(d.y, d.x);
        for (int rows = cellsAlong(d.y, cell.y) + 1; static_cast<float>(rows) <= perArea; ++rows) {
          const float deep = static_cast<float>(rows) * cell.y, wide = wideFor(deep);
          if (const float scale = shown(deep, wide); scale > best * 1.01f) {
            best = scale;
            d = {wide, deep, d.z};
          }
        }
      } else {
        d.x = std::max(d.x, frame.x);
        const float across = std::ceil(perArea / static_cast<float>(cellsAlong(d.x, cell.x)));
        d.y = std::clamp(across * cell.y, d.y, std::max(d.y, 2 * frame.y));
      }
    }
  }
}

void GameController::spreadScatter(const std::vector<std::int32_t>& pieces, bool glide) {
  PuzzleController& p = *puzzle;
  const std::vector<Box3> areas = scatterAreas(p);
  if (areas.empty()) return;
  // The pieces are shared out evenly among the areas, in a random order.
  Random& random = engine().random();
  std::vector<std::int32_t> loose = pieces;
  for (std::size_t k = loose.size(); k > 1; --k)
    std::swap(loose[k - 1], loose[static_cast<std::size_t>(random.range(0, static_cast<std::int32_t>(k)))]);
  std::vector<std::vector<std::int32_t>> inArea(areas.size());
  for (std::size_t k = 0; k < loose.size(); ++k) inArea[k % areas.size()].push_back(loose[k]);
  const Vec2 cell = scatterCell(p);
  // Random places in an area often overlap: each piece gets a cell of its own, chosen at random, and a
  // random place within it, wherever the area has room for them all.
  for (std::size_t a = 0; a < areas.size(); ++a) {
    const std::vector<std::int32_t>& ids = inArea[a];
    if (ids.empty()) continue;
    const Box3& area = areas[a];
    const Vec3 span = area.size();
    // An area the scene made too small for whole boxes takes cells a little smaller (knobs may then
    // reach over a neighbour's), down to four fifths of a box, before pieces share a cell.
    Vec2 c = cell;
    int cols = cellsAlong(span.x, c.x), rows = cellsAlong(span.y, c.y);
    while (static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows) < ids.size() && c.x > 0.8f * cell.x) {
      c = c * 0.95f;
      cols = cellsAlong(span.x, c.x);
      rows = cellsAlong(span.y, c.y);
    }
    std::vector<int> order(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    for (std::size_t k = order.size(); k > 1; --k)
      std::swap(order[k - 1], order[static_cast<std::size_t>(random.range(0, static_cast<std::int32_t>(k)))]);
    const float w = span.x / static_cast<float>(cols), h = span.y / static_cast<float>(rows);
    const float spareX = std::max(0.0f, w - c.x) / 2, spareY = std::max(0.0f, h - c.y) / 2;
    const Vec3 corner = area.min();
    for (std::size_t j = 0; j < ids.size(); ++j) {
      PuzzlePiece& piece = p.pieces[static_cast<std::size_t>(ids[j])];
      const int k = order[j % order.size()];
      const Vec3 centre{corner.x + (static_cast<float>(k % cols) + 0.5f) * w + random.range(-spareX, spareX),
                        corner.y + (static_cast<float>(k / cols) + 0.5f) * h + random.range(-spareY, spareY), 0};
      // The glide keeps heading for the piece's target: moving the target moves where it ends.
      const Vec3 pivotFromCentre = piece.transform->position() - piece.worldBounds().center;
      if (glide) {
        const Vec3 at = piece.transform->position();
        p.MovePiece(ids[j], {centre.x + pivotFromCentre.x, centre.y + pivotFromCentre.y, at.z}, false, 0);
        continue;
      }
      piece.targetPosition = {centre.x + pivotFromCentre.x, centre.y + pivotFromCentre.y, piece.targetPosition.z};
      if (!(p.movementTime > 0)) piece.transform->setPosition(piece.targetPosition);
    }
  }
}

void GameController::FitToScreen() {
  if (gameFinished)
    framePicture();
  else
    fitView(false);
}

void GameController::TableChanged() { keepProgressSoon(); }

void GameController::framePicture() {
  Engine& e = engine();
  fittedWidth = e.screen().width;
  fittedHeight = e.screen().height;
  Camera* camera = gameCamera.get();
  if (!camera || !camera->orthographic || !puzzle || puzzle->pieces.empty()) return;
  const Screen& s = e.screen();
  // The finished picture may reach between the buttons along the top on a short screen: most of them
  // have nothing left to do.
  const RectF free = playRoom(0.2f);
  RectF room = free;
  if (winPanelBoxUI && winPanelBoxUI->node().activeInHierarchy()) {
    // Of the bands below, above, left and right of the panel, the one that shows the picture largest.
    const RectF box = winPanelBoxUI->screenRect();
    const float top = box.y + box.height, right = box.x + box.width;
    const float x0 = free.x, y0 = free.y, x1 = free.x + free.width, y1 = free.y + free.height;
    const RectF bands[] = {{x0, y0, x1 - x0, box.y - y0},
                           {x0, top, x1 - x0, y1 - top},
                           {x0, y0, box.x - x0, y1 - y0},
                           {right, y0, x1 - right, y1 - y0}};
    const Vec3 size = puzzle->puzzleBounds.size();
    float best = -1;
    for (const RectF& band : bands) {
      if (band.width <= 0 || band.height <= 0) continue;
      const float scale = std::min(band.width / std::max(size.x, 1e-3f), band.height / std::max(size.y, 1e-3f));
      if (scale > best) {
        best = scale;
        room = band;
      }
    }
  }
  CameraController::FitCameraInto(*camera, puzzle->puzzleBounds, s, room);
  if (cameraScript) {
    cameraScript->TakeStartPlacement();
    // A few large pieces framed in a small room may come closer than play's deepest zoom: the range takes
    // the framing in, or the camera would be pushed back out and the picture shown small.
    const Vec2 range = cameraScript->GetZoomRange();
    const float now = camera->orthographicSize;
    if (now < range.x || now > range.y)
      cameraScript->SetPuzzleRange(std::min(range.x, now), std::max(range.y, now), table);
  }
}

void GameController::fitView(bool atGlideTargets) {
  Engine& e = engine();
  fittedWidth = e.screen().width;
  fittedHeight = e.screen().height;
  Camera* camera = gameCamera.get();
  if (!camera || !camera->orthographic || !puzzle || puzzle->pieces.empty()) return;
  const PuzzleController& p = *puzzle;
  Box3 view = p.puzzleBounds;
  auto add = [&view](const Box3& b) {
    view.encapsulate(b.min());
    view.encapsulate(b.max());
  };
  for (const Box3& area : scatterAreas(p)) add(area);
  const SceneNode* root = &p.node();
  for (const std::int32_t id : p.movedPieces) {
    if (id < 0 || static_cast<std::size_t>(id) >= p.pieces.size()) continue;
    const PuzzlePiece& piece = p.pieces[static_cast<std::size_t>(id)];
    Box3 b = piece.worldBounds();
    // A scattered piece glides in world space from its home to its target.
    const SceneNode* n = piece.transform.get();
    if (atGlideTargets && !invertRules && n && n->parent() == root) b.center += piece.targetPosition - n->position();
    add(b);
  }
  // Pieces lie in an area by their pivot and may be turned: leave room for their reach.
  const float reach = std::max(p.maxPieceSize.x, p.maxPieceSize.y);
  view.extents = view.extents + Vec3{reach, reach, 0};
  CameraController::FitCameraInto(*camera, view, e.screen(), playRoom(0.4f));
  table = view;
  fittedPortrait = e.screen().portrait();
  if (cameraScript) {
    cameraScript->TakeStartPlacement();
    const float fitted = camera->orthographicSize;
    // Zoomed in all the way, the smallest piece is about a fingertip wide (60 points) and at least 2.5
    // times its size at the start, yet no wider than half the screen; zoomed out, the whole table shows.
    float piece = 1e9f;
    for (const PuzzlePiece& pc : p.pieces) piece = std::min({piece, pc.size.x, pc.size.y});
    const Screen& s = e.screen();
    const float h = static_cast<float>(std::max(1, s.height));
    const float shortSide = static_cast<float>(std::max(1, std::min(s.width, s.height)));
    const float points = std::max(1.0f, s.uiScale);
    const float fingertip = piece * h / (2 * 60 * points), halfScreen = piece * h / shortSide;
    float deepest = std::clamp(std::min(fingertip, 0.4f * fitted), std::min(halfScreen, fitted), fitted);
    // A big puzzle's pieces are far smaller than a fingertip at the start: zoomed in all the way, a few
    // of them fill the short side, so that a piece's picture can be read.
    if (deepestZoomPieces > 0) deepest = std::min(deepest, deepestZoomPieces * piece * h / (2 * shortSide));
    cameraScript->SetPuzzleRange(deepest, 1.25f * fitted, view);
  }
}

RectF GameController::playRoom(float share) const {
  const Screen& s = engine().screen();
  const float w = static_cast<float>(std::max(1, s.width)), h = static_cast<float>(std::max(1, s.height));
  if (!hudUI) return {0, 0, w, h - std::min(CameraController::TopBand(s), share * h)};
  // The children the HUD shows when it shows (it may be hidden while a chooser is up), in the band of
  // the edge they hang from.
  float top = 0, bottom = 0, left = 0, right = 0;
  auto keepClearOf = [&](const SceneNode& shown) {
    const UIRect* rect = shown.getComponent<UIRect>();
    if (!shown.activeSelf() || !rect || !rect->enabled()) return;
    const UIRect::Placement at = rect->placement();
    const RectF r = rect->screenRect();
    if (at.anchorMin.y >= 1)
      top = std::max(top, h - r.y);
    else if (at.anchorMax.y <= 0)
      bottom = std::max(bottom, r.y + r.height);
    else if (at.anchorMax.x <= 0)
      left = std::max(left, r.x + r.width);
    else if (at.anchorMin.x >= 1)
      right = std::max(right, w - r.x);
  };
  const SceneNode& hud = hudUI->node();
  for (std::size_t i = 0; i < hud.childCount(); ++i) keepClearOf(*hud.child(i));
  // The bar is shown from a puzzle's first frame in play (the view is fitted before it has had one) until
  // the win.
  if (barUI && !gameFinished) keepClearOf(barUI->node());
  // A row's gap beyond the last of them, as between the rows, so that a piece does not touch a button.
  const float gap = kHudGap * std::max(0.1f, s.uiScale);
  auto band = [&](float reach, float across) { return reach > 0 ? std::min(reach + gap, share * across) : 0.0f; };
  top = band(top, h);
  bottom = band(bottom, h);
  left = band(left, w);
  right = band(right, w);
  return {left, bottom, std::max(1.0f, w - left - right), std::max(1.0f, h - top - bottom)};
}

void GameController::keepOnTable(PuzzlePiece& dropped) {
  if (!puzzle || !(table.extents.x > 0) || !dropped.transform) return;
  SceneNode* obj = PuzzlePieceGroup::GetGroupObjectIfPossible(dropped.transform.get());
  if (!obj) return;
  Box3 b = dropped.worldBounds();
  if (auto* group = obj->getComponent<PuzzlePieceGroup>())
    for (PuzzlePiece* m : group->puzzlePieces) {
      const Box3 mb = m->worldBounds();
      b.encapsulate(mb.min());
      b.encapsulate(mb.max());
    }
  // The smallest shift that puts the box inside the table (its middle on the table's, if it is larger).
  auto shift = [](float lo, float hi, float tableLo, float tableHi) {
    if (hi - lo > tableHi - tableLo) return 0.5f * (tableLo + tableHi) - 0.5f * (lo + hi);
    if (lo < tableLo) return tableLo - lo;
    if (hi > tableHi) return tableHi - hi;
    return 0.0f;
  };
  const Vec3 lo = b.min(), hi = b.max(), tlo = table.min(), thi = table.max();
  const Vec3 by{shift(lo.x, hi.x, tlo.x, thi.x), shift(lo.y, hi.y, tlo.y, thi.y), 0};
  if (by.x != 0 || by.y != 0) obj->setPosition(obj->position() + by);
}

bool GameController::savedAsFinished() const {
  if (!puzzle || puzzle->pieces.empty()) return false;
  // The record lists the placed pieces, "0|1|2|": finished when it lists every one.
  const std::string record = engine().prefs().getString(saveKey());
  std::vector<char> placed(puzzle->pieces.size(), 0);
  std::size_t count = 0, from = 0;
  for (std::size_t bar = record.find('|'); bar != std::string::npos; from = bar + 1, bar = record.find('|', from)) {
    std::int32_t id = -1;
    if (!PuzzleController::ParseInt(std::string_view(record).substr(from, bar - from), id)) continue;
    if (id < 0 || static_cast<std::size_t>(id) >= placed.size() || placed[static_cast<std::size_t>(id)]) continue;
    placed[static_cast<std::size_t>(id)] = 1;
    ++count;
  }
  return count == placed.size();
}

bool GameController::startAfreshIfFinished(bool hadSave) {
  if (!puzzle || !hadSave || !puzzle->IsAssembled()) return false;
  startAfresh();
  return true;
}

void GameController::startAfresh() {
  Engine& e = engine();
  const std::string key = saveKey();
  e.log().message("The saved puzzle " + key + " was finished: it starts afresh");
  puzzle->ResetProgress(key);
  e.prefs().deleteKey(viewKey(key));
  remainingHints = hintLimit;
  e.prefs().setInt(key + "_hints", hintLimit);
  e.prefs().deleteKey(playTimeKey(key));
  playTime = 0;
  if (invertRules)
    puzzle->NonrandomPuzzle();
  else
    scatterForScreen();
}

// ---- Pause, reset, restart, scenes -------------------------------------------------------------------

void GameController::Pause() {
  Engine& e = engine();
  if (e.time().timeScale() > 0) {
    e.time().setTimeScale(0);
    e.input().setCursorConfined(false);
    if (pauseUI) pauseUI->setActive(true);
  } else {
    e.time().setTimeScale(1);
    e.input().setCursorConfined(true);
    if (pauseUI) pauseUI->setActive(false);
  }
}

void GameController::ResetPuzzle() {
  // A shared table is the room's: a fresh scatter here alone would leave every other player's table apart.
  if (!puzzle || sharedTable) return;
  roomTableOf = {};  // started over, the puzzle is the player's own again
  Engine& e = engine();
  e.time().setTimeScale(0);
  const std::string key = saveKey();
  puzzle->ResetProgress(key);
  e.prefs().deleteKey(viewKey(key));
  remainingHints = hintLimit;
  e.prefs().setInt(key + "_hints", hintLimit);
  showHintCounter();
  playTime = 0;
  e.prefs().deleteKey(playTimeKey(key));
  scatterForScreen();
  if (fitToScreen) fitView(true);  // a fresh start, seen whole as at the first one
  // The game runs again: the pause panel goes with the pause, or the player would play under it and the
  // next Resume would pause.
  e.time().setTimeScale(1);
  e.input().setCursorConfined(true);
  if (pauseUI) pauseUI->setActive(false);
  keepProgressSoon();
}

void GameController::Restart() {
  Engine& e = engine();
  e.time().setTimeScale(1);
  if (puzzle) {
    const std::string key = saveKey();
    e.prefs().setString(key, "");
    e.prefs().deleteKey(key + "_Positions");
    PieceTrays::Forget(e.prefs(), key);
    e.prefs().deleteKey(viewKey(key));
    e.prefs().setInt(key + "_hints", hintLimit);
    e.prefs().deleteKey(playTimeKey(key));
  }
  e.loadScene(scene().buildIndex());
  // Only a reload that is really on its way may skip the save on leaving; if the scene stays, what the
  // player sees is still worth keeping.
  leaving_.restarting = !e.pendingScene().empty();
}

void GameController::LoadLevel(std::int32_t _levelId) {
  engine().time().setTimeScale(1);
  engine().loadScene(_levelId);
}

// ---- Leaving ---------------------------------------------------------------------------------------

void GameController::onQuit() {
  Save();
  engine().prefs().save();
  leaving_.quitDone = true;
}

void GameController::keepProgress() {
  unsavedSince_ = -1;
  if (leaving_.restarting || leaving_.quitDone || keepsOwnSave()) return;
  // Only a puzzle this controller has started holds a layout worth saving: an unprepared one would
  // overwrite its saved progress with nothing.
  if (!puzzle || leaving_.startedPuzzle != puzzle.get()) return;
  Save();
  engine().prefs().save();
}

void GameController::keepProgressSoon() {
  if (unsavedSince_ < 0) unsavedSince_ = engine().time().realTime();
}

void GameController::onSuspend() { keepProgress(); }

void GameController::onDestroy() { keepProgress(); }

// ---- Saved state and audio -------------------------------------------------------------------------

void GameController::Load() {
  if (!puzzle) return;
  Engine& e = engine();
  const std::string key = saveKey();
  puzzle->LoadProgress(key);
  if (e.prefs().hasKey(key + "_hints")) {
    remainingHints = e.prefs().getInt(key + "_hints");
    if (hintCounterUI) hintCounterUI->text = std::to_string(remainingHints);
  } else {
    e.log().message("No saved data found for: " + key + "_hints");
    remainingHints = hintLimit;
  }
  const float played = e.prefs().getFloat(playTimeKey(key));
  playTime = played > 0 && std::isfinite(played) ? played : 0;
}

bool GameController::restoreView() {
  Camera* camera = gameCamera.get();
  const std::string record = engine().prefs().getString(viewKey(saveKey()));
  if (!camera || !camera->orthographic || record.empty() || !(table.extents.x > 0)) return false;
  float v[4] = {};
  std::size_t from = 0;
  for (float& f : v) {
    const std::size_t bar = record.find(';', from);
    if (bar == std::string::npos || !FloatText::parse(std::string_view(record).substr(from, bar - from), f))
      return false;
    from = bar + 1;
  }
  // Kept on a screen of another shape, the view would frame another part of the table: the fit holds.
  if (from != record.size() || (v[3] != 0) != engine().screen().portrait() || !(v[2] > 0)) return false;
  float size = v[2];
  if (cameraScript) {
    const Vec2 range = cameraScript->GetZoomRange();
    size = std::clamp(size, range.x, range.y);
  }
  const Vec3 lo = table.min(), hi = table.max();
  SceneNode& at = camera->node();
  at.setPosition({std::clamp(v[0], lo.x, hi.x), std::clamp(v[1], lo.y, hi.y), at.position().z});
  camera->orthographicSize = size;
  return true;
}

bool GameController::keepsOwnSave() const { return sharedTable || (puzzle && roomTableOf.get() == puzzle.get()); }

void GameController::Save() {
  if (!puzzle || keepsOwnSave()) return;
  Engine& e = engine();
  const std::string key = saveKey();
  puzzle->SaveProgress(key);
  e.prefs().setInt(key + "_hints", remainingHints);
  e.prefs().setFloat(key + "_timer", timerTime - e.time().gameTime());
  e.prefs().setFloat(playTimeKey(key), playTime);
  if (const Camera* camera = gameCamera.get(); keepView && camera && camera->orthographic && !gameFinished) {
    const Vec3 at = camera->node().position();
    e.prefs().setString(viewKey(key), FloatText::format(at.x) + ";" + FloatText::format(at.y) + ";" +
                                          FloatText::format(camera->orthographicSize) + ";" +
                                          (e.screen().portrait() ? "1" : "0") + ";");
  }
  // Whole seconds go to the statistics; the rest of a second waits for the next save.
  if (uncountedPlay_ >= 1) {
    const auto whole = static_cast<std::int32_t>(std::min(uncountedPlay_, 2.0e9f));
    PlayStatistics::AddSecondsPlayed(e.prefs(), whole);
    uncountedPlay_ -= static_cast<float>(whole);
  }
}

void GameController::LoadAudioActivity() {
  const PrefsStore& prefs = engine().prefs();
  AudioSwitch::load(prefs, AudioSwitch::kMusic, musicPlayer.get(), musicToggleUI.get());
  AudioSwitch::load(prefs, AudioSwitch::kSound, soundPlayer.get(), soundToggleUI.get());
}

void GameController::SetMusicActive(bool _enabled) {
  if (!AudioSwitch::set(engine().prefs(), AudioSwitch::kMusic, musicPlayer.get(), musicToggleUI.get(), _enabled))
    return;
  PlayMusic(musicMain, true);
}

void GameController::SetSoundActive(bool _enabled) {
  AudioSwitch::set(engine().prefs(), AudioSwitch::kSound, soundPlayer.get(), soundToggleUI.get(), _enabled);
}

void GameController::PlayMusic(const AudioClipPtr& _music, bool _loop) {
  if (!musicPlayer || !musicPlayer->enabled() || !_music) return;
  musicPlayer->loop = _loop;
  musicPlayer->clip = _music;
  musicPlayer->play();
}

void GameController::PlayMusic(const AudioClipPtr& _music) {
  if (!musicPlayer || !musicPlayer->enabled() || !_music) return;
  musicPlayer->clip = _music;
  musicPlayer->play();
}

void GameController::PlaySound(const AudioClipPtr& _sound) {
  if (!soundPlayer || !soundPlayer->enabled() || !_sound) return;
  soundPlayer->playOneShot(_sound);
}

// ---- Background ------------------------------------------------------------------------------------

void GameController::PrepareBackground(Renderer* _background) {
  if (!_background) {
    background = nullptr;
    return;
  }
  if (background) background->node().setActive(false);
  background = _background;
  background->node().setActive(true);

  // The background's own material instance: other objects drawn with the same material keep their colour.
  backgroundColor = background->material().color;
  if (backgroundTransparency < 1) {
    backgroundColor.a = backgroundTransparency;
    background->material().color = backgroundColor;
  }
  AdjustBackground();
}

void GameController::AdjustBackground() {
  if (!background || !puzzle) return;
  SceneNode& bg = background->node();
  SceneNode& root = puzzle->node();
  // Fitted once, when first attached to the puzzle.
  if (bg.parent() == &root) return;

  bg.setActive(true);
  bg.setParent(&root, true);

  if (!adjustBackground) return;
  auto* sprite = dynamic_cast<SpriteRenderer*>(background.get());
  if (!sprite) {
    engine().log().error("The background of GameController must be a sprite renderer to be fitted - check " +
                         bg.name());
    return;
  }
  if (!sprite->sprite) return;

  // Fit on the unturned puzzle, then turn the background with it.
  const Quat turn = root.localRotation();
  root.setLocalRotation(Quat::identity());

  bg.setLocalPosition({0, 0, 0.2f});
  bg.setLocalRotation(Quat::identity());
  bg.setLocalScale({1, 1, 1});

  const Box3 b = puzzle->puzzleDefaultBounds;
  Box3 r = sprite->bounds();
  const Vec3 bs = b.size(), rs = r.size();
  if (rs.x > 0 && rs.y > 0) bg.setLocalScale({bs.x / rs.x, bs.y / rs.y, 1});

  // Pivot onto the puzzle's top-left corner.
  bg.setPosition({b.min().x, b.max().y, bg.position().z});

  // A pivot elsewhere than the top-left corner: shift the picture so that its corner lands there.
  r = sprite->bounds();
  if (std::fabs(r.min().x - b.min().x) > 1 || std::fabs(r.max().y - b.max().y) > 1)
    bg.setLocalPosition(bg.localPosition() + Vec3{r.extents.x, -r.extents.y, 0});

  root.setLocalRotation(turn);
}

void GameController::ShowBackground() {
  if (!background || backgroundColor.a >= 1) return;
  backgroundColor.a = lerp(backgroundColor.a, 1.0f, engine().time().frameTime());
  background->material().color = backgroundColor;
}

}  // namespace tess
