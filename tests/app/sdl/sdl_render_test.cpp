// The desktop host's drawing, offscreen: order, colour, projection of turned quads, texture uploads and
// atlas pages, the UI widgets' looks and the debug overlay. The camera shows 20 pixels per world unit
// on a 200 × 200 surface, world origin at pixel (100, 100).

#include "OffscreenKit.h"

#include "platform/DebugDraw.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/hosts/sdl/SdlRenderer.h"

#include <vector>

namespace tess {
namespace {

using namespace testkit;

struct Layer {
  Rgba8 color;
  int order;
  float z;
};
struct OrderCase {
  const char* what;
  std::vector<Layer> layers;  // in scene order, all covering the centre
  Rgba8 top;
};

TEST(SdlRender, DrawOrderFollowsSortingOrderThenDepthThenSceneOrder) {
  const std::vector<OrderCase> cases = {
      {"a higher order covers a nearer sprite", {{kRed, 1, 5}, {kGreen, 0, -5}}, kRed},
      {"within one order the nearer covers the farther", {{kGreen, 0, -1}, {kRed, 0, 3}}, kGreen},
      {"the farther is drawn first whatever the scene order", {{kRed, 0, 3}, {kGreen, 0, -1}}, kGreen},
      {"ties keep the scene order: the later covers", {{kRed, 0, 0}, {kYellow, 0, 0}}, kYellow},
      {"a negative order lies under order 0", {{kGreen, 0, 0}, {kRed, -1, -8}}, kGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Offscreen o;
    o.addCamera();
    int i = 0;
    for (const Layer& l : c.layers) o.addSprite("s" + std::to_string(i++), l.color, {0, 0, l.z}).sortingOrder = l.order;
    o.step();
    EXPECT_TRUE(near(o.pixel(100, 100), c.top));
  }
}

TEST(SdlRender, WorldPositionsMapThroughTheMainCamera) {
  Offscreen o;
  Camera& cam = o.addCamera();
  cam.node().setLocalPosition({1, 0, -10});  // the view follows the camera
  o.addSprite("a", kRed, {3, 2, 0});         // 1 unit square at (3, 2): pixels 130..150, 130..150
  o.step();
  EXPECT_TRUE(near(o.pixel(140, 140), kRed));
  EXPECT_TRUE(near(o.pixel(152, 140), kBlue));
  EXPECT_TRUE(near(o.pixel(128, 140), kBlue));
  cam.orthographicSize = 2.5f;  // zoomed in twice: the square doubles and moves out from the centre
  o.step();
  EXPECT_TRUE(near(o.pixel(175, 175), kRed));
  EXPECT_TRUE(near(o.pixel(158, 175), kBlue));
}

TEST(SdlRender, TurnedAndTiltedQuadsShowTheirProjectedCorners) {
  Offscreen o;
  o.addCamera();
  // A 2-unit square (40 px) turned 45° about z: a diamond, so the corners of its box stay empty.
  SpriteRenderer& d = o.addSprite("diamond", kRed, {-2.5f, 0, 0}, 200);
  d.node().setLocalRotation(Quat::euler(0, 0, 45));
  // The same square tilted 60° about y (a held piece's tilt): it shows half as wide.
  SpriteRenderer& t = o.addSprite("tilted", kGreen, {2.5f, 0, 0}, 200);
  t.node().setLocalRotation(Quat::euler(0, 60, 0));
  o.step();
  EXPECT_TRUE(near(o.pixel(50, 100), kRed));
  EXPECT_TRUE(near(o.pixel(50, 126), kRed)) << "the upper tip reaches 28 px above the centre";
  EXPECT_TRUE(near(o.pixel(33, 117), kBlue)) << "a corner of the box is outside the diamond";
  EXPECT_TRUE(near(o.pixel(150 + 8, 100), kGreen));
  EXPECT_TRUE(near(o.pixel(150 + 13, 100), kBlue)) << "tilted: 20 px wide, not 40";
  EXPECT_TRUE(near(o.pixel(150, 118), kGreen)) << "the height stays";
}

TEST(SdlRender, ChangedPixelsShowOnlyAfterApply) {
  Offscreen o;
  o.host().renderer().composeWorld = false;  // drawn from the device's copy, which is what uploads count
  o.addCamera();
  SpriteRenderer& r = o.addSprite("s", kRed, {0, 0, 0});
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), kRed));
  o.step();
  EXPECT_EQ(o.host().renderer().stats().uploads, 0) << "an unchanged texture is not uploaded again";
  TextureImage& tex = *r.sprite->texture;
  for (std::size_t i = 0; i < tex.pixelCount(); ++i) tex.data()[i] = kGreen;
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), kRed)) << "not applied yet";
  tex.apply();
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), kGreen));
  EXPECT_EQ(o.host().renderer().stats().uploads, 1);
}

