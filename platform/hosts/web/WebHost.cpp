#include "platform/hosts/web/WebHost.h"

#include "platform/Input.h"
#include "platform/hosts/sdl/SdlRenderer.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>

namespace tess::web {

namespace {

WebHost* g_current = nullptr;

// The page's photo button centred on (x, y), shares of the canvas from its top left (negative: hidden),
// `height` high (a share of the canvas's height); `inUse`: the picked photo is the chooser's picture.
EM_JS(void, placePhotoOnPage, (double x, double y, double height, int inUse), {
  if (Module.tessPlacePhoto) Module.tessPlacePhoto(x, y, height, inUse != 0);
});

// The page hears which scene runs (it keeps a history entry for the back gesture below the first
// screen) and whether a puzzle is in play (it keeps the screen awake then).
EM_JS(void, tellPageState, (const char* scene, int playing), {
  if (Module.tessState) Module.tessState(UTF8ToString(scene), playing != 0);
});

// A link to the page's share sheet where the browser has one, else to the clipboard: 0 the sheet, 1 the
// clipboard, 2 neither. The page keeps the last link handed on (`tessShared`) for the browser tests.
EM_JS(int, shareFromPage, (const char* title, const char* link), {
  var text = UTF8ToString(link);
  Module.tessShared = text;
  if (navigator.share) {
    navigator.share({title : UTF8ToString(title), url : text}).catch(function(e) { console.warn('Not shared: ' + e); });
    return 0;
  }
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).catch(function(e) { console.warn('The link could not be copied: ' + e); });
    return 1;
  }
  return 2;
});

// A short vibration where the phone has one; the page counts them (`tessVibrations`) for the browser tests.
EM_JS(void, vibrateOnPage, (int milliseconds), {
  Module.tessVibrations = (Module.tessVibrations || 0) + 1;
  if (navigator.vibrate) navigator.vibrate(milliseconds);
});

/// The phone's share sheet, clipboard and vibration, as the page reaches them.
class PageDevice : public Device {
 public:
  // The page's own address, without its query and fragment: where a share link leads.
  std::string linkBase() const override {
    const char* address = emscripten_run_script_string("location.origin + location.pathname");
    return address ? address : "";
  }
  Shared share(const std::string& title, const std::string& link) override {
    const int how = shareFromPage(title.c_str(), link.c_str());
    return how == 0 ? Shared::Sheet : (how == 1 ? Shared::Copied : Shared::Failed);
  }
  void vibrate(std::int32_t milliseconds) override { vibrateOnPage(milliseconds); }
};

void pageFrame(void* host) {
  auto* h = static_cast<WebHost*>(host);
  if (!h->frame()) {
    h->sdl().shutdown();
    h->pageHidden();
    emscripten_cancel_main_loop();
  }
}

// When the prefs file last changed (0: there is none yet), to know when to write the folder back.
std::int64_t stampOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto when = std::filesystem::last_write_time(file, ec);
  if (ec) return 0;
  const auto size = std::filesystem::file_size(file, ec);
  return static_cast<std::int64_t>(when.time_since_epoch().count()) * 31 + static_cast<std::int64_t>(ec ? 0 : size);
}

}  // namespace

WebHost::WebHost(sdl::SdlHost& host, std::filesystem::path dataRoot) : host_(host), dataRoot_(std::move(dataRoot)) {
  g_current = this;
  prefsStamp_ = stampOf(dataRoot_ / "prefs.store");
  host_.engine().setDevice(std::make_unique<PageDevice>());
}

WebHost::~WebHost() {
  if (g_current == this) g_current = nullptr;
}

WebHost* WebHost::current() { return g_current; }

void WebHost::run() { emscripten_set_main_loop_arg(pageFrame, this, 0, 1); }

bool WebHost::frame() {
  const bool going = host_.frame();
  storeDataFolderIfChanged();
  placePhotoButton();
  if (afterFrame) afterFrame();
  tellState();
  if (going) pace();
  return going;
}

void WebHost::tellState() {
  const std::string& scene = host_.engine().scene().path();
  const int playing = puzzleInPlay && puzzleInPlay() ? 1 : 0;
  if (scene == toldScene_ && playing == toldPlaying_) return;
  toldScene_ = scene;
  toldPlaying_ = playing;
  tellPageState(scene.c_str(), playing);
}

void WebHost::back() {
  host_.pointers().releaseKey(Key::Escape);
  wake();
}

void WebHost::pace() {
  const int rest = host_.restMs();
  if (rest == restMs_) return;
  restMs_ = rest;
  if (rest > 0)
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, rest);
  else
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
}

