#pragma once

#include "app/GameData.h"
#include "gameplay/GameController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <gtest/gtest.h>

#include <string>

namespace tess::test {

/// The shipped game in the headless host: the staged data tree, its build list, a phone-sized screen.
class GameKit : public ::testing::Test {
 protected:
  GameKit() {
    host.setScreenSize(360, 640);
    host.engine().log().setEcho(false);
    opened = app::GameData::open(host.engine(), TESSARINE_DATA_DIR);
  }

  Engine& engine() { return host.engine(); }
  Scene& scene() { return host.scene(); }
  const std::string& scenePath() { return host.scene().path(); }

  /// Steps until the active scene is `path`; false when it does not come within `frames`.
  bool waitForScene(const std::string& path, int frames = 600) {
    return host.stepUntil([&] { return host.scene().path() == path; }, frames);
  }

  /// A finger tap on the centre of the named UI node: down in one frame, up in the next.
  void tap(const std::string& name) {
    SceneNode* n = host.scene().find(name);
    ASSERT_NE(n, nullptr) << "no node '" << name << "' in " << scenePath();
    auto* rect = n->getComponent<UIRect>();
    ASSERT_NE(rect, nullptr) << name;
    ASSERT_TRUE(n->activeInHierarchy()) << name << " is hidden";
    const Vec2 at = rect->screenRect().center();
    host.touchDown(0, at);
    host.step();
    host.touchUp(0);
    host.step();
  }

  GameController* game() { return host.scene().findComponent<GameController>(); }
  PuzzleController* puzzle() {
    GameController* g = game();
    return g ? g->puzzle.get() : nullptr;
  }

  /// Drags the last-listed loose piece home with one finger, as a player would: the held piece keeps its
  /// offset from the finger, so the finger aims at the home place minus that offset. False when no piece
  /// was picked up.
  bool dragOnePieceHome() {
    PuzzleController* p = puzzle();
    Camera* cam = host.scene().mainCamera();
    if (!p || !cam || p->movedPieces.empty()) return false;
    const int id = p->movedPieces.back();
    const Vec2 grab = cam->worldToScreenPoint(p->pieces[static_cast<std::size_t>(id)].renderer->bounds().center).xy();
    host.touchDown(0, grab);
    host.step();
    host.touchMove(0, grab + Vec2{2, 2});
    host.step();
    const int held = p->GetCurrentPieceId();
    if (held < 0) {
      host.touchUp(0);
      host.step();
      return false;
    }
    const PuzzlePiece& piece = p->pieces[static_cast<std::size_t>(held)];
    const Vec2 from = grab + Vec2{2, 2};
    const Vec3 offset = piece.transform->position() - cam->screenToWorldPoint(Vec3(from, 0));
    const Vec3 home = p->node().transformPoint(piece.startPosition);
    const Vec2 target = cam->worldToScreenPoint(Vec3{home.x - offset.x, home.y - offset.y, 0}).xy();
    for (int k = 1; k <= 10; ++k) {
      host.touchMove(0, from + (target - from) * (static_cast<float>(k) / 10));
      host.step();
    }
    host.step(2);
    host.touchUp(0);
    host.step(40);  // the glide home, and more than a double tap's delay before the next touch
    return true;
  }

  /// Drags pieces home until none is left away from home; false when that takes too many tries.
  bool solve() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      PuzzleController* p = puzzle();
      if (!p) return false;
      if (p->movedPieces.empty()) return true;
      dragOnePieceHome();
    }
    return false;
  }

  /// Errors logged so far, one a line.
  std::string errors() {
    std::string out;
    for (const LogEntry& e : host.log().entries())
      if (e.level == LogLevel::Error) out += e.text + "\n";
    return out;
  }

  HeadlessHost host;
  bool opened = false;
};

}  // namespace tess::test
