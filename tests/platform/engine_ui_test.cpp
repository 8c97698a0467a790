// Screen-space UI: what counts as "over the UI", clicks from mouse and touch, and event bindings.
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UILandscape.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// The operations a scene binds its widgets to.
class UiTarget : public Component {
 public:
  int pings = 0;
  std::int32_t total = 0;
  std::vector<bool> flags;
  std::vector<float> levels;
  std::vector<std::string> names;
  void Ping() { ++pings; }
  void Add(std::int32_t n) { total += n; }
  void SetFlag(bool on) { flags.push_back(on); }
  void SetLevel(float v) { levels.push_back(v); }
  void Named(const std::string& s) { names.push_back(s); }
};

TESS_COMPONENT(UiTarget) {
  t.operation("Ping", &UiTarget::Ping);
  t.operation("Add", &UiTarget::Add);
  t.operation("SetFlag", &UiTarget::SetFlag);
  t.operation("SetLevel", &UiTarget::SetLevel);
  t.operation("Named", &UiTarget::Named);
}

class UiTest : public testing::Test {
 protected:
  HeadlessHost host;
  UiTarget* target = nullptr;

  void SetUp() override {
    host.setScreenSize(800, 600);
    target = &host.scene().createNode("target").addComponent<UiTarget>();
  }
  Scene& scene() { return host.scene(); }
  bool overUI() { return host.engine().input().isPointerOverUI(); }

  // A widget node: a rectangle of `size` pixels centred at `centre`, with a hit image.
  SceneNode& widget(const char* name, Vec2 centre, Vec2 size, SceneNode* parent = nullptr) {
    SceneNode& n = scene().createNode(name, parent);
    n.addComponent<UIRect>().placeCentered({0, 0}, size, centre);
    n.addComponent<UIImage>();
    return n;
  }
  void click(Vec2 at) {
    host.mouseMove(at);
    host.mouseDown();
    host.step();
    host.mouseUp();
    host.step();
  }
};

TEST_F(UiTest, RectanglesFollowAnchorsAndTheParentRectangle) {
  SceneNode& panel = scene().createNode("panel");
  auto& pr = panel.addComponent<UIRect>();
  pr.anchorMin = {0.5f, 0};
  pr.anchorMax = {1, 0.5f};
  pr.offsetMin = {10, 20};
  pr.offsetMax = {-10, -20};
  EXPECT_EQ(pr.screenRect(), (RectF{410, 20, 380, 260}));
  SceneNode& inner = scene().createNode("inner", &panel);
  auto& ir = inner.addComponent<UIRect>();
  ir.placeCentered({0.5f, 0.5f}, {100, 50});
  EXPECT_EQ(ir.screenRect(), (RectF{550, 125, 100, 50}));
}

TEST_F(UiTest, OffsetsArePointsThatTheScreensUIScaleTurnsIntoPixels) {
  // A dense screen: the same panel in the same place, twice as many pixels; anchors stay fractions.
  host.engine().screen().uiScale = 2;
  SceneNode& panel = scene().createNode("panel");
  auto& pr = panel.addComponent<UIRect>();
  pr.anchorMin = {0.5f, 0};
  pr.anchorMax = {1, 0.5f};
  pr.offsetMin = {10, 20};
  pr.offsetMax = {-10, -20};
  EXPECT_EQ(pr.screenRect(), (RectF{420, 40, 360, 220}));
  SceneNode& inner = scene().createNode("inner", &panel);
  auto& ir = inner.addComponent<UIRect>();
  ir.placeCentered({0.5f, 0.5f}, {100, 50}, {5, 0});
  EXPECT_EQ(ir.screenRect(), (RectF{510, 100, 200, 100}));
  // A click lands on the scaled widget, not where its point size alone would put it.
  widget("w", {100, 100}, {40, 40});
  host.mouseMove({230, 230});
  host.step();
  EXPECT_TRUE(overUI());
}

