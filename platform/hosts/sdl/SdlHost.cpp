#include "platform/hosts/sdl/SdlHost.h"

#include "platform/PrefsStore.h"
#include "platform/hosts/sdl/SceneSignature.h"
#include "platform/hosts/sdl/SdlAudio.h"
#include "platform/hosts/sdl/SdlRenderer.h"
#include "platform/services/DiskDataFolder.h"
#include "platform/services/NetSocketService.h"
#include "platform/services/PrefsFile.h"
#include "platform/services/SimulatedAdSdk.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#if __has_include("platform/services/NetRequestService.h")
#include "platform/services/NetRequestService.h"
#define TESS_SDL_HAS_NET 1
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <system_error>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace tess::sdl {

namespace {

/// The desktop's device: a link goes to the clipboard (the desktop game opens it again from its
/// command line, or pasted into its window); there is nothing to vibrate.
class SdlDevice : public Device {
 public:
  std::string linkBase() const override { return "tessarine://share"; }
  Shared share(const std::string& /*title*/, const std::string& link) override {
    return SDL_SetClipboardText(link.c_str()) == 0 ? Shared::Copied : Shared::Failed;
  }
  void vibrate(std::int32_t /*milliseconds*/) override {}
};

}  // namespace

SdlHost::SdlHost(SdlHostOptions options) : options_(std::move(options)) {
  Log& log = engine_.log();
  log.setEcho(true);
  if (options_.offscreen) {
    // Nothing here may reach for a display or a sound card.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (options_.fixedFrameTime <= 0) options_.fixedFrameTime = 1.0f / 60.0f;
  }
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a mouse is a mouse; PointerFeed makes it a finger
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    log.error(std::string("The window system did not start: ") + SDL_GetError());
    return;
  }
  sdlStarted_ = true;
  if (!options_.offscreen) {
    // Without a display the window system quietly falls back to drawing nowhere; a player would see a
    // game that runs but shows nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy") {
      log.error(
          "No display was found: the game opens a window and needs a desktop session (or run it with "
          "--offscreen --script FILE to play a script without one)");
      return;
    }
  }
  if (TTF_WasInit() == 0 && TTF_Init() != 0) log.warning(std::string("No UI text: ") + TTF_GetError());
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

  // The store comes first: it holds the size the window had last time.
  std::filesystem::path root = options_.dataRoot.empty() ? DiskDataFolder::defaultDesktopRoot() : options_.dataRoot;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  engine_.setDataFolder(std::make_unique<DiskDataFolder>(root));
  engine_.setPrefs(std::make_unique<PrefsStore>(std::make_unique<PrefsFile>(root / "prefs.store"), &log));
  if (options_.rememberWindowSize) {
    const PrefsStore& prefs = engine_.prefs();
    const int keptW = prefs.getInt(kWindowWidthKey), keptH = prefs.getInt(kWindowHeightKey);
    // A kept size out of all reason (a damaged store) is not worth a window nobody can use.
    if (keptW >= 200 && keptH >= 200 && keptW <= 16384 && keptH <= 16384) {
      options_.width = keptW;
      options_.height = keptH;
    }
  }

  const int w = std::max(1, options_.width), h = std::max(1, options_.height);
  windowedWidth_ = w;
  windowedHeight_ = h;
  if (options_.offscreen) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  } else {
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (!renderer_) {
        log.warning(std::string("No GPU renderer, drawing in software: ") + SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      }
    }
  }
  if (!renderer_) {
    log.error(std::string("Cannot draw: ") + SDL_GetError());
    return;
  }
  drawer_ = std::make_unique<SdlRenderer>(renderer_, log);

  // Services.
  if (options_.sound) {
    auto audio = std::make_unique<SdlAudio>(log);
    audio_ = audio.get();
    engine_.setAudio(std::move(audio));
  } else {
    engine_.setAudio(std::make_unique<RecordingAudioOutput>());
  }

#ifdef TESS_SDL_HAS_NET
  auto net = std::make_unique<NetRequestService>();
  net_ = net.get();
  engine_.setRequests(std::move(net));
#endif
  engine_.setSockets(makeNetSocketService(5, options_.server));
  engine_.setDevice(std::make_unique<SdlDevice>());
  // No advertising network is reachable: advertisements are simulated, shown as a panel of the game's UI.
  engine_.setAds(std::make_unique<SimulatedAdSdk>(engine_));

  float dpi = 96;
  if (window_ && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &dpi, nullptr, nullptr) == 0)
    engine_.screen().dpi = dpi;
  int ow = w, oh = h;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  engine_.screen().width = ow;
  engine_.screen().height = oh;
#ifndef __EMSCRIPTEN__
  engine_.input().setMouseAvailable(true);  // a desktop window; a phone's page has fingers
