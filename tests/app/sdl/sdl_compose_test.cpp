// The world painted in memory on the software renderer: the same frame drawn that way and sprite by sprite
// must match pixel for pixel (soft outlines stretched down and up, clipped at every edge, tinted, shadowed,
// faded, turned and tilted), in a few drawing calls; a sprite that cannot be painted so hands the rest of
// the frame back in order. Each comparison draws one scene state twice, so nothing moves in between.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "app/GameSettings.h"
#include "app/PicturePicker.h"
#include "gameplay/GameController.h"
#include "platform/hosts/sdl/SdlRenderer.h"
#include "puzzle/PuzzleController.h"

#include <cmath>

namespace tess {
namespace {

using namespace testkit;

struct Shots {
  TexturePtr composed, bySprite;
  sdl::SdlRenderer::Stats composedStats, bySpriteStats;
};

// The current scene drawn both ways, leaving the renderer as it found it.
Shots drawBothWays(Offscreen& o) {
  sdl::SdlRenderer& r = o.host().renderer();
  const bool was = r.composeWorld;
  Shots s;
  r.composeWorld = true;
  r.draw(o.engine());
  s.composed = o.host().capture();
  s.composedStats = r.stats();
  r.composeWorld = false;
  r.draw(o.engine());
  s.bySprite = o.host().capture();
  s.bySpriteStats = r.stats();
  r.composeWorld = was;
  return s;
}

SpriteRenderer& addPicture(Offscreen& o, TexturePtr t, Vec3 at, float pixelsPerUnit, Rgba tint = Rgba::white(),
                           int order = 0) {
  SceneNode& n = o.scene().createNode("p");
  n.setLocalPosition(at);
  SpriteRenderer& r = n.addComponent<SpriteRenderer>();
  r.sprite = Sprite::create(std::move(t), {0.5f, 0.5f}, pixelsPerUnit);
  r.color = tint;
  r.sortingOrder = order;
  return r;
}

TEST(SdlCompose, EverySpriteLookMatchesTheSpriteBySpriteDrawingInOneCall) {
  Offscreen o(320, 240);
  o.addCamera(5, {0.2f, 0.3f, 0.35f, 1});  // 24 px a unit, origin at (160, 120)
  TexturePtr soft = softPicture(37, 29), big = softPicture(120, 90), thin = softPicture(1, 9);
  // Stretched down by odd ratios, up, and 1:1; shadows beneath with the game's offset and shade.
  const float scales[] = {100, 61, 24, 13, 9.5f};
  for (int i = 0; i < 5; ++i) {
    const Vec3 at{-5.5f + static_cast<float>(i) * 2.6f, 2.0f, 0};
    addPicture(o, soft, at + Vec3{0.1f, -0.1f, 1}, scales[i], {0, 0, 0, 0.5f});
    addPicture(o, soft, at, scales[i]);
  }
  // Tints: a colour, a faded picture over the others, a 1-pixel-wide picture stretched.
  addPicture(o, big, {-3, -2, 0}, 30, {1, 0.5f, 0.25f, 0.8f});
  addPicture(o, big, {0, 0, -1}, 12, {1, 1, 1, 0.1f});
  addPicture(o, thin, {4, -3, 0}, 3);
  // Cut by each edge of the screen.
  addPicture(o, big, {-6.6f, 0, 0}, 40);
  addPicture(o, big, {6.7f, -1, 0}, 40);
  addPicture(o, big, {0, 5.1f, 0}, 35);
  addPicture(o, big, {2, -5.2f, 0}, 35);
  // Turned and tilted ones in the middle of the order, with pictures drawn after them on top.
  addPicture(o, soft, {1.5f, -1.5f, 0.5f}, 9).node().setLocalRotation(Quat::euler(0, 0, 30));
  addPicture(o, soft, {-1, -1, 0.5f}, 9, {0, 0, 0, 0.5f}).node().setLocalRotation(Quat::euler(0, 50, 10));
  addPicture(o, soft, {2, -2, 0}, 20, Rgba::white(), 1);
  // A part of a picture.
  SceneNode& part = o.scene().createNode("part");
  part.setLocalPosition({-4, -3.5f, 0});
  part.addComponent<SpriteRenderer>().sprite = Sprite::create(big, RectF{10, 30, 50, 40}, {0.5f, 0.5f}, 22);
  o.step();

  const Shots s = drawBothWays(o);
  ASSERT_TRUE(s.composed && s.bySprite);
  EXPECT_TRUE(samePixels(*s.composed, *s.bySprite));
  EXPECT_EQ(s.composedStats.composed, s.composedStats.sprites) << "every sprite was painted in memory";
  EXPECT_EQ(s.composedStats.drawCalls, 1) << "the world reaches the screen in one copy";
  EXPECT_GE(s.bySpriteStats.drawCalls, s.bySpriteStats.sprites) << "sprite by sprite, a call each";
}

TEST(SdlCompose, ASpriteThatCannotBePaintedInMemoryHandsTheRestBackInOrder) {
  Offscreen o(200, 200);
  o.addCamera(5, {0, 0, 1, 1});
  TexturePtr soft = softPicture(40, 40);
  addPicture(o, soft, {-1, 0, 0}, 20);
  // Unfiltered pictures are stretched another way by the renderer: this one and all above it are drawn
  // as before, so the soft one on top still covers it.
  TexturePtr blocky = softPicture(8, 8);
  blocky->filterMode = FilterMode::Point;
  addPicture(o, blocky, {0, 0, 0}, 4, Rgba::white(), 2);
  addPicture(o, soft, {0.5f, 0.5f, 0}, 25, {1, 1, 1, 0.7f}, 3);
  o.step();

  const Shots s = drawBothWays(o);
  ASSERT_TRUE(s.composed && s.bySprite);
  EXPECT_TRUE(samePixels(*s.composed, *s.bySprite));
  EXPECT_EQ(s.composedStats.sprites, 3);
  EXPECT_EQ(s.composedStats.composed, 1);
  EXPECT_EQ(s.composedStats.drawCalls, 3) << "the world picture, then the two sprites' copies";
}

// A real puzzle with its shadows, at rest and with a piece held (lifted and tilted) over the others.
TEST(SdlCompose, APuzzleFrameAtRestAndWhileDraggingMatchesInFewCalls) {
  Offscreen o(640, 360);
  GameController::ResetSharedPointerPosition();
  o.engine().clock().setMillisecond(417);
  app::GameSettings settings;
  settings.cols = 6;
  settings.rows = 4;
  ASSERT_TRUE(app::GameData::open(o.engine(), TESSARINE_DATA_DIR));
  ASSERT_TRUE(o.engine().loadSceneNow(app::GameData::kMakeYourOwnScene));
  ASSERT_TRUE(settings.applyTo(o.scene()));
  o.step();
  auto* picker = o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  picker->Generate();
  o.step(3);
  auto* game = o.scene().findComponent<GameController>();
  ASSERT_TRUE(game && game->puzzle);
  PuzzleController& puzzle = *game->puzzle;
  ASSERT_EQ(puzzle.pieces.size(), 24u);

  const Shots rest = drawBothWays(o);
  ASSERT_TRUE(rest.composed && rest.bySprite);
  EXPECT_TRUE(samePixels(*rest.composed, *rest.bySprite));
  EXPECT_GE(rest.composedStats.sprites, 48) << "pieces and their shadows";
  EXPECT_EQ(rest.composedStats.composed, rest.composedStats.sprites);
  // The world is one copy; the UI (the buttons over the puzzle and the trays' bar) a call or two a widget.
  EXPECT_LE(rest.composedStats.drawCalls, 32) << "the world in one copy, then the UI";
  EXPECT_GT(rest.bySpriteStats.drawCalls, rest.composedStats.sprites);

  ASSERT_FALSE(puzzle.movedPieces.empty());
  const int id = puzzle.movedPieces.back();
  Camera* cam = o.scene().mainCamera();
  const Vec2 start =
      cam->worldToScreenPoint(puzzle.pieces[static_cast<std::size_t>(id)].renderer->bounds().center).xy();
  o.host().pointers().scriptDown(0, start);
  o.step();
  o.host().pointers().scriptMove(0, {320, 180});
  o.step(5);
  ASSERT_EQ(puzzle.GetCurrentPieceId(), id) << "the piece is held";
  const Shots held = drawBothWays(o);
  ASSERT_TRUE(held.composed && held.bySprite);
  EXPECT_TRUE(samePixels(*held.composed, *held.bySprite));
  EXPECT_EQ(held.composedStats.composed, held.composedStats.sprites) << "the tilted piece too";
  EXPECT_LE(held.composedStats.drawCalls, rest.composedStats.drawCalls + 4) << "the held piece adds a call or two";
}

}  // namespace
}  // namespace tess
