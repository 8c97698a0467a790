// Scene files: a damaged or hostile scene file is either refused with a message or builds a scene that
// runs. A scene that loads runs a few frames in the headless host, then every button it holds is
// pressed once, with a frame after each press, as a player tapping around would.
#include "platform/Engine.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Serves the fuzz input as the scene "fuzz"; pictures and sounds come from fuzz/data.
class InputScene : public tess::SceneSource {
 public:
  explicit InputScene(tess::SceneFileSettings settings) : files_(std::move(settings)) {}
  bool canLoad(const std::string& path) const override { return path == "fuzz"; }
  bool build(const std::string&, tess::Scene& scene, std::string& error) override {
    return files_.buildFromText(text, "fuzz.scene.json", scene, error);
  }
  std::string text;

 private:
  tess::SceneFileSource files_;
};

struct World {
  tess::HeadlessHost host;
  InputScene* input = nullptr;

  World() {
    tess::SceneFileSettings settings;
    settings.sceneRoot = TESSARINE_FUZZ_DIR "/data";
    settings.assetRoot = TESSARINE_FUZZ_DIR "/data";
    auto source = std::make_unique<InputScene>(settings);
    input = source.get();
    host.engine().addSceneSource(std::move(source));
    host.engine().registerScene("empty", [](tess::Scene&) {});
    host.setScreenSize(800, 600);
    // TESSARINE_FUZZ_LOG=1 prints what the game logs, to see what an input does.
    if (std::getenv("TESSARINE_FUZZ_LOG")) host.log().setEcho(true);
  }
};

World& world() {
  static World* w = new World();  // kept for the whole run: the engine outlives every input
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  w.input->text.assign(reinterpret_cast<const char*>(data), size);
  w.host.log().clear();
  if (w.host.engine().loadSceneNow("fuzz")) {
    w.host.step(3);
    std::vector<tess::Ref<tess::UIButton>> buttons;
    w.host.scene().forEachNode([&](tess::SceneNode& n) {
      if (auto* b = n.getComponent<tess::UIButton>()) buttons.emplace_back(b);
    });
    for (const auto& b : buttons) {
      // A press may have ended the scene or removed the button.
      if (tess::UIButton* button = b.get()) {
        button->onClick.invoke();
        w.host.step(1);
      }
    }
  } else if (w.host.log().entries().empty()) {
    std::fprintf(stderr, "scene file fault: a refused scene file gives no message\n");
    std::abort();
  }
  w.host.engine().loadSceneNow("empty");
  w.host.log().clear();
  return 0;
}
