#include "gameplay/GameController.h"

#include "core/MathUtil.h"
#include "gameplay/CameraController.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "puzzle/PuzzleController.h"

#include <cmath>
#include <string>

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
  t.operation("Pause", &GameController::Pause);
  t.operation("ResetPuzzle", &GameController::ResetPuzzle);
  t.operation("Restart", &GameController::Restart);
  t.operation("LoadLevel", &GameController::LoadLevel);
  t.operation("SetMusicActive", &GameController::SetMusicActive);
  t.operation("SetSoundActive", &GameController::SetSoundActive);
  t.operation("Save", &GameController::Save);
}

CameraController* GameController::GetCameraScript() const { return cameraScript.get(); }

std::string GameController::saveKey() const { return puzzle ? puzzle->node().name() : std::string(); }

void GameController::showHintCounter() {
  if (!hintCounterUI) return;
  hintCounterUI->node().setActive(remainingHints > 0);
  hintCounterUI->text = std::to_string(remainingHints);
}

// ---- Start -----------------------------------------------------------------------------------------

void GameController::onLive() {
  if (!gameCamera) gameCamera = scene().mainCamera();
  if (gameCamera) gameCamera->orthographic = true;

  cameraScript = gameCamera ? gameCamera->getComponent<CameraController>() : nullptr;

  if (!soundPlayer && (soundGrab || soundDrop || soundAssemble)) soundPlayer = &node().addComponent<AudioSource>();
  if (!musicPlayer && (musicMain || musicWin || musicLose)) musicPlayer = &node().addComponent<AudioSource>();

  if (StartPuzzle(puzzle.get())) {
    puzzle->SetPiecesActive(true);
    PrepareBackground(background.get());
  }

  Load();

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

  if (!puzzle->IsPrepared()) puzzle->Prepare();

  const bool restoresPositions = engine().prefs().hasKey(saveKey() + "_Positions") && puzzle->enablePositionSaving;
  if (!restoresPositions) {
    if (invertRules)
      puzzle->NonrandomPuzzle();
    else
      puzzle->DecomposePuzzle(false, nullptr);
  }

  puzzle->invertedRules = invertRules;
  gameFinished = false;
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

  if (puzzle && e.time().timeScale() > 0 && !gameFinished) {
    const Vec3 pointer = GetPointerPosition(gameCamera.get());

    bool drag = false;
    if (!e.input().isPointerOverUI() && e.input().mouseHeld())
      drag = cameraScript ? !cameraScript->IsCameraMoved() : true;

    const float rotation = GetRotationDirection();

    switch (puzzle->ProcessPuzzle(pointer, drag, rotation)) {
      case PuzzleState::DragPiece:
        PlaySound(soundGrab);
        break;
      case PuzzleState::ReturnPiece:
        PlaySound(soundAssemble);
        break;
      case PuzzleState::DropPiece:
        PlaySound(soundDrop);
        break;
      case PuzzleState::PuzzleAssembled:
        // The background alone shows the finished picture.
        if (background && !invertRules) puzzle->SetPiecesActive(false);
        if (winUI) winUI->setActive(true);
        PlayMusic(musicWin, false);
        gameFinished = true;
        break;
      case PuzzleState::None:
      case PuzzleState::RotatePiece:
        break;
    }
  } else if (gameFinished && (!loseUI || !loseUI->activeInHierarchy()) && !invertRules) {
    ShowBackground();
  }

  // The camera pans and zooms only while no piece is held.
  if (cameraScript && puzzle) cameraScript->setEnabled(puzzle->GetCurrentPiece() == nullptr);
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
  const Vec2 p0 = t0.position, p1 = t1.position;
  return signedAngle(p0, p1) - signedAngle(p0 - t0.deltaPosition, p1 - t1.deltaPosition);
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
  if (!puzzle) return;
  Engine& e = engine();
  e.time().setTimeScale(0);
  const std::string key = saveKey();
  puzzle->ResetProgress(key);
  remainingHints = hintLimit;
  e.prefs().setInt(key + "_hints", hintLimit);
  showHintCounter();
  puzzle->DecomposePuzzle(false, nullptr);
  e.time().setTimeScale(1);
}

void GameController::Restart() {
  Engine& e = engine();
  e.time().setTimeScale(1);
  if (puzzle) {
    const std::string key = saveKey();
    e.prefs().setString(key, "");
    e.prefs().deleteKey(key + "_Positions");
    e.prefs().setInt(key + "_hints", hintLimit);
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
  if (leaving_.restarting || leaving_.quitDone) return;
  // Only a puzzle this controller has started holds a layout worth saving: an unprepared one would
  // overwrite its saved progress with nothing.
  if (!puzzle || leaving_.startedPuzzle != puzzle.get()) return;
  Save();
  engine().prefs().save();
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
}

void GameController::Save() {
  if (!puzzle) return;
  Engine& e = engine();
  const std::string key = saveKey();
  puzzle->SaveProgress(key);
  e.prefs().setInt(key + "_hints", remainingHints);
  e.prefs().setFloat(key + "_timer", timerTime - e.time().gameTime());
}

void GameController::LoadAudioActivity() {
  PrefsStore& prefs = engine().prefs();
  if (prefs.hasKey("MusicPlayer") && musicPlayer) {
    musicPlayer->setEnabled(prefs.getInt("MusicPlayer") > 0);
    if (musicToggleUI) musicToggleUI->setIsOn(musicPlayer->enabled());
  }
  if (prefs.hasKey("SoundPlayer") && soundPlayer) {
    soundPlayer->setEnabled(prefs.getInt("SoundPlayer") > 0);
    if (soundToggleUI) soundToggleUI->setIsOn(soundPlayer->enabled());
  }
}

void GameController::SetMusicActive(bool _enabled) {
  if (!musicPlayer) return;
  musicPlayer->setEnabled(_enabled);
  if (musicToggleUI) musicToggleUI->setIsOn(_enabled);
  engine().prefs().setInt("MusicPlayer", _enabled ? 1 : 0);
  PlayMusic(musicMain, true);
}

void GameController::SetSoundActive(bool _enabled) {
  if (!soundPlayer) return;
  soundPlayer->setEnabled(_enabled);
  if (soundToggleUI) soundToggleUI->setIsOn(_enabled);
  engine().prefs().setInt("SoundPlayer", _enabled ? 1 : 0);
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