void WebHost::wake() {
  if (restMs_ == 0) return;
  // The timer already set would run the frame late: the loop starts over at the next display frame.
  restMs_ = 0;
  emscripten_pause_main_loop();
  emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
  emscripten_resume_main_loop();
}

void WebHost::placePhotoButton() {
  std::optional<RectF> place;
  if (photoButtonPlace) place = photoButtonPlace();
  const bool inUse = place && photoInUse && photoInUse();
  const bool same = photoPlaced_ && inUse == photoInUse_ && place.has_value() == photoPlace_.has_value() &&
                    (!place || (place->x == photoPlace_->x && place->y == photoPlace_->y &&
                                place->width == photoPlace_->width && place->height == photoPlace_->height));
  if (same) return;
  photoPlaced_ = true;
  photoPlace_ = place;
  photoInUse_ = inUse;
  const Screen& screen = host_.engine().screen();
  if (!place || screen.width <= 0 || screen.height <= 0) {
    placePhotoOnPage(-1, -1, 0, 0);
    return;
  }
  // The page places it in its own pixels: the centre as a share of the canvas, from the top left.
  const double x = (static_cast<double>(place->x) + static_cast<double>(place->width) / 2) / screen.width;
  const double y = 1 - (static_cast<double>(place->y) + static_cast<double>(place->height) / 2) / screen.height;
  placePhotoOnPage(x, y, static_cast<double>(place->height) / screen.height, inUse ? 1 : 0);
}

void WebHost::pageHidden() {
  Engine& engine = host_.engine();
  engine.suspend();
  if (!engine.prefs().save()) engine.log().warning("The game's settings and progress could not be saved");
  prefsStamp_ = stampOf(dataRoot_ / "prefs.store");
  storeDataFolder();
}

void WebHost::photoPicked(const std::string& path) {
  if (onPhotoPicked) onPhotoPicked(path);
}

void WebHost::storeDataFolderIfChanged() {
  const std::int64_t stamp = stampOf(dataRoot_ / "prefs.store");
  if (stamp == prefsStamp_) return;
  prefsStamp_ = stamp;
  storeDataFolder();
}

void WebHost::storeDataFolder() {
  // Written back in the background; the page counts what is under way so that a test (or the page's
  // unload) can tell when the progress is safely stored.
  EM_ASM({
    Module.tessStoring = (Module.tessStoring || 0) + 1;
    FS.syncfs(
        false, function(err) {
          Module.tessStoring--;
          Module.tessStored = (Module.tessStored || 0) + 1;
          if (err) console.warn('The game data could not be stored in the browser: ' + err);
        });
  });
}

}  // namespace tess::web

// The page's calls into the game.
extern "C" {

EMSCRIPTEN_KEEPALIVE void tess_page_hidden() {
  if (auto* host = tess::web::WebHost::current()) host->pageHidden();
}

EMSCRIPTEN_KEEPALIVE void tess_page_wake() {
  if (auto* host = tess::web::WebHost::current()) host->wake();
}

EMSCRIPTEN_KEEPALIVE void tess_page_back() {
  if (auto* host = tess::web::WebHost::current()) host->back();
}

// `kept`: the kept files' addresses, one a line.
EMSCRIPTEN_KEEPALIVE void tess_connection(int online, const char* kept) {
  auto* host = tess::web::WebHost::current();
  if (!host || !host->onConnection) return;
  std::vector<std::string> files;
  std::string line;
  for (const char* c = kept ? kept : "";; ++c) {
    if (*c == '\n' || *c == 0) {
      if (!line.empty()) files.push_back(line);
      line.clear();
      if (*c == 0) break;
    } else {
      line += *c;
    }
  }
  host->onConnection(online != 0, std::move(files));
}

// What the last frame drew, for the browser tests and benchmarks: sprites, drawing calls, sprites shown
// from the still layer, and how many still layers were drawn so far.
EMSCRIPTEN_KEEPALIVE const char* tess_draw_stats() {
  static std::string out;
  auto* host = tess::web::WebHost::current();
  if (!host) return "{}";
  const tess::sdl::SdlRenderer::Stats& s = host->sdl().renderer().stats();
  out = "{\"sprites\":" + std::to_string(s.sprites) + ",\"drawCalls\":" + std::to_string(s.drawCalls) +
        ",\"layered\":" + std::to_string(s.layered) + ",\"layerBuilds\":" + std::to_string(s.layerBuilds) + "}";
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE void tess_photo_picked(const char* path) {
  if (auto* host = tess::web::WebHost::current(); host && path) host->photoPicked(path);
}

}  // extern "C"
