// The still layers of a renderer drawing through SDL's triangles: a table that stands still is shown from
// a picture drawn once, and whatever changes (a piece moved above or among the others, a tint, a
// repainted picture, the view) shows exactly as a frame drawn sprite by sprite shows it.

#include "OffscreenKit.h"

#include "platform/hosts/sdl/SdlRenderer.h"

#include <cmath>
#include <functional>
#include <vector>

namespace tess {
namespace {

using namespace testkit;

// Tests that reusing a picture of sprites that stand still never alters what is on screen. Each
// parameterised case builds a fresh table, draws it once with layers off as the reference, then
// with layers on until one is in use. It then applies a single change and draws the changed table
// both ways, expecting equal pixels. The renderer's settings and stats are shared state between
// these draws, so the order of the draws matters.
int differing(const TextureImage& a, const TextureImage& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.pixelCount(); ++i) n += a.data()[i] == b.data()[i] ? 0 : 1;
  return n;
}

// A table of 48 overlapping soft pieces, each with a shadow drawn beneath all of them, in the renderer's
// triangles, with layers made for tables this small.
struct Table {
  Offscreen o{240, 180};
  // Pieces only, in creation order; the scene's nodes hold the components, so these pointers are
  // good only while `o` lives.
  std::vector<SpriteRenderer*> pieces;
  Table() {
    sdl::SdlRenderer& r = o.host().renderer();
    // With both other ways of drawing upright sprites off, the sprites go through triangles.
    r.composeWorld = false;
    r.blitUprightSprites = false;
    r.stillLayerMinSprites = 16;
    r.stillLayerMinRun = 8;
    o.addCamera(5, {0.2f, 0.3f, 0.35f, 1});
    for (int i = 0; i < 48; ++i) {
      // Columns are 1.55 units apart and rows 1.3, while the smallest picture is 31 / 17 = 1.82 by
      // 27 / 17 = 1.59 units, so neighbours overlap. Depth falls with i, so a later piece covers
      // an earlier one.
      const Vec3 at{-6.0f + static_cast<float>(i % 8) * 1.55f, -3.5f + static_cast<float>(i / 8) * 1.3f,
                    -0.001f * static_cast<float>(i + 1)};
      TexturePtr t = softPicture(31 + i % 5, 27 + i % 3, static_cast<unsigned>(i));
      SceneNode& shadow = o.scene().createNode("shadow");
      shadow.setLocalPosition(at + Vec3{0.12f, -0.12f, 1});
      SpriteRenderer& s = shadow.addComponent<SpriteRenderer>();
      s.sprite = Sprite::create(t, {0.5f, 0.5f}, 17);
      s.color = {0, 0, 0, 0.45f};
      // Keeps every shadow under every piece, since sorting order is compared before depth.
      s.sortingOrder = -1;
      SceneNode& piece = o.scene().createNode("piece");
      piece.setLocalPosition(at);
      SpriteRenderer& p = piece.addComponent<SpriteRenderer>();
      p.sprite = Sprite::create(t, {0.5f, 0.5f}, 17);
      pieces.push_back(&p);
    }
  }
  sdl::SdlRenderer& renderer() { return o.host().renderer(); }
  TexturePtr draw() {
    renderer().draw(o.engine());
    return o.host().capture();
  }
};

struct Change {
  // Also the test's name suffix, so it must be unique and made of letters and digits.
  const char* what;
  std::function<void(Table&)> apply;
  bool layerStays;  // the layer holds none of what changed, and is shown on
};

class SdlStillLayer : public ::testing::TestWithParam<Change> {};

TEST_P(SdlStillLayer, WhatChangesShowsAsInAFrameDrawnSpriteBySprite) {
  Table t;
  sdl::SdlRenderer& r = t.renderer();
  const std::size_t sprites = 2 * t.pieces.size();
  r.stillLayer = false;
  const TexturePtr direct = t.draw();
  r.stillLayer = true;
  // This frame's picture is not needed: the table has to be drawn unchanged before the next frame
  // can come from a layer.
  t.draw();
  const TexturePtr still = t.draw();
  EXPECT_EQ(r.stats().layered, static_cast<int>(sprites)) << "a table that stood still is shown from a layer";
  EXPECT_TRUE(samePixels(*still, *direct));
  EXPECT_TRUE(samePixels(*t.draw(), *direct)) << "and again";

  GetParam().apply(t);
  const TexturePtr changed = t.draw();
  // Copied, because the reference draw below replaces the renderer's counts.
  const sdl::SdlRenderer::Stats stats = r.stats();
  r.stillLayer = false;
  const TexturePtr reference = t.draw();
  EXPECT_TRUE(samePixels(*changed, *reference));
  // Guards against an empty pass: a change nobody can see would match the reference even from an
  // outdated layer.
  EXPECT_GT(differing(*changed, *still), 20) << "the change shows";
  if (GetParam().layerStays) {
    EXPECT_GT(stats.layered, 0);
    // Fewer than all 96 sprites, as the changed one must be drawn outside the layer.
    EXPECT_LT(stats.layered, static_cast<int>(sprites));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SdlStillLayer,
                         ::testing::Values(Change{"TheTopPieceMoved",
                                                  [](Table& table) {
                                                    // Piece 47 is the nearest, so everything else can
                                                    // stay in one picture beneath it.
                                                    SceneNode& n = table.pieces.back()->node();
                                                    n.setLocalPosition(n.localPosition() + Vec3{-0.7f, -0.4f, 0});
                                                  },
                                                  true},
                                           Change{"APieceBelowOthersMoved",
                                                  [](Table& table) {
                                                    // Piece 9 lies under later neighbours such as 10 and
                                                    // 17, and its depth is kept.
                                                    SceneNode& n = table.pieces[9]->node();
                                                    n.setLocalPosition(n.localPosition() + Vec3{0.4f, 0.3f, 0});
                                                  },
                                                  false},
                                           Change{"APieceWasTinted",
                                                  [](Table& table) {
                                                    table.pieces[20]->color = {1, 0.4f, 0.4f, 1};
                                                  },
                                                  false},
                                           Change{"APiecesPictureWasRepainted",
                                                  [](Table& table) {
                                                    // The shadow of piece 20 uses this texture too.
                                                    TextureImage& img = *table.pieces[20]->sprite->texture;
                                                    for (int y = 8; y < 20; ++y)
                                                      for (int x = 8; x < 20; ++x)
                                                        img.data()[y * img.width() + x] = kYellow;
                                                    // Written pixels show only once applied; 8 + 12 = 20
                                                    // matches the loops' bounds.
                                                    img.apply(8, 8, 12, 12);
                                                  },
                                                  false},
                                           Change{"TheViewMoved",
                                                  [](Table& table) {
                                                    SceneNode& cam = table.o.scene().mainCamera()->node();
                                                    // At 18 pixels per unit this is 5.4 by 1.8 pixels,
                                                    // not a whole-pixel shift.
                                                    cam.setLocalPosition(cam.localPosition() + Vec3{0.3f, 0.1f, 0});
                                                  },
                                                  false}),
                         [](const ::testing::TestParamInfo<Change>& change) { return std::string(change.param.what); });

}  // namespace
}  // namespace tess