TEST(SdlRender, TheWorldPaintedInMemoryKeepsNoDeviceCopyOfItsPictures) {
  // A piece sharing an atlas page and a picture too large for one: painted from the game's own pixels,
  // neither is copied to the device as well; drawn through SDL, both are.
  Offscreen o;
  sdl::SdlRenderer& renderer = o.host().renderer();
  renderer.composeWorld = true;
  o.addCamera();
  o.addSprite("piece", kRed, {-2.5f, 0, 0});
  o.addSprite("photo", kGreen, {2.5f, 0, 0}, 300);
  o.step();
  EXPECT_TRUE(near(o.pixel(50, 100), kRed));
  EXPECT_TRUE(near(o.pixel(150, 100), kGreen));
  EXPECT_EQ(renderer.stats().deviceBytes, 0);
  renderer.composeWorld = false;
  o.step();
  EXPECT_TRUE(near(o.pixel(50, 100), kRed));
  EXPECT_TRUE(near(o.pixel(150, 100), kGreen));
  EXPECT_GE(renderer.stats().deviceBytes, 2048LL * 2048 * 4 + 300 * 300 * 4) << "an atlas page and the photo";
}

// The ways an upright sprite can be drawn: painted into the world picture in memory (the software
// renderer's way), blitted on its own, or as two triangles (the way on a GPU).
enum class DrawWay { Composed, Blitted, Triangles };

class SdlRenderPaths : public ::testing::TestWithParam<DrawWay> {
 protected:
  static void choose(sdl::SdlRenderer& r) {
    r.composeWorld = GetParam() == DrawWay::Composed;
    r.blitUprightSprites = GetParam() == DrawWay::Blitted;
  }
};

TEST_P(SdlRenderPaths, ManySmallTexturesShareAtlasPagesAndEachShowsItsOwnPixels) {
  Offscreen o(400, 400);
  choose(o.host().renderer());
  o.addCamera(10);  // 20 px per unit again
  // 18 × 18 sprites of 30 px pictures (0.3 units, 6 px on screen) in distinct colours, plus a sprite that
  // shows only the upper half of a two-coloured picture: its rectangle must be read bottom-up.
  std::vector<Rgba8> colors;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      const Rgba8 c{static_cast<unsigned char>(20 + x * 13), static_cast<unsigned char>(20 + y * 13),
                    static_cast<unsigned char>((x * 7 + y * 11) % 256), 255};
      colors.push_back(c);
      o.addSprite("p", c, {-9 + static_cast<float>(x) * 0.5f, -9 + static_cast<float>(y) * 0.5f, 0}, 30);
    }
  TexturePtr two = TextureImage::create(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) two->data()[y * 40 + x] = y < 20 ? kRed : kGreen;  // bottom red, top green
  two->apply();
  SceneNode& half = o.scene().createNode("half");
  half.setLocalPosition({8, 8, 0});
  half.addComponent<SpriteRenderer>().sprite = Sprite::create(two, RectF{0, 20, 40, 20}, {0.5f, 0.5f}, 10);
  o.step();
  const auto& stats = o.host().renderer().stats();
  EXPECT_EQ(stats.sprites, 18 * 18 + 1);
  if (GetParam() == DrawWay::Composed)
    EXPECT_EQ(stats.composed, 18 * 18 + 1);
  else if (GetParam() == DrawWay::Blitted)
    EXPECT_EQ(stats.copies, 18 * 18 + 1);
  else
    EXPECT_LE(stats.batches, 2) << "one atlas page holds them all";
  TexturePtr shot = o.host().capture();
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) {
      const int px = 200 - 180 + x * 10, py = 200 - 180 + y * 10;
      ASSERT_TRUE(near(shot->data()[py * 400 + px], colors[static_cast<std::size_t>(y * 18 + x)], 4)) << x << ", " << y;
    }
  EXPECT_TRUE(near(shot->data()[360 * 400 + 360], kGreen)) << "the sprite's rectangle is the picture's upper half";
}

TEST_P(SdlRenderPaths, TintTimesMaterialColourIsBlendedOverWhatLiesBelow) {
  Offscreen o;
  choose(o.host().renderer());
  o.addCamera(5, {0, 0, 1, 1});
  SpriteRenderer& r = o.addSprite("tinted", kWhite, {0, 0, 0});
  r.color = {1, 0, 0, 1};
  r.material().color = {1, 1, 1, 0.5f};
  SpriteRenderer& hidden = o.addSprite("transparent", kGreen, {3, 0, 0});
  hidden.color = {1, 1, 1, 0};
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), {128, 0, 127, 255}));
  EXPECT_TRUE(near(o.pixel(160, 100), kBlue)) << "a fully transparent sprite leaves the background";
}

