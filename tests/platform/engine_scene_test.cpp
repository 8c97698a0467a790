// The scene graph: placement in the world, re-parenting and copying subtrees.
#include "core/MathUtil.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIButton.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tess {
namespace {

// Checks the scene graph: world placement through parents, cached matrices, re-parenting, active
// state and the copying of subtrees. Nodes are built in a headless host's scene, and the results
// are compared with hand-worked positions and angles. Rotations are compared by the absolute value
// of their dot product, because q and -q describe the same turn. LinkHolder carries references, a
// plain value and a callable operation, so that the copy test can follow each of them from the
// template into the copy.
bool sameRotation(Quat a, Quat b) { return std::fabs(dot(a.normalized(), b.normalized())) > 1.0f - 1e-5f; }

void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Each test gets its own host and therefore an empty scene, which lets tests reuse node names and
// count roots and children exactly.
class SceneGraphTest : public testing::Test {
 protected:
  HeadlessHost host;
  Scene& scene() { return host.scene(); }
};

TEST_F(SceneGraphTest, WorldPlacementFollowsTheParentChain) {
  SceneNode& parent = scene().createNode("parent");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
  parent.setLocalScale({2, 2, 2});
  SceneNode& child = scene().createNode("child", &parent);
  child.setLocalPosition({1, 0, 0});
  child.setLocalRotation(Quat::angleAxis(30, {0, 0, 1}));

  // Scale comes first, then the turn, then the move: (1, 0) grows to (2, 0), turns to (0, 2) and
  // ends at (10, 2).
  expectNear(child.position(), {10, 2, 0});
  EXPECT_NEAR(child.rotation().eulerAngles().z, 120.0f, 1e-3f);
  expectNear(child.lossyScale(), {2, 2, 2});
  expectNear(parent.transformPoint({1, 0, 0}), {10, 2, 0});
  expectNear(parent.inverseTransformPoint({10, 2, 0}), {1, 0, 0});
  // Half a unit doubled is one unit, pointing at 90 + 30 = 120°; cos 120° = -sin 30° and sin 120°
  // = cos 30°.
  expectNear(child.transformPoint({0.5f, 0, 0}), {10 - std::sin(30 * kDeg2Rad), 2 + std::cos(30 * kDeg2Rad), 0});

  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{-3, 7, 2}, Vec3{0.25f, -0.5f, -9}}) {
    expectNear(child.transformPoint(child.inverseTransformPoint(p)), p);
    expectNear(child.inverseTransformPoint(child.transformPoint(p)), p);
  }

  // Setting the world position solves for the local one: (10, 4) lies (0, 4) from the parent,
  // turned back that is (4, 0), and divided by the scale it is (2, 0).
  child.setPosition({10, 4, 0});
  expectNear(child.localPosition(), {2, 0, 0});
  // To have no turn in the world, the child must undo its parent's 90°.
  child.setRotation(Quat::identity());
  EXPECT_TRUE(sameRotation(child.localRotation(), Quat::angleAxis(-90, {0, 0, 1})));

  // A rotation written from raw components is stored as a unit one.
  child.setLocalRotation({0, 0, 2, 2});
  // The components passed in have a squared length of 8, so storing them as they came would fail
  // here.
  EXPECT_NEAR(child.localRotation().sqrNorm(), 1.0f, 1e-6f);
}

