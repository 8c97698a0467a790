// A window needs a display: without one the window system would draw nowhere and the game would run
// unseen, so the host refuses to start and says why.

#include "platform/hosts/sdl/SdlHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tess {
namespace {

TEST(SdlDisplay, AWindowWithoutADisplayIsRefusedWithTheReason) {
  // The window system's stand-in for "no display" is what it falls back to on a machine without one.
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  {
    sdl::SdlHostOptions options;
    options.offscreen = false;
    options.sound = false;
    sdl::SdlHost host(options);
    EXPECT_FALSE(host.ok());
    EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "No display was found"));
  }
  ::unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace tess