// A picture of mixed colours with soft spots, so that each stretched pixel depends on its neighbours.
TexturePtr patterned(int w, int h, unsigned seed) {
  TexturePtr t = TextureImage::create(w, h);
  for (int i = 0; i < w * h; ++i) {
    const unsigned v = (static_cast<unsigned>(i) + seed) * 2654435761u;
    t->data()[i] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                    static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(i % 7 == 0 ? 128 : 255)};
  }
  t->apply();
  return t;
}

void fill(TextureImage& t, TextureImage::Region r, Rgba8 c) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) t.data()[y * t.width() + x] = c;
  t.apply(r.x, r.y, r.width, r.height);
}

int differing(const TextureImage& a, const TextureImage& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.pixelCount(); ++i) n += a.data()[i] == b.data()[i] ? 0 : 1;
  return n;
}

TEST_P(SdlRenderPaths, APartlyChangedPictureShowsTheNewPixelsThereAndKeepsTheRest) {
  Offscreen o(400, 400);
  sdl::SdlRenderer& renderer = o.host().renderer();
  choose(renderer);
  o.addCamera(5);  // 40 px per unit; both pictures are stretched by 4 / 3
  // A picture too large for an atlas page, and a small one that shares a page (its border must follow).
  SpriteRenderer& big = o.addSprite("big", kWhite, {0, 2.5f, 0});
  big.sprite = Sprite::create(patterned(270, 60, 1), {0.5f, 0.5f}, 30);
  SpriteRenderer& small = o.addSprite("small", kWhite, {0, -2.5f, 0});
  small.sprite = Sprite::create(patterned(60, 60, 2), {0.5f, 0.5f}, 30);
  o.step();
  TexturePtr before = o.host().capture();
  // Two changes to each before the next frame, one of them at the picture's edge.
  fill(*big.sprite->texture, {100, 10, 30, 20}, kRed);
  fill(*big.sprite->texture, {250, 0, 20, 15}, kGreen);
  fill(*small.sprite->texture, {0, 40, 10, 20}, kYellow);
  fill(*small.sprite->texture, {20, 20, 5, 5}, kRed);
  o.step();
  TexturePtr after = o.host().capture();
  const long long partial = renderer.stats().uploadedTexels;
  if (GetParam() == DrawWay::Composed) {
    EXPECT_EQ(partial, 0) << "painted from the game's own pixels: nothing goes to the device";
  } else {
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, (270 * 60 + 62 * 62) / 2) << "only the changed parts went up again";
  }
  EXPECT_GT(differing(*before, *after), 1000) << "the changes show";

  // The same pictures as new textures, taken whole: what the screen must show.
  for (SpriteRenderer* r : {&big, &small}) {
    const TextureImage& t = *r->sprite->texture;
    auto copy = std::make_shared<TextureImage>(t.width(), t.height(), std::vector<Rgba8>(t.pixels32()));
    r->sprite = Sprite::create(copy, {0.5f, 0.5f}, 30);
  }
  o.step();
  TexturePtr fresh = o.host().capture();
  EXPECT_EQ(differing(*after, *fresh), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, SdlRenderPaths,
                         ::testing::Values(DrawWay::Composed, DrawWay::Blitted, DrawWay::Triangles), [](const auto& p) {
                           return p.param == DrawWay::Composed  ? std::string("Composed")
                                  : p.param == DrawWay::Blitted ? std::string("Blitted")
                                                                : std::string("Triangles");
                         });

struct Widgets {
  UIImage* panel;
  UIButton* button;
  UIImage* buttonFace;
  UIToggle* toggle;
  UISlider* slider;
  UIText* text;
};

Widgets buildWidgets(Offscreen& o) {
  Scene& s = o.scene();
  auto place = [&](const std::string& name, Vec2 centre, Vec2 size) -> SceneNode& {
    SceneNode& n = s.createNode(name);
    n.addComponent<UIRect>().placeCentered({0, 0}, size, centre);
    return n;
  };
  Widgets w{};
  SceneNode& p = place("panel", {50, 150}, {60, 60});
  w.panel = &p.addComponent<UIImage>();
  w.panel->color = {0, 1, 0, 1};
  SceneNode& b = place("button", {150, 150}, {60, 60});
  w.buttonFace = &b.addComponent<UIImage>();
  w.buttonFace->color = {1, 1, 1, 1};
  w.button = &b.addComponent<UIButton>();
  SceneNode& t = place("toggle", {50, 50}, {40, 40});
  w.toggle = &t.addComponent<UIToggle>();
  SceneNode& sl = place("slider", {150, 40}, {80, 20});
  w.slider = &sl.addComponent<UISlider>();
  SceneNode& tx = place("text", {150, 80}, {100, 30});
  w.text = &tx.addComponent<UIText>();
  w.text->text = "Hello";
  w.text->color = {1, 1, 0, 1};
  return w;
}

