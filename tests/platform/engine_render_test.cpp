// The camera's screen-to-world mapping and sprite renderers' world bounds.
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tess {
namespace {

// Checks how the camera maps between screen, viewport and world, how sprite bounds follow
// placement and sprite data, and how a renderer's own material is split from a shared one. The
// fixture's helpers build cameras and sprites as top-level nodes in a headless host's scene, so
// the positions they are given are world positions. Expected values are worked out by hand and
// compared axis by axis within a tolerance. The tests that change something between questions
// depend on the order of their steps.
void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// The test framework builds a new fixture for each test, so nodes and the screen size do not carry
// over from one test to the next.
class RenderTest : public testing::Test {
 protected:
  HeadlessHost host;
  Scene& scene() { return host.scene(); }

  Camera& camera(Vec3 at, float size) {
    SceneNode& n = scene().createNode("Main Camera");
    n.setLocalPosition(at);
    auto& cam = n.addComponent<Camera>();
    cam.isMainCamera = true;
    cam.orthographicSize = size;
    return cam;
  }
  // A sprite's size in the world is its pixels divided by ppu: 200 × 100 pixels at 100 give a 2 ×
  // 1 box, which then turns about the pivot placed at the given position.
  SpriteRenderer& sprite(int w, int h, Vec2 pivot, float ppu, Vec3 at, float turnDeg) {
    SceneNode& n = scene().createNode("sprite");
    n.setLocalPosition(at);
    n.setLocalRotation(Quat::euler(0, 0, turnDeg));
    auto& r = n.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(TextureImage::create(w, h), pivot, ppu);
    return r;
  }
};

TEST_F(RenderTest, ScreenCornersAndCentreMapOntoTheVisibleArea) {
  // A wide screen (aspect 2) and a camera away from the origin: half height 5, half width 10.
  host.setScreenSize(800, 400);
  Camera& cam = camera({3, -2, -10}, 5);
  struct Case {
    Vec2 screen;
    Vec2 world;
  };
  // Screen pixels start at the lower left. For (200, 300) the shares are 0.25 and 0.75, so x = -7
  // + 0.25 * 20 = -2 and y = -7 + 0.75 * 10 = 0.5.
  const Case cases[] = {
      {{0, 0}, {-7, -7}},    {{800, 0}, {13, -7}},  {{0, 400}, {-7, 3}},
      {{800, 400}, {13, 3}}, {{400, 200}, {3, -2}}, {{200, 300}, {-2, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen.x << "," << c.screen.y);
    // The third component is the distance in front of the camera, not a world z: from -10, a
    // distance of 10 lands on z = 0, and the 4 below lands on -6.
    expectNear(cam.screenToWorldPoint({c.screen.x, c.screen.y, 10}), {c.world.x, c.world.y, 0});
    expectNear(cam.viewportToWorldPoint({c.screen.x / 800, c.screen.y / 400, 4}), {c.world.x, c.world.y, -6});
    const Vec3 back = cam.worldToScreenPoint({c.world.x, c.world.y, 0});
    EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
    EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
    EXPECT_NEAR(back.z, 10, 1e-4f);
  }
  EXPECT_FLOAT_EQ(cam.aspect(), 2.0f);
  EXPECT_FLOAT_EQ(cam.nearClipPlane, 0.3f);

  // A tall screen changes the width only.
  host.setScreenSize(300, 600);
  // The aspect is now 0.5, so the half width is 2.5 while the half height stays 5. Distance 0
  // gives a point in the camera's own plane, z = -10.
  expectNear(cam.screenToWorldPoint({300, 600, 0}), {3 + 2.5f, -2 + 5, -10});
}

TEST_F(RenderTest, MainCameraIsTheFirstLiveOneMarkedMain) {
  EXPECT_EQ(scene().mainCamera(), nullptr);
  // Made first but not marked as main, so the search has to pass over it.
  scene().createNode("side").addComponent<Camera>();
  Camera& main = camera({0, 0, -10}, 5);
  EXPECT_EQ(scene().mainCamera(), &main);
  // A disabled main camera gives null; the unmarked camera does not take its place.
  main.setEnabled(false);
  EXPECT_EQ(scene().mainCamera(), nullptr);
  main.setEnabled(true);
  // Switching off the node hides the camera just as well, although the component itself is enabled
  // again.
  main.node().setActive(false);
  EXPECT_EQ(scene().mainCamera(), nullptr);
}

TEST_F(RenderTest, SpriteBoundsCoverTheTurnedRectangle) {
  struct Case {
    const char* what;
    int w, h;
    Vec2 pivot;
    float ppu;
    Vec3 at;
    float turn;
    Vec3 min, max;
  };
  const float d = 1.5f * std::sqrt(0.5f);  // half diagonal reach of a 2 × 1 box turned by 45°
  // A quarter turn sends (x, y) to (-y, x). The top-left pivot box spans x 0..2 and y -1..0, so
  // turned it spans x 0..1 and y 0..2.
  const Case cases[] = {
      {"centre pivot", 200, 100, {0.5f, 0.5f}, 100, {5, 5, 2}, 0, {4, 4.5f, 2}, {6, 5.5f, 2}},
      {"centre pivot, quarter turn", 200, 100, {0.5f, 0.5f}, 100, {5, 5, 2}, 90, {4.5f, 4, 2}, {5.5f, 6, 2}},
      {"top-left pivot", 200, 100, {0, 1}, 100, {0, 0, 0}, 0, {0, -1, 0}, {2, 0, 0}},
      {"top-left pivot, quarter turn", 200, 100, {0, 1}, 100, {0, 0, 0}, 90, {0, 0, 0}, {1, 2, 0}},
      {"top-left pivot, half turn", 200, 100, {0, 1}, 100, {1, 1, 0}, 180, {-1, 1, 0}, {1, 2, 0}},
      {"eighth turn", 200, 100, {0.5f, 0.5f}, 100, {0, 0, 0}, 45, {-d, -d, 0}, {d, d, 0}},
      {"pixels per unit", 64, 32, {0.5f, 0}, 32, {0, 0, 0}, 0, {-1, 0, 0}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Box3 b = sprite(c.w, c.h, c.pivot, c.ppu, c.at, c.turn).bounds();
    expectNear(b.min(), c.min);
    expectNear(b.max(), c.max);
  }
}

TEST_F(RenderTest, SpriteBoundsFollowAScaledParentAndASubRectangle) {
  SceneNode& parent = scene().createNode("parent");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalScale({2, 2, 1});
  SceneNode& n = scene().createNode("piece", &parent);
  n.setLocalPosition({1, 0, 0});
  auto& r = n.addComponent<SpriteRenderer>();
  // Only the 50 × 100 rectangle counts, not the 256 × 256 texture: 0.5 × 1 units, doubled by the
  // parent to 1 × 2, hence extents of 0.5 and 1. Where the rectangle sits in the texture does not
  // shift the box.
  r.sprite = Sprite::create(TextureImage::create(256, 256), RectF{64, 64, 50, 100}, {0.5f, 0.5f}, 100);
  const Box3 b = r.bounds();
  expectNear(b.center, {12, 0, 0});
  expectNear(b.extents, {0.5f, 1, 0});
  EXPECT_TRUE(b.contains({12.5f, 1, 0}));  // a corner of the box
}

TEST_F(RenderTest, SpriteBoundsFollowEveryChangeAfterTheyWereAsked) {
  // Asked once before each change: what was worked out for the last question must not be answered again.
  SceneNode& table = scene().createNode("table");
  SceneNode& parent = scene().createNode("parent", &table);
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalScale({2, 2, 1});
  SceneNode& n = scene().createNode("piece", &parent);
  n.setLocalPosition({1, 0, 0});
  auto& r = n.addComponent<SpriteRenderer>();
  r.sprite = Sprite::create(TextureImage::create(256, 256), RectF{64, 64, 50, 100}, {0.5f, 0.5f}, 100);
  struct Step {
    const char* what;
    std::function<void()> change;
    Vec3 center, extents;
  };
  // The changes add up, so each expected box depends on all the steps before it; inserting or
  // reordering one alters the numbers that follow.
  const Step steps[] = {
      {"as made", [] {}, {12, 0, 0}, {0.5f, 1, 0}},
      {"own place",
       [&] {
         // The parent doubles the local offset: 10 + 2 * 2 = 14.
         n.setLocalPosition({2, 0, 0});
       },
       {14, 0, 0},
       {0.5f, 1, 0}},
      {"parent's place",
       [&] {
         parent.setLocalPosition({20, 0, 0});
       },
       {24, 0, 0},
       {0.5f, 1, 0}},
      {"grandparent's place",
       [&] {
         table.setLocalPosition({0, 5, 0});
       },
       {24, 5, 0},
       {0.5f, 1, 0}},
      {"parent's turn",
       [&] {
         // The offset (4, 0) from the parent turns into (0, 4), so the centre goes from (24, 5) to
         // (20, 9), and the two extents swap.
         parent.setLocalRotation(Quat::euler({0, 0, 90}));
       },
       {20, 9, 0},
       {1, 0.5f, 0}},
      {"rectangle changed in place", [&] { r.sprite->rect.width = 100; }, {20, 9, 0}, {1, 1, 0}},
      {"pivot changed in place",
       [&] {
         // With the pivot in the corner, the centre of the 2 × 2 box lies (1, 1) away from the
         // node, which the quarter turn makes (-1, 1): (20, 9) becomes (19, 10).
         r.sprite->pivot = {0, 0};
       },
       {19, 10, 0},
       {1, 1, 0}},
      {"pixels per unit changed in place", [&] { r.sprite->pixelsPerUnit = 50; }, {18, 11, 0}, {2, 2, 0}},
      {"another sprite",
       [&] {
         r.sprite = Sprite::create(TextureImage::create(100, 100), {0.5f, 0.5f}, 100);
       },
       {20, 9, 0},
       {1, 1, 0}},
      {"moved out of the parent, keeping its place", [&] { n.setParent(nullptr, true); }, {20, 9, 0}, {1, 1, 0}},
      {"the old parent moves without it",
       [&] {
         // The node has left this parent, so the box must stay; a result still tied to the old
         // chain would move.
         parent.setLocalPosition({0, 0, 0});
       },
       {20, 9, 0},
       {1, 1, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    // Asking here also sets up the next step, whose change must then replace an answer already
    // given.
    const Box3 b = r.bounds();
    expectNear(b.center, s.center);
    expectNear(b.extents, s.extents);
  }
}

TEST_F(RenderTest, OwnMaterialIsAPrivateCopyMadeOnFirstUse) {
  auto& a = sprite(4, 4, {0.5f, 0.5f}, 100, {}, 0);
  auto& b = sprite(4, 4, {0.5f, 0.5f}, 100, {}, 0);
  auto shared = std::make_shared<Material>();
  shared->color = Rgba(1, 0, 0, 1);
  a.setSharedMaterial(shared);
  b.setSharedMaterial(shared);
  EXPECT_FALSE(a.hasOwnMaterial());
  // The first call makes the copy, so merely reading through material() already parts this
  // renderer from the shared one.
  Material& own = a.material();
  EXPECT_TRUE(a.hasOwnMaterial());
  EXPECT_EQ(&a.material(), &own);  // made once
  own.color = Rgba(0, 1, 0, 1);
  EXPECT_EQ(shared->color, Rgba(1, 0, 0, 1));
  EXPECT_EQ(b.sharedMaterial()->color, Rgba(1, 0, 0, 1));
  // Null selects the default sprite material instead of leaving the renderer without one.
  a.setSharedMaterial(nullptr);
  EXPECT_EQ(a.sharedMaterial(), Material::defaultSprite());
}

}  // namespace
}  // namespace tess
