// The game. With no arguments it opens the picture chooser; --picture PATH|URL --cols N --rows N starts
// straight into a puzzle; --offscreen --script FILE --frames N runs without a display, driven by a
// scripted input file, writing the screenshots it asks for.

#include "app/GameScene.h"
#include "platform/hosts/sdl/SdlHost.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: tessarine [--picture PATH|URL] [--cols N] [--rows N] [--rotate] [--no-shadows]\n"
               "                 [--offscreen --script FILE [--frames N]] [--size WxH] [--data FOLDER]\n"
               "                 [--assets FOLDER]\n");
}

bool number(const char* s, int& out) {
  const char* end = s + std::strlen(s);
  auto [p, ec] = std::from_chars(s, end, out);
  return ec == std::errc{} && p == end;
}

}  // namespace

int main(int argc, char** argv) {
  tess::app::GameSettings game;
  tess::sdl::SdlHostOptions host;
  std::filesystem::path assetsFolder;
  std::string script;
  int frames = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--picture" && hasValue) {
      game.picture = argv[++i];
    } else if (a == "--cols" && hasValue && number(argv[i + 1], game.cols)) {
      ++i;
    } else if (a == "--rows" && hasValue && number(argv[i + 1], game.rows)) {
      ++i;
    } else if (a == "--rotate") {
      game.rotation = true;
    } else if (a == "--no-shadows") {
      game.shadows = false;
    } else if (a == "--offscreen") {
      host.offscreen = true;
    } else if (a == "--script" && hasValue) {
      script = argv[++i];
    } else if (a == "--frames" && hasValue && number(argv[i + 1], frames) && frames >= 0) {
      ++i;
    } else if (a == "--size" && hasValue && std::sscanf(argv[i + 1], "%dx%d", &host.width, &host.height) == 2 &&
               host.width > 0 && host.height > 0) {
      ++i;
    } else if (a == "--assets" && hasValue) {
      assetsFolder = argv[++i];
    } else if (a == "--data" && hasValue) {
      host.dataRoot = argv[++i];
    } else {
      usage();
      return 2;
    }
  }
  if (host.offscreen && script.empty() && frames == 0) {
    std::fprintf(stderr, "tessarine: --offscreen needs --script FILE or --frames N, or it would never end\n");
    return 2;
  }

  std::string notFound;
  const auto assets = tess::app::Assets::find(tess::app::executablePath(argv[0]), assetsFolder, notFound);
  if (!assets) {
    std::fprintf(stderr, "tessarine: %s\n", notFound.c_str());
    return 1;
  }

  tess::sdl::SdlHost sdl(host);
  if (!sdl.ok()) return 1;
  if (!script.empty()) {
    tess::InputScript parsed = tess::InputScript::load(script);
    if (!parsed.ok()) {
      std::fprintf(stderr, "tessarine: %s:\n%s\n", script.c_str(), parsed.errorText().c_str());
      return 2;
    }
    sdl.setScript(std::move(parsed));
  }
  sdl.setFrameLimit(frames);

  tess::app::registerGameScene(sdl.engine(), *assets, game);
  if (!sdl.engine().loadSceneNow("game")) return 1;
  // A dropped file or a pasted address becomes the chooser's picture.
  auto choose = [&sdl](const std::string& where) {
    if (auto* picker = sdl.engine().scene().findComponent<tess::app::PicturePicker>()) {
      picker->ChooseExternal(where);
      picker->ShowSetup();
    }
  };
  sdl.onFileDropped = choose;
  sdl.onTextPasted = choose;
  sdl.run();
  return 0;
}