TEST(SdlRender, UIWidgetsShowTheirStates) {
  Offscreen o;
  o.addCamera(5, {0, 0, 0, 1});
  Widgets w = buildWidgets(o);
  w.toggle->setIsOnWithoutNotify(false);
  w.slider->setValueWithoutNotify(0.25f);
  o.step();
  EXPECT_TRUE(near(o.pixel(50, 150), kGreen)) << "panel";
  const Rgba8 normal = o.pixel(150, 150);
  EXPECT_TRUE(near(normal, kWhite)) << "button";
  const Rgba8 off = o.pixel(50, 50);
  const Rgba8 emptyTrack = o.pixel(150, 40);  // the slider's middle, past its value

  // Text: some pixels of the label's colour inside its box, none left of it.
  auto countYellow = [&](int x0, int x1) {
    TexturePtr shot = o.host().capture();
    int n = 0;
    for (int y = 66; y < 94; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgba8 c = shot->data()[y * 200 + x];
        n += c.r > 200 && c.g > 200 && c.b < 60;
      }
    return n;
  };
  EXPECT_GT(countYellow(100, 200), 20);
  EXPECT_EQ(countYellow(0, 99), 0);

  w.toggle->setIsOnWithoutNotify(true);
  w.slider->setValueWithoutNotify(0.75f);
  w.button->setPressed(true);
  o.step();
  EXPECT_FALSE(near(o.pixel(50, 50), off, 20)) << "a toggle that is on shows its check mark";
  EXPECT_FALSE(near(o.pixel(150, 40), emptyTrack, 20)) << "the slider's fill reaches past the middle";
  const Rgba8 pressed = o.pixel(150, 150);
  EXPECT_LT(pressed.r, normal.r - 40) << "pressed looks darker";

  w.button->setPressed(false);
  w.button->interactable = false;
  o.step();
  const Rgba8 disabled = o.pixel(150, 150);
  EXPECT_LT(disabled.r, normal.r - 60) << "disabled looks faded";
}

class DebugShapes : public Component {
 public:
  void onDebugDraw(DebugDraw& d) override { d.solidBox({0, 0, 0}, {2, 2, 0}, Rgba{1, 0, 0, 1}); }
};

// A picture stretched over the whole screen (the splash, the menu's background) shows every part where it
// belongs: red grows to the right and green upwards, on both sides of the quad's diagonal.
TEST(SdlRender, AFullScreenPictureIsDrawnWholeAcrossItsDiagonal) {
  Offscreen o(1280, 720);
  o.addCamera(5, {0, 0, 0, 1});
  constexpr int kW = 1024, kH = 576;
  TexturePtr picture = TextureImage::create(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      picture->data()[y * kW + x] =
          Rgba8{static_cast<unsigned char>(x / 4), static_cast<unsigned char>(y * 255 / kH), 0, 255};
  picture->apply();
  SceneNode& n = o.scene().createNode("splash");
  n.addComponent<UIRect>().placeCentered({0, 0}, {1280, 720}, {640, 360});
  auto& image = n.addComponent<UIImage>();
  image.sprite = Sprite::create(picture, RectF{0, 0, kW, kH}, {0.5f, 0.5f}, 100);
  image.color = {1, 1, 1, 0.999f};  // a fade's tint, as the splash has
  o.step();
  TexturePtr shot = o.host().capture();
  for (auto [x, y] : {std::pair{80, 600}, {1200, 80}, {1000, 200}, {300, 500}, {1240, 40}, {640, 360}, {1260, 700}}) {
    const Rgba8 expected{static_cast<unsigned char>(x * kW / 1280 / 4), static_cast<unsigned char>(y * 255 / 720), 0,
                         255};
    EXPECT_TRUE(near(shot->data()[y * 1280 + x], expected, 6)) << "at " << x << ", " << y;
  }
}

TEST(SdlRender, DebugShapesShowOnlyWhileF1HasSwitchedTheOverlayOn) {
  Offscreen o;
  o.addCamera();
  o.scene().createNode("debug").addComponent<DebugShapes>();
  auto pressF1 = [] {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&e);
  };
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), kBlue));
  pressF1();
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), kRed));
  EXPECT_TRUE(o.engine().input().keyReleased(Key::F1));
  pressF1();
  o.step();
  EXPECT_TRUE(near(o.pixel(100, 100), kBlue));
}

}  // namespace
}  // namespace tess