TEST_F(SceneGraphTest, CachedWorldMatricesFollowEveryChangeAboveThem) {
  // Each step reads the grandchild's world matrix first, so that a cache kept past the change shows.
  SceneNode& top = scene().createNode("top");
  SceneNode& middle = scene().createNode("middle", &top);
  SceneNode& leaf = scene().createNode("leaf", &middle);
  SceneNode& other = scene().createNode("other");
  other.setLocalPosition({0, 100, 0});
  leaf.setLocalPosition({1, 0, 0});
  // Reads through the matrix rather than position(), so that the cached matrix itself is put to
  // the test.
  const auto leafAt = [&] { return leaf.localToWorldMatrix().transformPoint({0, 0, 0}); };
  struct Step {
    const char* what;
    std::function<void()> change;
    Vec3 expected;
  };
  // Each step builds on the ones before it, and the expected place is that of the leaf, which is
  // never changed itself.
  const Step steps[] = {
      {"nothing yet", [] {}, {1, 0, 0}},
      {"top moves",
       [&] {
         top.setLocalPosition({10, 0, 0});
       },
       {11, 0, 0}},
      {"middle turns",
       [&] {
         // The leaf's offset (1, 0) turns into (0, 1) around the middle node, which stays at (10,
         // 0).
         middle.setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
       },
       {10, 1, 0}},
      {"top grows",
       [&] {
         // Growing the top doubles the leaf's offset, from (0, 1) to (0, 2), but not the top's own
         // position.
         top.setLocalScale({2, 2, 2});
       },
       {10, 2, 0}},
      {"a node elsewhere moves",
       [&] {
         other.setLocalPosition({5, 5, 5});
       },
       {10, 2, 0}},
      {"middle moves under another parent", [&] { middle.setParent(&other, false); }, {5, 6, 5}},
      {"the new parent moves by its world place",
       [&] {
         // Under this parent the top's scale no longer applies, while the middle node's own turn
         // does, so the leaf sits at offset (0, 1).
         other.setPosition({0, 0, 0});
       },
       {0, 1, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The result is dropped on purpose: the call only fills the cache before the change.
    leafAt();
    step.change();
    expectNear(leafAt(), step.expected);
    // Position and matrix must agree, whichever way a caller asks.
    expectNear(leaf.position(), step.expected);
  }
}

TEST_F(SceneGraphTest, ReparentingKeepsWorldPlacement) {
  SceneNode& turned = scene().createNode("turned");
  turned.setLocalPosition({3, 4, 1});
  turned.setLocalRotation(Quat::euler(0, 0, 90));
  // All scales here are uniform. Under a parent with uneven scale and a turn, a world placement
  // cannot in general be kept by a local position, rotation and scale.
  turned.setLocalScale({2, 2, 2});
  SceneNode& other = scene().createNode("other");
  other.setLocalPosition({-5, 1, 0});
  other.setLocalRotation(Quat::euler(0, 0, -37));
  other.setLocalScale({0.5f, 0.5f, 0.5f});
  SceneNode& inner = scene().createNode("inner", &other);
  inner.setLocalPosition({1, 1, 0});
  inner.setLocalRotation(Quat::euler(0, 0, 200));

  SceneNode& n = scene().createNode("n");
  n.setLocalPosition({1, 1, 0});
  n.setLocalRotation(Quat::euler(0, 0, 30));
  const Vec3 worldPos = n.position();
  const Quat worldRot = n.rotation();

  // The node goes from each parent straight to the next without being reset, so an error in one
  // move would carry into the later ones. The null entry stands for the top of the scene.
  for (SceneNode* target : {&turned, &inner, static_cast<SceneNode*>(nullptr), &other}) {
    SCOPED_TRACE(target ? target->name() : std::string("top of the scene"));
    n.setParent(target);
    EXPECT_EQ(n.parent(), target);
    expectNear(n.position(), worldPos);
    EXPECT_TRUE(sameRotation(n.rotation(), worldRot));
    // Beneath the first target, which has scale 2, this needs a local scale of 0.5.
    expectNear(n.lossyScale(), {1, 1, 1});
    EXPECT_NEAR(n.rotation().eulerAngles().z, 30.0f, 1e-2f);
  }
  // The node is appended as the new parent's last child.
  ASSERT_EQ(other.childCount(), 2u);
  EXPECT_EQ(other.child(1), &n);
  n.setParent(nullptr);
  EXPECT_EQ(scene().root(scene().rootCount() - 1), &n);
  EXPECT_EQ(other.childCount(), 1u);

  // Without keepWorld the local values stay and the world placement changes.
  n.setParent(&turned, false);
  // The node was at the top of the scene just before, where local and world position are the same.
  expectNear(n.localPosition(), worldPos);
  // The local (1, 1) doubles to (2, 2), turns by 90° to (-2, 2) and is added to the parent's (3,
  // 4).
  expectNear(n.position(), {3 - 2, 4 + 2, 1});
}

TEST_F(SceneGraphTest, ReparentingRefusesCycles) {
  SceneNode& a = scene().createNode("a");
  SceneNode& b = scene().createNode("b", &a);
  // Placing a node under its own child, or under itself as below, is ignored and leaves both links
  // as they were.
  a.setParent(&b);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_EQ(b.parent(), &a);
  a.setParent(&a);
  EXPECT_EQ(a.parent(), nullptr);
}

TEST_F(SceneGraphTest, TurningInOwnSpaceAndAboutAPoint) {
  SceneNode& n = scene().createNode("n");
  n.setLocalRotation(Quat::euler(90, 0, 0));
  n.rotateLocal({0, 0, 90});
  // local · Euler(e): the new turn happens in the node's own (already tilted) frame.
  EXPECT_TRUE(sameRotation(n.localRotation(), Quat::euler(90, 0, 0) * Quat::euler(0, 0, 90)));
  // The node's z turn acts first and takes +x to +y, then the 90° tilt about x takes +y to +z. In
  // the opposite order +x would end at +y.
  expectNear(n.localRotation().rotate({1, 0, 0}), {0, 0, 1});

  SceneNode& m = scene().createNode("m");
  m.setLocalPosition({3, 1, 2});
  m.setLocalRotation(Quat::euler(0, 0, 10));
  m.rotateAround({1, 1, 0}, {0, 0, 1}, 90);
  // From the pivot (1, 1) the node lies at (2, 0), which turns into (0, 2) and gives (1, 3). The z
  // of 2 stays, since the axis runs along z, and the node's own angle grows from 10° to 100°.
  expectNear(m.position(), {1, 3, 2});
  EXPECT_NEAR(m.rotation().eulerAngles().z, 100.0f, 1e-3f);
}

TEST_F(SceneGraphTest, ActiveInHierarchyNeedsEveryAncestor) {
  SceneNode& a = scene().createNode("a");
  SceneNode& b = scene().createNode("b", &a);
  SceneNode& c = scene().createNode("c", &b);
  EXPECT_TRUE(c.activeInHierarchy());
  a.setActive(false);
  // The node's own flag is untouched by an inactive ancestor; only the combined state changes.
  EXPECT_TRUE(c.activeSelf());
  EXPECT_FALSE(c.activeInHierarchy());
  a.setActive(true);
  b.setActive(false);
  EXPECT_FALSE(c.activeInHierarchy());
  EXPECT_TRUE(a.activeInHierarchy());
  // Moving out from under the inactive node is enough to make this one active again, with no call
  // to setActive on it.
  c.setParent(&a);
  EXPECT_TRUE(c.activeInHierarchy());
  EXPECT_EQ(b.siblingIndex(), 0);
  EXPECT_EQ(c.siblingIndex(), 1);
  EXPECT_TRUE(c.isDescendantOf(a));
  EXPECT_FALSE(c.isDescendantOf(b));
  EXPECT_EQ(a.findChild("c"), &c);
  EXPECT_EQ(scene().find("c"), &c);
  EXPECT_EQ(scene().find("nobody"), nullptr);
}

// Holds references into and out of its own subtree, as the puzzle's components do.
class LinkHolder : public Component {
 public:
  Ref<SceneNode> inner;
  Ref<SceneNode> outer;
  Ref<LinkHolder> peer;
  std::vector<Ref<SceneNode>> list;
  std::int32_t value = 0;
  // These counters are not registered as fields below, yet the copy carries them over and counts
  // on from the template's numbers.
  int created = 0, lives = 0;
  void onCreate() override { ++created; }
  void onLive() override { ++lives; }
  void Touch() { ++value; }
};

// The operation's registered name is what the button's binding in the copy test refers to.
TESS_COMPONENT(LinkHolder) {
  t.field("inner", &LinkHolder::inner);
  t.field("outer", &LinkHolder::outer);
  t.field("peer", &LinkHolder::peer);
  t.field("list", &LinkHolder::list);
  t.field("value", &LinkHolder::value);
  t.operation("Touch", &LinkHolder::Touch);
}

TEST_F(SceneGraphTest, CopyingASubtreeRemapsReferencesInsideIt) {
  SceneNode& outside = scene().createNode("outside");
  SceneNode& holderParent = scene().createNode("holderParent");
  SceneNode& tpl = scene().createNode("Template");
  tpl.setLocalPosition({1, 2, 3});
  SceneNode& a = scene().createNode("A", &tpl);
  SceneNode& b = scene().createNode("B", &tpl);
  b.setActive(false);
  a.setLocalPosition({0.5f, 0, 0});
  auto& holder = tpl.addComponent<LinkHolder>();
  auto& peer = a.addComponent<LinkHolder>();
  holder.inner = Ref<SceneNode>(b);
  holder.outer = Ref<SceneNode>(outside);
  holder.peer = Ref<LinkHolder>(peer);
  // The list mixes a node inside the subtree, one outside it and the template's root, so each
  // entry has to be remapped or kept by itself.
  holder.list = {Ref<SceneNode>(a), Ref<SceneNode>(outside), Ref<SceneNode>(tpl)};
  holder.value = 42;
  // This node becomes the copy's parent but is not part of the template, so the reference must
  // stay as it is.
  peer.outer = Ref<SceneNode>(holderParent);
  auto& button = b.addComponent<UIButton>();
  // The binding runs from a child up to a component on the root, so it can only be redirected once
  // both have their counterparts in the copy.
  button.onClick.bind(holder, "Touch");

  SceneNode& copy = scene().instantiate(tpl, &holderParent);
  // Only the root's name gets the suffix; the children keep theirs, as checked below.
  EXPECT_EQ(copy.name(), "Template_copy");
  EXPECT_EQ(copy.parent(), &holderParent);
  expectNear(copy.position(), {1, 2, 3});
  ASSERT_EQ(copy.childCount(), 2u);
  SceneNode& copyA = *copy.child(0);
  SceneNode& copyB = *copy.child(1);
  EXPECT_EQ(copyA.name(), "A");
  EXPECT_EQ(copyB.name(), "B");
  EXPECT_FALSE(copyB.activeSelf());
  expectNear(copyA.localPosition(), {0.5f, 0, 0});

  auto* h = copy.getComponent<LinkHolder>();
  ASSERT_NE(h, nullptr);
  // Without this check, the value and the outside reference would match even if the lookup had
  // returned the template's own component.
  ASSERT_NE(h, &holder);
  EXPECT_EQ(h->value, 42);
  EXPECT_EQ(h->inner.get(), &copyB);
  EXPECT_EQ(h->outer.get(), &outside);
  EXPECT_EQ(h->peer.get(), copyA.getComponent<LinkHolder>());
  ASSERT_EQ(h->list.size(), 3u);
  EXPECT_EQ(h->list[0].get(), &copyA);
  EXPECT_EQ(h->list[1].get(), &outside);
  EXPECT_EQ(h->list[2].get(), &copy);
  EXPECT_EQ(copyA.getComponent<LinkHolder>()->outer.get(), &holderParent);
  // The copy's moments run as for any attached component (its counters start from the copied values).
  EXPECT_EQ(h->created, holder.created + 1);
  EXPECT_EQ(h->lives, holder.lives + 1);

  // An event binding inside the copy reaches the copy's component.
  auto* copyButton = copyB.getComponent<UIButton>();
  ASSERT_NE(copyButton, nullptr);
  copyButton->onClick.invoke();
  // The copied 42 goes up by one in the copy alone; a binding still aimed at the template would
  // have raised the template's value.
  EXPECT_EQ(h->value, 43);
  EXPECT_EQ(holder.value, 42);

  // The template is untouched.
  EXPECT_EQ(holder.inner.get(), &b);
  EXPECT_EQ(holder.peer.get(), &peer);
  EXPECT_EQ(holder.list[0].get(), &a);
}

TEST_F(SceneGraphTest, CopyingKeepsWorldPlacementUnderTheNewParent) {
  SceneNode& tpl = scene().createNode("T");
  tpl.setLocalPosition({2, 0, 0});
  tpl.setLocalRotation(Quat::euler(0, 0, 45));
  auto& r = tpl.addComponent<SpriteRenderer>();
  r.color = Rgba(0.25f, 0.5f, 1, 1);
  r.sortingOrder = 7;
  SceneNode& turned = scene().createNode("turned");
  turned.setLocalPosition({0, 5, 0});
  turned.setLocalRotation(Quat::euler(0, 0, 90));

  SceneNode& copy = scene().instantiate(tpl, &turned);
  // The world position is kept, so under this parent the local one becomes (-5, -2): the
  // difference (2, -5) turned back by 90°.
  expectNear(copy.position(), {2, 0, 0});
  EXPECT_NEAR(copy.rotation().eulerAngles().z, 45.0f, 1e-3f);
  auto* cr = copy.getComponent<SpriteRenderer>();
  ASSERT_NE(cr, nullptr);
  EXPECT_EQ(cr->color, Rgba(0.25f, 0.5f, 1, 1));
  EXPECT_EQ(cr->sortingOrder, 7);
  // The copied component is live as soon as instantiate returns, with no frame stepped.
  EXPECT_TRUE(cr->isLive());
}

}  // namespace
}  // namespace tess
