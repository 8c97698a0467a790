// The game. With no arguments it opens the build list's start scene (the splash, then the menu);
// --picture PATH|URL --cols N --rows N starts straight into a puzzle of that picture, --open LINK (or
// a share link alone) into the puzzle the link describes; --room CODE (or --open of a room link,
// "<page>#room=CODE") into the Join screen, joining that room; --offscreen
// --script FILE --frames N runs without a display, driven by a scripted input file, writing the
// screenshots it asks for.

#include "app/Assets.h"
#include "app/GameData.h"
#include "app/GameSettings.h"
#include "app/PicturePicker.h"
#include "app/RoomEntry.h"
#include "app/ScriptStates.h"
#include "app/TogetherPanel.h"
#include "core/IntText.h"
#include "gameplay/GameController.h"
#include "generation/CutStyle.h"
#include "generation/PuzzleDescription.h"
#include "platform/hosts/sdl/SdlHost.h"
#ifdef __EMSCRIPTEN__
#include "navigation/LevelManager.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/hosts/web/AssetDownloads.h"
#include "platform/hosts/web/WebHost.h"
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: tessarine [--open] LINK\n"
               "       tessarine --room CODE [--server ws://HOST:PORT/together]\n"
               "       tessarine [--picture PATH|URL] [--cols N] [--rows N] [--rotate] [--no-shadows]\n"
               "                 [--style classic|varied|squares]\n"
               "                 [--offscreen --script FILE [--frames N]] [--size WxH] [--data FOLDER]\n"
               "                 [--server ws://HOST:PORT/together]\n"
               "                 [--assets FOLDER] [--splash-shown]\n");
}

bool number(const char* s, int& out) { return tess::IntText::parse(s, out); }

/// The cutting style named `s`, by its number.
bool styleNamed(const char* s, int& out) {
  const std::optional<tess::CutStyle> style = tess::cutStyleNamed(s);
  if (style) out = static_cast<int>(*style);
  return style.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  tess::app::GameSettings game;
  tess::sdl::SdlHostOptions host;
  std::filesystem::path assetsFolder;
  std::string script;
  int frames = 0;
  bool sizeGiven = false;
  bool splashShown = false;  // the page showed the splash picture while the game downloaded
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--open" && hasValue && tess::app::RoomEntry::RoomOfLink(argv[i + 1])) {
      game.room = *tess::app::RoomEntry::RoomOfLink(argv[++i]);
    } else if (a == "--room" && hasValue) {
      game.room = argv[++i];
    } else if (a == "--open" && hasValue) {
      game.link = argv[++i];
      game.given = true;
    } else if (a.rfind("--", 0) != 0 && tess::app::RoomEntry::RoomOfLink(a)) {
      game.room = *tess::app::RoomEntry::RoomOfLink(a);
    } else if (a.rfind("--", 0) != 0 && tess::PuzzleDescription::isLink(a)) {
      game.link = a;
      game.given = true;
    } else if (a == "--picture" && hasValue) {
      game.picture = argv[++i];
      game.given = true;
    } else if (a == "--cols" && hasValue && number(argv[i + 1], game.cols)) {
      ++i;
      game.given = true;
    } else if (a == "--rows" && hasValue && number(argv[i + 1], game.rows)) {
      ++i;
      game.given = true;
    } else if (a == "--rotate") {
      game.rotation = true;
      game.given = true;
    } else if (a == "--style" && hasValue && styleNamed(argv[i + 1], game.cutStyle)) {
      ++i;
      game.given = true;
    } else if (a == "--no-shadows") {
      game.shadows = false;
      game.given = true;
    } else if (a == "--offscreen") {
      host.offscreen = true;
    } else if (a == "--script" && hasValue) {
      script = argv[++i];
    } else if (a == "--frames" && hasValue && number(argv[i + 1], frames) && frames >= 0) {
      ++i;
    } else if (a == "--size" && hasValue && std::sscanf(argv[i + 1], "%dx%d", &host.width, &host.height) == 2 &&
               host.width > 0 && host.height > 0) {
      sizeGiven = true;
      ++i;
    } else if (a == "--assets" && hasValue) {
      assetsFolder = argv[++i];
    } else if (a == "--data" && hasValue) {
      host.dataRoot = argv[++i];
    } else if (a == "--splash-shown") {
      splashShown = true;
    } else if (a == "--server" && hasValue) {
      host.server = argv[++i];
    } else {
      usage();
      return 2;
    }
  }
  // A window opens at the size the player last left it, unless a size is asked for.
  host.rememberWindowSize = !host.offscreen && !sizeGiven;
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

  tess::Engine& engine = sdl.engine();
  sdl.scriptState = [&engine](const std::string& state) { return tess::app::gameInState(engine, state); };
#ifdef __EMSCRIPTEN__
  // The page's first download leaves the level pictures out: a scene that needs one fetches it first.
  tess::SceneFileSettings files;
  files.sceneRoot = files.assetRoot = assets->root;
  auto downloads = std::make_unique<tess::web::AssetDownloads>(engine, files, "data/");
  tess::web::AssetDownloads* levelDownloads = downloads.get();
  engine.addSceneSource(std::move(downloads));