#endif
  engine_.drawHook = [this] { drawIfChanged(); };
  lastCounter_ = SDL_GetPerformanceCounter();
}

SdlHost::~SdlHost() {
  shutdown();
  engine_.drawHook = nullptr;
  drawer_.reset();
  // The mixer closes with SDL; players that go with the scene later must find nothing of it left.
  if (audio_) {
    engine_.setAudio(std::make_unique<RecordingAudioOutput>());
    audio_ = nullptr;
  }
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) {
    IMG_Quit();
    if (TTF_WasInit() > 0) TTF_Quit();
    SDL_Quit();
  }
}

void SdlHost::shutdown() {
  if (shutDown_ || !ok()) return;
  shutDown_ = true;
  if (options_.rememberWindowSize) {
    engine_.prefs().setInt(kWindowWidthKey, windowedWidth_);
    engine_.prefs().setInt(kWindowHeightKey, windowedHeight_);
  }
  engine_.quit();
  if (!engine_.prefs().save()) engine_.log().warning("The game's settings and progress could not be saved");
}

void SdlHost::setScript(InputScript script) {
  script_ = std::move(script);
  hasScript_ = true;
  scriptBase_ = frameIndex_;
  nextCommand_ = 0;
  waitedFrames_ = 0;
}

Vec2 SdlHost::windowToPixels(float x, float y) const {
  // Mouse events come in window points; the engine works in drawable pixels with y up.
  int ww = options_.width, wh = options_.height;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  int pw = ww, ph = wh;
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  const float sx = static_cast<float>(pw) / static_cast<float>(std::max(1, ww));
  const float sy = static_cast<float>(ph) / static_cast<float>(std::max(1, wh));
  return {x * sx, static_cast<float>(ph) - y * sy};
}

void SdlHost::pollEvents() {
  SDL_Event e;
  const float W = static_cast<float>(engine_.screen().width), H = static_cast<float>(engine_.screen().height);
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        running_ = false;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        engine_.suspend();
        engine_.prefs().save();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
          engine_.suspend();
          engine_.prefs().save();
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullScreen_ && e.window.data1 > 0 &&
            e.window.data2 > 0) {
          windowedWidth_ = e.window.data1;
          windowedHeight_ = e.window.data2;
        }
        // Whatever the window system did to the window, its content is drawn afresh.
        mustDraw_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The still layer's picture is gone with the device's render targets.
        drawer_->forgetStillLayer();
        mustDraw_ = true;
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          if (onFileDropped) onFileDropped(e.drop.file);
          SDL_free(e.drop.file);
        }
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat == 0 &&
            (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
          setFullScreen(!fullScreen_);
        if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
          if (char* text = SDL_GetClipboardText()) {
            if (onTextPasted && *text) onTextPasted(text);
            SDL_free(text);
          }
        }
        break;
      case SDL_TEXTINPUT:
        pointers_.type(e.text.text);
        break;
      case SDL_KEYUP:
        switch (e.key.keysym.sym) {
          case SDLK_BACKSPACE:
            pointers_.releaseKey(Key::Backspace);
            break;
          case SDLK_ESCAPE:
          case SDLK_AC_BACK:
            pointers_.releaseKey(Key::Escape);
            break;
          case SDLK_F1:
            drawer_->debugOverlay = !drawer_->debugOverlay;
            pointers_.releaseKey(Key::F1);
            break;
          case SDLK_F2:
            pointers_.releaseKey(Key::F2);
            break;
          case SDLK_F3:
            pointers_.releaseKey(Key::F3);
            break;
          case SDLK_SPACE:
            pointers_.releaseKey(Key::Space);
            break;
          case SDLK_RETURN:
            // Alt+Enter belongs to the window (full screen), not to the game.
            if (!(e.key.keysym.mod & KMOD_ALT)) pointers_.releaseKey(Key::Enter);
            break;
          default:
            break;
        }
        break;
      // A finger also arrives as a synthetic mouse event; only the finger event counts.
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          pointers_.mouseMove(windowToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID) {
          pointers_.mouseMove(windowToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          const bool down = e.type == SDL_MOUSEBUTTONDOWN;
          if (e.button.button == SDL_BUTTON_LEFT) pointers_.leftButton(down);
          if (e.button.button == SDL_BUTTON_RIGHT) pointers_.rightButton(down);
        }
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
          const float steps = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
          if (steps != 0) pointers_.wheel(steps);
        }
        break;
      case SDL_FINGERDOWN:
        pointers_.fingerDown(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x * W, (1 - e.tfinger.y) * H});
        break;
      case SDL_FINGERMOTION:
        pointers_.fingerMove(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x * W, (1 - e.tfinger.y) * H});
        break;
      case SDL_FINGERUP:
        pointers_.fingerUp(static_cast<std::int64_t>(e.tfinger.fingerId));
        break;
      default:
        break;
    }
  }
}

