// Pieces drawn as one picture: the shares of a shared texel add up, a picture composed piece by piece
// equals one composed at once, and pieces off a common grid are left to draw themselves.

#include "platform/Scene.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "puzzle/PieceMosaic.h"
#include "puzzle/PuzzlePiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tess {
namespace {

constexpr int kW = 6, kH = 4;  // each piece's picture; neighbours share two columns of texels
constexpr float kPpu = 4;

/// Three pieces in a row, 4 texels apart, 6 texels wide: columns 4 and 5 of one piece are columns 0
/// and 1 of the next, covered 200 + 55 and 0 + 255 of 255. Colours tell the pieces apart.
class Mosaic : public ::testing::Test {
 protected:
  HeadlessHost host;
  SceneNode* root = nullptr;
  std::vector<PuzzlePiece> pieces;
  MaterialPtr material = std::make_shared<Material>();

  void SetUp() override { build(); }

  void build() {
    pieces.clear();
    root = &host.scene().createNode("Root");
    for (int i = 0; i < 3; ++i) {
      TexturePtr t = TextureImage::create(kW, kH);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          int a = 255;
          if (i > 0 && x == 0) a = 55;
          if (i < 2 && x == 4) a = 200;
          if (i < 2 && x == 5) a = 0;
          t->data()[y * kW + x] = {static_cast<std::uint8_t>(80 * i), 100, static_cast<std::uint8_t>(x * 40),
                                   static_cast<std::uint8_t>(a)};
        }
      SceneNode& n = host.scene().createNode("piece_" + std::to_string(i), root);
      n.setLocalPosition({static_cast<float>(4 * i) / kPpu, 0, 0});
      n.addComponent<SpriteRenderer>().sprite = Sprite::create(t, Vec2{0, 0}, kPpu);
    }
    for (std::size_t i = 0; i < root->childCount(); ++i) pieces.emplace_back(*root->child(i), material);
  }

  /// The picture a fresh mosaic draws of `shown`.
  std::vector<Rgba8> composed(const PieceMosaic::Grid& grid, const std::vector<char>& shown) {
    PieceMosaic m;
    m.Show(grid, pieces, shown, material, *root, {}, "Fresh");
    const SpriteRenderer* r = m.GetRenderer();
    std::vector<Rgba8> out = r ? r->sprite->texture->pixels32() : std::vector<Rgba8>{};
    m.Clear();
    return out;
  }
};

TEST_F(Mosaic, SharedTexelsAddUpToWholeCoverageWithThePiecesColours) {
  const PieceMosaic::Grid grid = PieceMosaic::Measure(*root, pieces);
  ASSERT_TRUE(grid.valid());
  PieceMosaic m;
  m.Show(grid, pieces, {1, 1, 1}, material, *root, {}, "All");
  const SpriteRenderer* r = m.GetRenderer();
  ASSERT_NE(r, nullptr);
  const TextureImage& t = *r->sprite->texture;
  ASSERT_EQ(t.width(), 14);
  ASSERT_EQ(t.height(), kH);
  for (int x = 0; x < 14; ++x) {
    const Rgba8 p = t.data()[kH / 2 * 14 + x];
    EXPECT_EQ(p.a, 255) << "column " << x;
    // The most covering piece gives the colour of a shared texel.
    const int owner = x < 4 ? 0 : (x < 8 ? (x == 4 ? 0 : 1) : (x == 8 ? 1 : 2));
    EXPECT_EQ(p.r, 80 * owner) << "column " << x;
  }
  EXPECT_EQ(r->sharedMaterial(), material);
  m.Clear();
}

