#pragma once

// A level scene made by code, as a level file would give it: a camera, a small grid puzzle, the game
// controller with its panels, labels, toggles and clips, and optionally a background picture and the
// zoom-and-pan camera. Registered as "Level" (build index 1) after a "Menu" scene (build index 0).

#include "common/PuzzleTestKit.h"
#include "gameplay/CameraController.h"
#include "gameplay/GameController.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tess::test {

inline AudioClipPtr clip(std::string name) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->length = 1;
  return c;
}

struct LevelSetup {
  int cols = 3, rows = 3;
  bool cameraController = false;
  bool background = false;
  Vec2 backgroundPivot{0, 1};       ///< normalised; (0, 1) is the top-left corner
  Vec2 backgroundPixels{200, 100};  ///< at 100 pixels per unit: 2 × 1 world units before the fit
  float puzzleTurn = 0;             ///< degrees about z, given to the puzzle root in the scene
  bool audio = true;
  bool ui = true;
  /// Last word on the scene: change settings before the scene comes up.
  std::function<void(Scene&, GameController&, PuzzleController&)> tweak;
};

/// Builds the level into `scene` (the scene is loading: nothing runs until it comes up).
inline void buildLevel(Scene& scene, const LevelSetup& setup) {
  SceneNode& camNode = scene.createNode("Main Camera");
  camNode.setPosition({1.5f, -1.5f, -10});
  Camera& cam = camNode.addComponent<Camera>();
  cam.isMainCamera = true;
  cam.orthographic = false;  // the controller switches it on
  cam.orthographicSize = 5;
  if (setup.cameraController) camNode.addComponent<CameraController>();

  PuzzleController& puzzle = makeGridPuzzle(scene, setup.cols, setup.rows);
  if (setup.puzzleTurn != 0) puzzle.node().setLocalRotation(Quat::euler(0, 0, setup.puzzleTurn));

  SceneNode& gameNode = scene.createNode("Game");
  GameController& game = gameNode.addComponent<GameController>();
  game.puzzle = &puzzle;

  if (setup.background) {
    auto texture =
        TextureImage::create(static_cast<int>(setup.backgroundPixels.x), static_cast<int>(setup.backgroundPixels.y));
    SceneNode& bg = scene.createNode("Background");
    bg.setPosition({-20, 20, 0});
    auto& sr = bg.addComponent<SpriteRenderer>();
    sr.sprite = Sprite::create(texture, setup.backgroundPivot, 100);
    game.background = &sr;
  }

  if (setup.ui) {
    SceneNode& canvas = scene.createNode("Canvas");
    game.pauseUI = &scene.createNode("PausePanel", &canvas);
    game.winUI = &scene.createNode("WinPanel", &canvas);
    game.loseUI = &scene.createNode("LosePanel", &canvas);
    game.hintCounterUI = &scene.createNode("Hints", &canvas).addComponent<UIText>();
    game.timerCounterUI = &scene.createNode("Timer", &canvas).addComponent<UIText>();
    game.musicToggleUI = &scene.createNode("MusicToggle", &canvas).addComponent<UIToggle>();
    game.soundToggleUI = &scene.createNode("SoundToggle", &canvas).addComponent<UIToggle>();
  }

  if (setup.audio) {
    game.musicMain = clip("main");
    game.musicWin = clip("win");
    game.soundGrab = clip("grab");
    game.soundDrop = clip("drop");
    game.soundAssemble = clip("assemble");
  }

  if (setup.tweak) setup.tweak(scene, game, puzzle);
}

class LevelTest : public testing::Test {
 protected:
  HeadlessHost host;
  LevelSetup setup;

  LevelTest() {
    GameController::ResetSharedPointerPosition();
    host.engine().registerScene("Menu", [](Scene& s) { s.createNode("MenuRoot"); });
    host.engine().registerScene("Level", [this](Scene& s) { buildLevel(s, setup); });
    host.engine().setBuildList({"Menu", "Level"});
  }
  ~LevelTest() override { GameController::ResetSharedPointerPosition(); }

  Engine& engine() { return host.engine(); }
  PrefsStore& prefs() { return host.engine().prefs(); }
  void loadLevel() { ASSERT_TRUE(host.engine().loadSceneNow("Level")); }
  /// Back to the menu with an empty store, for a table of cases played one after the other. Leaving a
  /// level saves it (also to disk), so the store is cleared, and written, only once the level has gone.
  void freshStart() {
    ASSERT_TRUE(host.engine().loadSceneNow("Menu"));
    prefs().deleteAll();
    prefs().save();
    host.audio().clear();
    host.log().clear();
  }
  /// Loads the level and lets the scatter glides finish.
  void startLevel() {
    loadLevel();
    host.step(20);
  }

  GameController& game() { return *host.scene().findComponent<GameController>(); }
  PuzzleController& puzzle() { return *host.scene().findComponent<PuzzleController>(); }
  Camera& camera() { return *host.scene().findComponent<Camera>(); }
  SceneNode& node(std::string_view name) { return *host.scene().find(name); }
  AudioSource* musicPlayer() { return game().musicPlayer.get(); }
  AudioSource* soundPlayer() { return game().soundPlayer.get(); }

  Vec2 toScreen(Vec3 world) {
    const Vec3 s = camera().worldToScreenPoint(world);
    return {s.x, s.y};
  }
  Vec3 pieceCentre(int id) { return puzzle().pieces[static_cast<std::size_t>(id)].worldBounds().center; }
  /// Where the pointer must be for a held piece to sit on `world`: a held piece is raised above the finger.
  Vec3 pointerFor(Vec3 world) { return world - Vec3{0, puzzle().maxPieceSize.y * puzzle().mobileDragOffsetY, 0}; }

  /// Puts a finger on piece `id`, slides it in `moves` frames to where the piece lands on `target`, and lifts it.
  void dragPiece(int id, Vec3 target, int moves = 6) {
    const Vec2 from = toScreen(pieceCentre(id));
    const Vec2 to = toScreen(pointerFor(target));
    host.touchDown(0, from);
    host.step();
    for (int i = 1; i <= moves; ++i) {
      host.touchMove(0, from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves)));
      host.step();
    }
    host.touchUp(0);
    host.step();
  }

  int count(RecordingAudioOutput::Kind kind, const std::string& clipName) {
    int n = 0;
    for (const auto& e : host.audio().events())
      if (e.kind == kind && e.clip == clipName) ++n;
    return n;
  }
};

}  // namespace tess::test