bool SdlHost::applyScript() {
  if (!hasScript_) return true;
  const std::span<const InputCommand> commands = script_.commandsAt(frameIndex_ - scriptBase_);
  for (; nextCommand_ < commands.size(); ++nextCommand_) {
    const InputCommand& c = commands[nextCommand_];
    switch (c.kind) {
      case InputCommand::Kind::TouchDown:
        pointers_.scriptDown(c.id, c.position);
        break;
      case InputCommand::Kind::TouchMove:
        pointers_.scriptMove(c.id, c.position);
        break;
      case InputCommand::Kind::TouchUp:
        pointers_.scriptUp(c.id);
        break;
      case InputCommand::Kind::MouseMove:
        pointers_.mouseMove(c.position);
        break;
      case InputCommand::Kind::MouseDown:
        pointers_.leftButton(true);
        break;
      case InputCommand::Kind::MouseUp:
        pointers_.leftButton(false);
        break;
      case InputCommand::Kind::KeyRelease:
        if (c.key == Key::F1) drawer_->debugOverlay = !drawer_->debugOverlay;
        pointers_.releaseKey(c.key);
        break;
      case InputCommand::Kind::Screenshot:
        pendingShots_.push_back(c.file);  // once the frame is drawn
        break;
      case InputCommand::Kind::Wait:
        if (!waitOver(c)) {
          // The script's frame comes again with the next frame; what came before the wait stays done.
          ++scriptBase_;
          return true;
        }
        break;
      case InputCommand::Kind::End:
        return false;
    }
  }
  nextCommand_ = 0;
  return true;
}

bool SdlHost::waitOver(const InputCommand& wait) {
  const std::string& state = wait.state;
  bool reached = true;
  if (state == "still")
    reached = engine_.taskCount() == 0 && engine_.pendingCallCount() == 0;
  else if (state == "paused")
    reached = engine_.time().timeScale() <= 0;
  else if (state.rfind("scene ", 0) == 0)
    reached = engine_.scene().path() == state.substr(6);
  else if (scriptState)
    reached = scriptState(state);
  if (reached) {
    waitedFrames_ = 0;
    return true;
  }
  if (++waitedFrames_ <= kMaxWaitFrames) return false;
  engine_.log().error("The script's wait for " + state + " (line " + std::to_string(wait.line) + ") gave up after " +
                      std::to_string(kMaxWaitFrames) + " frames");
  waitedFrames_ = 0;
  return true;
}

void SdlHost::awaitRequests() {
#if defined(TESS_SDL_HAS_NET) && !defined(__EMSCRIPTEN__)
  if (!net_ || net_->inFlight() == 0) return;
  // A request ends by its own time limits; past them something is stuck, and the run goes on without it.
  const auto limit = std::chrono::milliseconds(net_->settings().connectTimeoutMs + net_->settings().totalTimeoutMs);
  if (!net_->waitUntilIdle(limit)) engine_.log().warning("A picture request is still under way; the frames go on");
#else
  (void)net_;  // a page has no offscreen mode: its pictures arrive as they do for a player
#endif
}

void SdlHost::setFullScreen(bool on) {
  if (on == fullScreen_) return;
  if (window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    engine_.log().warning(std::string("Full screen could not be switched: ") + SDL_GetError());
    return;
  }
  fullScreen_ = on;
  mustDraw_ = true;
}

void SdlHost::drawIfChanged() {
  const std::uint64_t signature = options_.drawOnlyChanges ? SceneSignature::of(engine_) : 0;
  // A screenshot is taken of the frame's own drawing; the debug overlay's shapes are not in the signature.
  const bool screenshot = !pendingShots_.empty();
  drewLastFrame_ = !options_.drawOnlyChanges || mustDraw_ || screenshot || drawer_->debugOverlay || drewOverlay_ ||
                   signature != drawnSignature_;
  if (!drewLastFrame_) return;
  drawer_->draw(engine_);
  drawnSignature_ = signature;
  drewOverlay_ = drawer_->debugOverlay;  // switched off, the overlay's shapes must be drawn away once
  mustDraw_ = false;
  ++framesDrawn_;
}

