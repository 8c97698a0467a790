#pragma once

#include "app/GameData.h"
#include "gameplay/GameController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PuzzleController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tess::test {

struct Size {
  int width, height;
};

inline std::string describe(const RectF& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}

inline bool inside(const RectF& r, const Size& s) {
  return r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= static_cast<float>(s.width) + 0.5f &&
         r.y + r.height <= static_cast<float>(s.height) + 0.5f;
}

inline bool overlap(const RectF& a, const RectF& b) {
  return a.x < b.x + b.width - 0.5f && b.x < a.x + a.width - 0.5f && a.y < b.y + b.height - 0.5f &&
         b.y < a.y + a.height - 0.5f;
}

inline void forEachInTree(SceneNode& n, const std::function<void(SceneNode&)>& visit) {
  visit(n);
  for (std::size_t i = 0; i < n.childCount(); ++i) forEachInTree(*n.child(i), visit);
}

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
    // By way of a point well away, so that a piece lying close to its place is dragged there, not
    // tapped (a tap lays a piece back where it lay).
    const float w = static_cast<float>(host.engine().screen().width);
    const Vec2 detour = from + Vec2{(from.x < 0.5f * w ? 0.2f : -0.2f) * w, 0};
    for (int k = 1; k <= 10; ++k) {
      const float t = static_cast<float>(k) / 10;
      host.touchMove(0, k <= 5 ? from + (detour - from) * (2 * t) : detour + (target - detour) * (2 * t - 1));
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

  bool shown(const std::string& name) {
    SceneNode* n = host.scene().find(name);
    return n && n->activeInHierarchy();
  }
  RectF rectOf(const std::string& name) {
    SceneNode* n = host.scene().find(name);
    auto* r = n ? n->getComponent<UIRect>() : nullptr;
    return r ? r->screenRect() : RectF{};
  }
  /// The frame of the finished picture on the screen.
  RectF pictureOnScreen() {
    Camera* cam = host.scene().mainCamera();
    const Box3 f = puzzle()->puzzleBounds;
    const Vec3 lo = cam->worldToScreenPoint(f.min()), hi = cam->worldToScreenPoint(f.max());
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  /// Shows each of `panels` alone and checks that what it draws lies inside the screen and that its
  /// buttons, sliders and toggles stay apart.
  void expectPanelsFit(const std::vector<std::string>& panels, const Size& size) {
    for (const std::string& name : panels) {
      SceneNode* panel = host.scene().find(name);
      ASSERT_NE(panel, nullptr) << name;
      for (const std::string& other : panels)
        if (SceneNode* n = host.scene().find(other)) n->setActive(other == name);
      std::vector<std::pair<std::string, RectF>> widgets;
      forEachInTree(*panel, [&](SceneNode& n) {
        auto* rect = n.getComponent<UIRect>();
        if (!rect || !n.activeInHierarchy()) return;
        const RectF r = rect->screenRect();
        if (n.getComponent<UIImage>() || n.getComponent<UIText>() || n.getComponent<UISlider>() ||
            n.getComponent<UIToggle>()) {
          EXPECT_TRUE(inside(r, size)) << n.name() << " at " << describe(r) << " in " << name;
        }
        if (n.getComponent<UIButton>() || n.getComponent<UISlider>() || n.getComponent<UIToggle>())
          widgets.emplace_back(n.name(), r);
      });
      for (std::size_t i = 0; i < widgets.size(); ++i)
        for (std::size_t j = i + 1; j < widgets.size(); ++j)
          EXPECT_FALSE(overlap(widgets[i].second, widgets[j].second))
              << widgets[i].first << " and " << widgets[j].first << " overlap in " << name;
    }
  }
  /// The whole finished picture shows on the screen, large enough to look at, under none of `covering`.
  void expectPictureInView(const Size& size, const std::vector<std::string>& covering) {
    const RectF picture = pictureOnScreen();
    EXPECT_TRUE(inside(picture, size)) << describe(picture) << " on " << size.width << " x " << size.height;
    EXPECT_GT(picture.width * picture.height, 0.1f * static_cast<float>(size.width * size.height))
        << "large enough to look at";
    for (const std::string& name : covering)
      EXPECT_FALSE(overlap(picture, rectOf(name))) << name << " " << describe(rectOf(name)) << " covers the picture "
                                                   << describe(picture) << " on " << size.width << " x " << size.height;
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