// A landscape placement holds while the screen is as wide as tall or wider, for drawing and for taps, from
// the frame the screen turns; upright the rectangle's own placement holds. A child follows its parent's.
TEST_F(UiTest, ANodeTakesItsLandscapePlacementWhileTheScreenIsWide) {
  SceneNode& bar = scene().createNode("bar");
  auto& rect = bar.addComponent<UIRect>();
  rect.placeCentered({0.5f, 1}, {200, 100}, {0, -60});  // upright: a box under the top edge
  auto& wide = bar.addComponent<UILandscape>();
  wide.anchorMin = {0, 1};
  wide.anchorMax = {1, 1};
  wide.offsetMin = {10, -40};  // wide: a thin row along the top
  wide.offsetMax = {-10, -4};
  bar.addComponent<UIImage>();
  bar.addComponent<UIButton>().onClick.bind(*target, "Ping");
  SceneNode& label = scene().createNode("label", &bar);
  label.addComponent<UIRect>();

  struct Case {
    int width, height;
    RectF expected;
  };
  for (const Case& c :
       {Case{600, 800, {200, 690, 200, 100}}, Case{800, 600, {10, 560, 780, 36}}, Case{700, 700, {10, 660, 680, 36}}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    host.setScreenSize(c.width, c.height);
    EXPECT_EQ(rect.screenRect(), c.expected);
    EXPECT_EQ(label.getComponent<UIRect>()->screenRect(), c.expected);
    const int before = target->pings;
    click({c.expected.x + 5, c.expected.y + 5});
    EXPECT_EQ(target->pings, before + 1) << "a tap at the placement shown presses the button";
  }
  // Upright, the row along the top is not where the button is.
  host.setScreenSize(600, 800);
  click({20, 780});
  EXPECT_EQ(target->pings, 3);
  // A switched-off landscape placement leaves the rectangle's own in every shape.
  wide.setEnabled(false);
  host.setScreenSize(800, 600);
  EXPECT_EQ(rect.screenRect(), (RectF{300, 490, 200, 100}));
}

TEST_F(UiTest, PointerOverUIComesFromLiveElementsThatTakeInput) {
  SceneNode& panel = widget("panel", {100, 100}, {100, 100});
  SceneNode& label = scene().createNode("label");
  label.addComponent<UIRect>().placeCentered({0, 0}, {100, 100}, {400, 100});
  label.addComponent<UIText>().text = "Score";  // text ignores the pointer unless asked to

  struct Case {
    Vec2 at;
    bool over;
  };
  const Case cases[] = {{{100, 100}, true},  {{50, 50}, true},    {{150, 150}, true},
                        {{151, 100}, false}, {{400, 100}, false}, {{700, 500}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    host.mouseMove(c.at);
    host.step();
    EXPECT_EQ(overUI(), c.over);
  }

  host.mouseMove({100, 100});
  panel.setActive(false);
  host.step();
  EXPECT_FALSE(overUI());
  panel.setActive(true);
  panel.getComponent<UIImage>()->raycastTarget = false;
  host.step();
  EXPECT_FALSE(overUI());
  panel.getComponent<UIImage>()->raycastTarget = true;
  panel.getComponent<UIRect>()->setEnabled(false);
  host.step();
  EXPECT_FALSE(overUI());

  // A finger counts as the pointer too.
  host.mouseMove({700, 500});
  host.touchDown(0, {400, 100});
  label.getComponent<UIText>()->raycastTarget = true;
  host.step();
  EXPECT_TRUE(overUI());
}

TEST_F(UiTest, ButtonClicksOnPressAndReleaseOverIt) {
  SceneNode& n = widget("button", {200, 300}, {120, 40});
  auto& button = n.addComponent<UIButton>();
  button.onClick.bind(*target, "Add", std::int32_t{5});
  button.onClick.bind(*target, "Ping");
  int heard = 0;
  button.onClick.addListener([&heard](const Argument&) { ++heard; });

  click({210, 310});
  EXPECT_EQ(target->total, 5);
  EXPECT_EQ(target->pings, 1);
  EXPECT_EQ(heard, 1);

  // Held but not yet released: no click, the pressed look shows.
  host.mouseMove({200, 300});
  host.mouseDown();
  host.step(3);
  EXPECT_TRUE(button.pressed());
  EXPECT_EQ(target->pings, 1);
  // Released elsewhere: no click.
  host.mouseMove({600, 300});
  host.mouseUp();
  host.step();
  EXPECT_FALSE(button.pressed());
  EXPECT_EQ(target->pings, 1);

  // Pressed elsewhere and released over it: no click either.
  host.mouseMove({600, 300});
  host.mouseDown();
  host.step();
  host.mouseMove({200, 300});
  host.mouseUp();
  host.step();
  EXPECT_EQ(target->pings, 1);

  // A finger tap clicks as the mouse does.
  host.touchDown(0, {190, 295});
  host.step();
  host.touchUp(0);
  host.step();
  EXPECT_EQ(target->pings, 2);
  EXPECT_EQ(target->total, 10);

  // Not interactable, or switched off: no click.
  button.interactable = false;
  click({200, 300});
  button.interactable = true;
  n.setActive(false);
  click({200, 300});
  EXPECT_EQ(target->pings, 2);
}

TEST_F(UiTest, TheTopmostOfOverlappingButtonsTakesTheClick) {
  // Later in scene order is drawn on top.
  auto& below = widget("below", {300, 300}, {200, 200}).addComponent<UIButton>();
  auto& above = widget("above", {300, 300}, {50, 50}).addComponent<UIButton>();
  below.onClick.bind(*target, "Add", std::int32_t{1});
  above.onClick.bind(*target, "Add", std::int32_t{100});
  click({300, 300});
  EXPECT_EQ(target->total, 100);
  click({380, 380});
  EXPECT_EQ(target->total, 101);
}

TEST_F(UiTest, APanelOnTopKeepsTheButtonsBelowItFromBeingPressedButAButtonsOwnPartsPressIt) {
  auto& below = widget("below", {300, 300}, {100, 100}).addComponent<UIButton>();
  below.onClick.bind(*target, "Add", std::int32_t{1});
  // A button whose picture and caption, drawn over it as its children, take the pointer themselves.
  SceneNode& own = widget("own", {600, 300}, {100, 100});
  own.addComponent<UIButton>().onClick.bind(*target, "Add", std::int32_t{10});
  widget("own picture", {50, 50}, {60, 60}, &own);  // centred on the button
  SceneNode& caption = scene().createNode("own caption", &own);
  caption.addComponent<UIRect>().placeCentered({0, 0}, {80, 30}, {50, 50});
  caption.addComponent<UIText>().raycastTarget = true;
  SceneNode& panel = widget("panel", {300, 300}, {200, 200});  // later in scene order: on top

  click({300, 300});
  EXPECT_EQ(target->total, 0) << "the panel covers the button";
  EXPECT_TRUE(overUI());
  click({600, 300});
  EXPECT_EQ(target->total, 10) << "the button's own picture and caption stand for it";
  panel.setActive(false);
  click({300, 300});
  EXPECT_EQ(target->total, 11);
}

TEST_F(UiTest, ToggleReportsItsNewStateThroughTheWidgetValue) {
  SceneNode& n = widget("toggle", {400, 300}, {40, 40});
  auto& toggle = n.addComponent<UIToggle>();
  EXPECT_TRUE(toggle.isOn());
  toggle.onValueChanged.bindWidgetValue(*target, "SetFlag");
  toggle.onValueChanged.bind(*target, "Named", std::string("music"));

  click({400, 300});
  EXPECT_FALSE(toggle.isOn());
  click({400, 300});
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(target->flags, (std::vector<bool>{false, true}));
  EXPECT_EQ(target->names, (std::vector<std::string>{"music", "music"}));

  toggle.setIsOn(true);  // no change, no report
  toggle.setIsOnWithoutNotify(false);
  EXPECT_EQ(target->flags.size(), 2u);
  toggle.setIsOn(true);
  EXPECT_EQ(target->flags, (std::vector<bool>{false, true, true}));
}

TEST_F(UiTest, SliderReportsItsValueThroughTheWidgetValue) {
  SceneNode& n = widget("slider", {400, 100}, {200, 20});  // the track runs from x 300 to 500
  auto& slider = n.addComponent<UISlider>();
  slider.onValueChanged.bindWidgetValue(*target, "SetLevel");
  slider.onValueChanged.bind(*target, "Add", std::int32_t{1});

  host.mouseMove({350, 100});
  host.mouseDown();
  host.step();
  EXPECT_NEAR(slider.value(), 0.25f, 1e-5f);
  host.mouseMove({450, 100});
  host.step();
  EXPECT_NEAR(slider.value(), 0.75f, 1e-5f);
  host.mouseMove({900, 100});  // dragged past the end
  host.mouseUp();
  host.step();
  EXPECT_FLOAT_EQ(slider.value(), 1.0f);
  ASSERT_EQ(target->levels.size(), 3u);
  EXPECT_NEAR(target->levels[0], 0.25f, 1e-5f);
  EXPECT_NEAR(target->levels[1], 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(target->levels[2], 1.0f);
  EXPECT_EQ(target->total, 3);

  slider.minValue = 0;
  slider.maxValue = 10;
  slider.wholeNumbers = true;
  slider.setValue(3.6f);
  EXPECT_FLOAT_EQ(slider.value(), 4);
  slider.setValue(12);
  EXPECT_FLOAT_EQ(slider.value(), 10);
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 1);
  slider.setValue(10);  // unchanged: no report
  EXPECT_EQ(target->levels, (std::vector<float>{target->levels[0], target->levels[1], 1.0f, 4.0f, 10.0f}));
  slider.setValueWithoutNotify(2);
  EXPECT_EQ(target->levels.size(), 5u);
}

TEST_F(UiTest, BindingsToGoneTargetsOrUnknownOperationsAreSkipped) {
  UIEvent ev;
  SceneNode& gone = scene().createNode("gone");
  auto& other = gone.addComponent<UiTarget>();
  ev.bind(other, "Ping");
  ev.bind(*target, "NoSuchOperation");
  ev.bind(*target, "Ping");
  gone.destroy();
  host.step();
  ev.invoke();
  EXPECT_EQ(target->pings, 1);
  EXPECT_TRUE(host.log().containsPart(LogLevel::Error, "NoSuchOperation"));

  // A fixed argument of another numeric kind is converted to what the operation takes.
  UIEvent conv;
  conv.bind(*target, "Add", 2.0f);
  conv.bind(*target, "SetLevel", std::int32_t{3});
  conv.invoke();
  EXPECT_EQ(target->total, 2);
  EXPECT_EQ(target->levels, std::vector<float>{3.0f});
}

}  // namespace
}  // namespace tess
