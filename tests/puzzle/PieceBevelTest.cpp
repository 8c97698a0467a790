#include "PuzzleFixture.h"

#include "core/Quat.h"
#include "platform/SpriteRenderer.h"
#include "puzzle/PieceBevel.h"

namespace tess::test {
namespace {

class Bevel : public PuzzleFixture {
 protected:
  static constexpr int kSide = 40;
  static constexpr unsigned char kGrey = 128;

  /// Two opaque grey pieces; piece 0 lies away from home, piece 1 at home.
  void SetUp() override {
    make(2, 1);
    for (std::size_t c = 0; c < puzzle->node().childCount(); ++c) {
      auto t = TextureImage::create(kSide, kSide);
      for (std::size_t i = 0; i < t->pixelCount(); ++i) t->data()[i] = Rgba8{kGrey, kGrey, kGrey, 255};
      puzzle->node().child(c)->getComponent<SpriteRenderer>()->sprite = Sprite::create(t, {0.5f, 0.5f}, kSide);
    }
    puzzle->Prepare();
    puzzle->bevel = true;
    place(0, {5, 5, 0});
  }
  SpriteRenderer& renderer(int id) { return *piece(id).getComponent<SpriteRenderer>(); }
  /// The shown grey at texel (x, y) of piece `id` (rows from the bottom).
  int shown(int id, int x, int y) {
    const SpriteRenderer& r = renderer(id);
    return r.drawn()->texture->data()[y * kSide + x].r;
  }
};

TEST_F(Bevel, LoosePiecesAreLitFromTheUpperLeftAndTheLightStaysPutAsTheyTurn) {
  host.step();
  ASSERT_TRUE(renderer(0).look);
  const int top = shown(0, kSide / 2, kSide - 1), bottom = shown(0, kSide / 2, 0);
  const int left = shown(0, 0, kSide / 2), right = shown(0, kSide - 1, kSide / 2);
  EXPECT_GT(top, kGrey);
  EXPECT_GT(left, kGrey);
  EXPECT_LT(bottom, kGrey);
  EXPECT_LT(right, kGrey);
  EXPECT_EQ(shown(0, kSide / 2, kSide / 2), kGrey);  // the middle lies flat
  EXPECT_EQ(renderer(0).sprite->texture->data()[0].r, kGrey) << "the piece's own picture is left alone";
  EXPECT_FALSE(renderer(1).look) << "a placed piece is part of the seamless picture";

  // Half a turn: the edge that was at the top now faces away from the light.
  piece(0).setRotation(Quat::euler(0, 0, 180));
  host.step();
  EXPECT_LT(shown(0, kSide / 2, kSide - 1), kGrey);
  EXPECT_GT(shown(0, kSide / 2, 0), kGrey);
  // A quarter turn counter-clockwise: the piece's right edge faces up.
  piece(0).setRotation(Quat::euler(0, 0, 90));
  host.step();
  EXPECT_GT(shown(0, kSide - 1, kSide / 2), kGrey);
  EXPECT_LT(shown(0, 0, kSide / 2), kGrey);

  // Home again, the piece shows its own picture; and with the bevel off, no piece is lit.
  place(1, {-5, 5, 0});
  puzzle->ReturnPiece(0, 0);
  host.step();
  EXPECT_FALSE(renderer(0).look);
  ASSERT_TRUE(renderer(1).look);
  puzzle->bevel = false;
  host.step();
  EXPECT_FALSE(renderer(1).look);
}

}  // namespace
}  // namespace tess::test
