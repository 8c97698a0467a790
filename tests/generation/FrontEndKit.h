#pragma once

// A level scene for the run-time generation front end: a camera, a game controller, a generator and the
// front end, wired together.

#include "GenerationKit.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/Camera.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/ImageCodec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tess::test {

const char* const kWrongSource = "Probably this is wrong external source: ";
const char* const kReminder =
    "DON'T FORGET: the path should starts from 'http://'(for online image) or from 'file://'(for local)";

/// A level scene with a camera, a game controller, a generator and the front end, wired together.
class FrontEnd : public ::testing::Test {
 protected:
  HeadlessHost host;
  SceneNode& cameraNode = host.scene().createNode("Main Camera");
  Camera& camera = cameraNode.addComponent<Camera>();
  SceneNode& gameNode = host.scene().createNode("Game");
  GameController& game = gameNode.addComponent<GameController>();
  SceneNode& generatorNode = host.scene().createNode("Generator");
  PuzzleGenerator_Runtime& gen = generatorNode.addComponent<PuzzleGenerator_Runtime>();
  SceneNode& frontNode = host.scene().createNode("Front");
  RuntimeGeneration& front = frontNode.addComponent<RuntimeGeneration>();

  void SetUp() override {
    host.setScreenSize(2000, 800);
    camera.isMainCamera = true;
    cameraNode.setPosition({0, 0, -10});
    gen.subElement = test::shippedKnob();
    ASSERT_NE(gen.subElement, nullptr);
    front.puzzleGenerator = Ref<PuzzleGenerator_Runtime>(&gen);
    front.gameController = Ref<GameController>(&game);
    GameController::ResetSharedPointerPosition();
  }

  std::vector<SceneNode*> roots(const std::string& prefix) {
    std::vector<SceneNode*> out;
    for (std::size_t i = 0; i < host.scene().rootCount(); ++i) {
      SceneNode* n = host.scene().root(i);
      if (n->name().rfind(prefix, 0) == 0 && !n->markedForDestroy()) out.push_back(n);
    }
    return out;
  }

  /// Writes `picture` as a PNG in the host's folder and returns its file:// address.
  std::string pictureFile(const TextureImage& picture, const std::string& name) {
    const auto path = host.folder() / (name + ".png");
    const std::vector<std::uint8_t> png = ImageCodec::encodePng(picture);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return "file://" + path.string();
  }

  /// Steps frames (with a little real time for the download threads) until `done` holds.
  template <class F>
  bool stepUntil(F done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      host.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

}  // namespace tess::test