#endif
  if (!tess::app::GameData::open(engine, assets->root)) return 1;
  // A room handed to a scene that never opened (the game ended first) is not joined on a later start.
  for (const char* handed : {tess::app::TogetherPanel::kHandoverRoomKey, tess::app::TogetherPanel::kHandoverPuzzleKey,
                             tess::app::RoomEntry::kOpenKey})
    engine.prefs().deleteKey(handed);
  if (!game.room.empty()) {
    if (!tess::app::RoomEntry::OpenWith(engine, game.room, true)) return 1;
  } else if (game.given) {
    if (!engine.loadSceneNow(tess::app::GameData::kMakeYourOwnScene)) return 1;
    game.applyTo(engine.scene());
  } else if (!engine.loadSceneNow(tess::app::GameData::startScene(engine, splashShown))) {
    return 1;
  }
  // A dropped file or a pasted address becomes the chooser's picture; from a menu it opens the chooser,
  // while a level being played is left alone.
  auto choose = [&engine](const std::string& where) {
    // A room's code belongs to the Join screen, a room link opens it.
    if (auto* entry = engine.scene().findComponent<tess::app::RoomEntry>()) {
      entry->Paste(tess::app::RoomEntry::RoomOfLink(where).value_or(where));
      return;
    }
    if (const std::optional<std::string> room = tess::app::RoomEntry::RoomOfLink(where)) {
      if (!engine.scene().findComponent<tess::GameController>()) tess::app::RoomEntry::OpenWith(engine, *room);
      return;
    }
    auto* picker = engine.scene().findComponent<tess::app::PicturePicker>();
    if (!picker && !engine.scene().findComponent<tess::GameController>() &&
        engine.loadSceneNow(tess::app::GameData::kMakeYourOwnScene))
      picker = engine.scene().findComponent<tess::app::PicturePicker>();
    if (!picker) return;
    if (tess::PuzzleDescription::isLink(where)) {
      picker->OpenLink(where);
      return;
    }
    picker->ChooseExternal(where);
    picker->ShowSetup();
  };
  sdl.onFileDropped = choose;
  sdl.onTextPasted = choose;
#ifdef __EMSCRIPTEN__
  // The page's loop runs the frames after main has handed them over; the host lives on with the page.
  static tess::web::WebHost web(sdl, host.dataRoot);
  web.onPhotoPicked = [choose](const std::string& path) { choose("file://" + path); };
  // A page has no file drop or paste on a phone: while the chooser is open, the page's photo button
  // takes the place of its hint about them.
  web.photoInUse = [&engine]() {
    auto* picker = engine.scene().findComponent<tess::app::PicturePicker>();
    return picker && picker->external().rfind("file:///photos/", 0) == 0;
  };
  web.photoButtonPlace = [&engine]() -> std::optional<tess::RectF> {
    auto* picker = engine.scene().findComponent<tess::app::PicturePicker>();
    tess::SceneNode* hint = engine.scene().find("Source Hint");
    if (!picker || !hint || !picker->setupPanel || !picker->setupPanel->activeInHierarchy()) return std::nullopt;
    auto* rect = hint->getComponent<tess::UIRect>();
    if (!rect || !hint->activeInHierarchy()) return std::nullopt;
    if (auto* text = hint->getComponent<tess::UIText>()) text->text.clear();
    return rect->screenRect();
  };
  // Offline, an open level whose picture the page has not kept says so on the level select.
  web.onConnection = [levelDownloads](bool online, std::vector<std::string> kept) {
    levelDownloads->setConnection(online, std::move(kept));
  };
  web.afterFrame = [&engine, levelDownloads, marked = std::string()]() mutable {
    // Looked for once a scene and connection: a scene of a big puzzle is many thousands of nodes.
    const std::string now = engine.scene().path() + ":" + std::to_string(levelDownloads->connectionVersion());
    if (now == marked) return;
    marked = now;
    auto* levels = engine.scene().findComponent<tess::LevelManager>();
    if (!levels) return;
    const auto& buttons = levels->levelButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (!buttons[i]) continue;
      char scene[40];
      std::snprintf(scene, sizeof scene, "scenes/levels/Level%03zu", i + 1);
      const bool needs = buttons[i]->interactable && levelDownloads->needsConnection(scene);
      tess::SceneNode& button = buttons[i]->node();
      tess::SceneNode* mark = nullptr;
      for (std::size_t c = 0; c < button.childCount() && !mark; ++c)
        if (button.child(c)->name() == "Offline Mark") mark = button.child(c);
      if (!mark && !needs) continue;
      if (!mark) {
        mark = &engine.scene().createNode("Offline Mark", &button);
        auto& rect = mark->addComponent<tess::UIRect>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 0.3f};
        auto& text = mark->addComponent<tess::UIText>();
        text.text = "offline";
        text.fontSize = 10;
        text.color = {1, 0.8f, 0.45f, 1};
      }
      mark->setActive(needs);
    }
  };
  web.puzzleInPlay = [&engine]() {
    auto* game = engine.scene().findComponent<tess::GameController>();
    return game && game->isLive() && !game->IsGameFinished() && engine.time().timeScale() > 0;
  };
  web.run();
#else
  sdl.run();
#endif
  return 0;
}