bool SdlHost::frame() {
  if (!ok() || !running_) return false;
    // An undrawn frame presents nothing, so nothing paces the loop: a window waits for input instead. A
    // page cannot wait inside a frame (the browser's SDL would spin on the clock): its loop rests between
    // frames instead.
#ifndef __EMSCRIPTEN__
  if (const int rest = restMs(); rest > 0) SDL_WaitEventTimeout(nullptr, rest);
#endif
  if (options_.offscreen) awaitRequests();
  pollEvents();
  if (!running_) return false;

  // The engine's screen follows the drawable size (a resize, a move to a denser display).
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  if (ow > 0 && oh > 0) {
    engine_.screen().width = ow;
    engine_.screen().height = oh;
  }
  // UI points are window points: on a dense screen (a phone's browser, a high-DPI desktop) the drawable
  // has several pixels to each.
  int ww = 0, wh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  engine_.screen().uiScale = ww > 0 && ow > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;

  if (!applyScript()) {
    running_ = false;
    return false;
  }
  pointers_.buildFrame(engine_.input().state());
  engine_.input().state().shiftHeld = (SDL_GetModState() & KMOD_SHIFT) != 0;

  float dt = options_.fixedFrameTime;
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (dt <= 0) {
    dt = static_cast<float>(static_cast<double>(now - lastCounter_) /
                            static_cast<double>(SDL_GetPerformanceFrequency()));
    dt = std::clamp(dt, 0.0f, 0.25f);  // a stall (a dragged window, a breakpoint) is not a leap in game time
  }
  lastCounter_ = now;
  engine_.frame(dt);
#ifndef __EMSCRIPTEN__
  // Offscreen frames follow one another as fast as they can, but a game that plays with others keeps
  // to the clock the others go by: while it has a connection, a frame lasts its game time.
  if (options_.offscreen && options_.fixedFrameTime > 0 && engine_.sockets().connectionsInUse() > 0) {
    const double spent =
        static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(SDL_GetPerformanceFrequency());
    const double rest = static_cast<double>(options_.fixedFrameTime) - spent;
    if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
  }
#endif

  // Scripted screenshots belong to the frame just drawn.
  for (const std::string& file : pendingShots_)
    if (!saveScreenshot(file)) engine_.log().error("Cannot write the screenshot " + file);
  pendingShots_.clear();
  if (drewLastFrame_) SDL_RenderPresent(renderer_);
  if (audio_) audio_->tick();

  const bool confine = engine_.input().cursorConfined();
  if (window_ && confine != grabbed_) {
    SDL_SetWindowGrab(window_, confine ? SDL_TRUE : SDL_FALSE);
    grabbed_ = confine;
  }
  ++frameIndex_;
  if (engine_.quitRequested() || (frameLimit_ > 0 && frameIndex_ >= frameLimit_)) running_ = false;
  return running_;
}

int SdlHost::restMs() const {
  if (drewLastFrame_ || options_.offscreen) return 0;
  const bool busy = engine_.taskCount() > 0 || engine_.pendingCallCount() > 0 || pointers_.fingerCount() > 0;
  return busy ? 16 : 100;
}

#ifdef __EMSCRIPTEN__
namespace {
void browserFrame(void* host) {
  auto* h = static_cast<SdlHost*>(host);
  if (!h->frame()) {
    h->shutdown();
    emscripten_cancel_main_loop();
  }
}
}  // namespace
#endif

void SdlHost::run() {
#ifdef __EMSCRIPTEN__
  emscripten_set_main_loop_arg(browserFrame, this, 0, 1);
#else
  while (frame()) {
  }
  shutdown();
#endif
}

TexturePtr SdlHost::capture() const {
  if (!renderer_) return nullptr;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  TexturePtr t = TextureImage::create(w, h);
  if (!t) return nullptr;
  std::vector<Rgba8> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rows.data(), w * 4) != 0) return nullptr;
  for (int y = 0; y < h; ++y)
    std::memcpy(t->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                rows.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w),
                static_cast<std::size_t>(w) * sizeof(Rgba8));
  return t;
}

bool SdlHost::saveScreenshot(const std::string& path) const {
  if (!renderer_) return false;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  std::vector<Rgba8> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rows.data(), w * 4) != 0) return false;
  for (auto& p : rows) p.a = 255;  // a screenshot is opaque whatever the last blend left in alpha
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rows.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

TexturePtr loadPictureFile(const std::string& path, Log& log) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    log.warning("Cannot read the picture " + path + ": " + IMG_GetError());
    return nullptr;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return nullptr;
  TexturePtr t = TextureImage::create(s->w, s->h);
  if (t) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
      std::memcpy(t->data() + static_cast<std::size_t>(s->h - 1 - y) * static_cast<std::size_t>(s->w),
                  static_cast<const std::uint8_t*>(s->pixels) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch),
                  static_cast<std::size_t>(s->w) * 4);
    SDL_UnlockSurface(s);
    t->name = std::filesystem::path(path).stem().string();
    t->apply();
  }
  SDL_FreeSurface(s);
  return t;
}

}  // namespace tess::sdl
