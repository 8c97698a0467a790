#include "platform/TextureImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace tess {
namespace {

TEST(TextureImage, SharedPixelsAreUsedInPlaceAndCopiesHaveTheirOwn) {
  // Two textures side by side in one block, as a cut lays out its pieces.
  auto block = std::shared_ptr<Rgba8>(new Rgba8[10], std::default_delete<Rgba8[]>());
  for (int i = 0; i < 10; ++i) block.get()[i] = Rgba8{static_cast<unsigned char>(i), 0, 0, 255};
  std::weak_ptr<Rgba8> watch = block;
  auto first = std::make_shared<TextureImage>(2, 2, std::shared_ptr<Rgba8>(block, block.get()));
  TextureImage second(3, 2, std::shared_ptr<Rgba8>(block, block.get() + 4));
  block.reset();

  EXPECT_EQ(second.data()[0].r, 4);
  EXPECT_EQ(second.getPixel(2, 1), TextureImage::toRgba(Rgba8{9, 0, 0, 255}));
  second.setPixel(0, 0, Rgba{1, 1, 1, 1});
  EXPECT_EQ(first->data()[3].r, 3) << "a texture writes only its own stretch of the block";

  TextureImage copy = second;
  copy.setPixel(1, 0, Rgba{0, 0, 0, 0});
  EXPECT_NE(copy.data(), second.data());
  EXPECT_EQ(second.data()[1].r, 5) << "the copy's writes stay in the copy";
  EXPECT_EQ(copy.pixels32().size(), 6u);
  EXPECT_EQ(copy.width(), 3);

  // The block lives as long as the last texture in it.
  const std::vector<Rgba8> kept = second.pixels32();
  TextureImage moved = std::move(second);
  EXPECT_EQ(moved.pixels32(), kept);
  first.reset();
  EXPECT_FALSE(watch.expired());
  moved = TextureImage(1, 1);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace tess