TEST_F(Mosaic, APictureComposedPieceByPieceEqualsOneComposedAtOnce) {
  const PieceMosaic::Grid grid = PieceMosaic::Measure(*root, pieces);
  ASSERT_TRUE(grid.valid());
  PieceMosaic m;
  // Growing, changing inside the same outline, shrinking.
  const std::vector<std::vector<char>> steps = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1},
                                                {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
  for (const auto& shown : steps) {
    m.Show(grid, pieces, shown, material, *root, {}, "Growing");
    const SpriteRenderer* r = m.GetRenderer();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sprite->texture->pixels32(), composed(grid, shown))
        << "after " << int(shown[0]) << int(shown[1]) << int(shown[2]);
  }
  m.Show(grid, pieces, {0, 0, 0}, material, *root, {}, "Growing");
  EXPECT_EQ(m.GetRenderer(), nullptr) << "nothing to draw";
  m.Clear();

  // Spanning every piece: the outline stays, and the unshown pieces' texels are left uncovered.
  PieceMosaic spanning;
  spanning.spanEveryPiece = true;
  const TextureImage* lastPicture = nullptr;
  std::uint64_t lastVersion = 0;
  std::vector<char> last;
  int partial = 0;
  for (const auto& shown : steps) {
    spanning.Show(grid, pieces, shown, material, *root, {}, "Spanning");
    const SpriteRenderer* r = spanning.GetRenderer();
    ASSERT_NE(r, nullptr);
    const TextureImage& t = *r->sprite->texture;
    ASSERT_EQ(t.width(), 14);
    if (lastPicture == &t) {
      // The device takes again only the changed pieces' part.
      int x0 = 14, x1 = 0;
      for (int i = 0; i < 3; ++i)
        if (shown[static_cast<std::size_t>(i)] != last[static_cast<std::size_t>(i)]) {
          x0 = std::min(x0, 4 * i);
          x1 = std::max(x1, 4 * i + kW);
        }
      EXPECT_EQ(t.changedSince(lastVersion), (TextureImage::Region{x0, 0, x1 - x0, kH}));
      ++partial;
    }
    lastPicture = &t;
    lastVersion = t.version();
    last = shown;
    const std::vector<Rgba8> alone = composed(grid, shown);
    // A fresh mosaic's picture starts at the first shown piece's place.
    const int from = shown[0] ? 0 : (shown[1] ? 4 : 8), width = static_cast<int>(alone.size()) / kH;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < 14; ++x) {
        const bool inside = x >= from && x - from < width;
        const std::uint8_t want = inside ? alone[static_cast<std::size_t>(y * width + x - from)].a : 0;
        EXPECT_EQ(t.data()[y * 14 + x].a, want) << x << "," << y;
      }
  }
  EXPECT_EQ(partial, static_cast<int>(steps.size()) - 1) << "the outline stays, so the picture does";
  // With no piece left to show, the picture (as large as the whole puzzle) is let go.
  const std::weak_ptr<TextureImage> held = spanning.GetRenderer()->sprite->texture;
  spanning.Show(grid, pieces, {0, 0, 0}, material, *root, {}, "Spanning");
  EXPECT_EQ(spanning.GetRenderer(), nullptr) << "nothing to draw";
  EXPECT_TRUE(held.expired()) << "nothing holds a picture of no piece";
  spanning.Clear();
}

TEST_F(Mosaic, PiecesOffACommonGridAreNotLaidOut) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"half a texel apart",
       [&] {
         root->child(1)->setLocalPosition({0.5f / kPpu + 1, 0, 0});
       }},
      {"turned at home", [&] { root->child(2)->setLocalRotation(Quat::euler(0, 0, 90)); }},
      {"another density", [&] { root->child(1)->getComponent<SpriteRenderer>()->sprite->pixelsPerUnit = 2 * kPpu; }},
  };
  for (const Case& c : cases) {
    build();
    c.change();
    std::vector<PuzzlePiece> fresh;
    for (std::size_t i = 0; i < root->childCount(); ++i) fresh.emplace_back(*root->child(i), material);
    EXPECT_FALSE(PieceMosaic::Measure(*root, fresh).valid()) << c.what;
  }
}

}  // namespace
}  // namespace tess
