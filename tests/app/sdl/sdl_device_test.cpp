// The desktop's device: a share link goes to the clipboard, where the desktop game (or another program)
// finds it again.
#include "OffscreenKit.h"

#include <SDL.h>

namespace tess {
namespace {

TEST(SdlDevice, AShareLinkIsCopiedToTheClipboard) {
  testkit::Offscreen o;
  Device& device = o.engine().device();
  EXPECT_EQ(device.linkBase(), "tessarine://share");
  const std::string link = "tessarine://share#puzzle=1;picture=https://h/p.png;cols=4;rows=3;seed=9;";
  EXPECT_EQ(device.share("A puzzle", link), Device::Shared::Copied);
  char* copied = SDL_GetClipboardText();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::string(copied), link);
  SDL_free(copied);
}

}  // namespace
}  // namespace tess
