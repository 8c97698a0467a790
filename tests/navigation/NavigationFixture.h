#pragma once

// A headless game with a small build list of test scenes made by code. Every scene of the list holds
// one node named after the scene, so a test sees where it went; `addScene` lets a test give a scene
// content of its own.

#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tess::test {

class NavigationTest : public testing::Test {
 protected:
  static constexpr int kWidth = 1000, kHeight = 500;

  HeadlessHost host;
  std::map<std::string, std::function<void(Scene&)>> content;

  NavigationTest() { host.setScreenSize(kWidth, kHeight); }

  Engine& engine() { return host.engine(); }
  PrefsStore& prefs() { return host.engine().prefs(); }
  const std::string& where() { return host.scene().path(); }

  /// Registers `path`; its content is the node `path` plus what `build` adds (set before the scene loads).
  void addScene(const std::string& path, std::function<void(Scene&)> build = {}) {
    if (build) content[path] = std::move(build);
    engine().registerScene(path, [this, path](Scene& s) {
      s.createNode(path);
      if (auto it = content.find(path); it != content.end()) it->second(s);
    });
  }
  void setBuild(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
      if (!content.count(p)) addScene(p);
    engine().setBuildList(paths);
  }

 public:
  /// A button filling a small square around `anchor` (fractions of the screen).
  static UIButton& button(Scene& s, const std::string& name, Vec2 anchor, SceneNode* parent = nullptr) {
    SceneNode& n = s.createNode(name, parent);
    n.addComponent<UIRect>().placeCentered(anchor, {40, 40});
    return n.addComponent<UIButton>();
  }

 protected:
  void tap(Vec2 anchor) {
    host.touchDown(0, {anchor.x * kWidth, anchor.y * kHeight});
    host.step();
    host.touchUp(0);
    host.step();
  }
  bool loggedError() { return host.log().containsPart(LogLevel::Error, ""); }
};

}  // namespace tess::test
