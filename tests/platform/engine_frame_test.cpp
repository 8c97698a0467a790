// The frame loop: the moments of a component's life, their order, tasks, delayed calls and time.
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/hosts/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using Journal = std::vector<std::string>;

// Writes "<tag> <moment>" for every moment the engine calls.
class MomentProbe : public Component {
 public:
  // While this is null, note() drops its text, so a probe without a journal can still run.
  Journal* journal = nullptr;
  std::string tag;

  void onCreate() override { note("create"); }
  void onLive() override { note("live"); }
  void onNotLive() override { note("notlive"); }
  void onStart() override { note("start"); }
  void onFrame() override { note("frame"); }
  void onAfterUpdates() override { note("after"); }
  void onDestroy() override { note("destroy"); }

  // Tag and moment are joined by one space, "a" and "create" giving "a create"; only() relies on
  // that space to find where the moment starts.
  void note(const std::string& moment) {
    if (journal) journal->push_back(tag + " " + moment);
  }
};

TESS_COMPONENT(MomentProbe) {}

// The node takes ownership of the probe. The returned reference is for looking at it afterwards
// and ends with the component.
MomentProbe& probe(SceneNode& node, Journal& journal, std::string tag) {
  // Set before attaching, so that the moments run inside the attach call are recorded too.
  auto p = std::make_unique<MomentProbe>();
  p->journal = &journal;
  p->tag = std::move(tag);
  return static_cast<MomentProbe&>(node.attach(std::move(p)));
}

// Keeps the entries whose last word is exactly the moment, in their order. With "live", "b live"
// passes, while "a notlive" ends in the same letters but has a 't' before them instead of a space.
// The size check comes first, so the index of that preceding character cannot run below zero.
Journal only(const Journal& j, const std::string& moment) {
  Journal out;
  for (const auto& e : j)
    if (e.size() > moment.size() && e.compare(e.size() - moment.size(), moment.size(), moment) == 0 &&
        e[e.size() - moment.size() - 1] == ' ')
      out.push_back(e);
  return out;
}

class FrameTest : public testing::Test {
 protected:
  HeadlessHost host;
  Scene& scene() { return host.scene(); }
  Journal journal;
};

TEST_F(FrameTest, AttachingToAnActiveNodeRunsCreatedAndLiveInsideTheCall) {
  SceneNode& n = scene().createNode("n");
  probe(n, journal, "a");
  EXPECT_EQ(journal, (Journal{"a create", "a live"}));

  // On an inactive node only "created" runs; "live" waits for the node.
  SceneNode& off = scene().createNode("off");
  off.setActive(false);
  // The child's own switch stays on; it is inactive only through its parent, so switching the
  // parent on is enough to make the probe live.
  SceneNode& child = scene().createNode("child", &off);
  journal.clear();
  MomentProbe& b = probe(child, journal, "b");
  EXPECT_EQ(only(journal, "live"), Journal{});
  EXPECT_FALSE(b.isLive());
  off.setActive(true);
  EXPECT_EQ(only(journal, "live"), Journal{"b live"});
  EXPECT_TRUE(b.isLive());
  EXPECT_EQ(only(journal, "start"), Journal{});  // before the first frame step, not on attach
}

TEST_F(FrameTest, EnablingAndActivatingRunLiveInsideTheCall) {
  SceneNode& parent = scene().createNode("parent");
  SceneNode& child = scene().createNode("child", &parent);
  MomentProbe& a = probe(parent, journal, "a");
  MomentProbe& b = probe(child, journal, "b");
  journal.clear();

  a.setEnabled(false);
  EXPECT_EQ(journal, Journal{"a notlive"});
  // The repeated call must add nothing, which shows in the next comparison: one "a notlive", not
  // two.
  a.setEnabled(false);  // no change, no moment
  a.setEnabled(true);
  EXPECT_EQ(journal, (Journal{"a notlive", "a live"}));

  journal.clear();
  parent.setActive(false);
  // The parent's component hears of it before the child's. The child's own switch is untouched, as
  // the checks below show: only its state within the hierarchy changes.
  EXPECT_EQ(journal, (Journal{"a notlive", "b notlive"}));
  EXPECT_FALSE(b.isLive());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());

  journal.clear();
  // b is already not live here because of its parent, so disabling it writes nothing and the
  // journal stays empty until the parent returns.
  b.setEnabled(false);  // a disabled component stays quiet when its node comes back
  parent.setActive(true);
  EXPECT_EQ(journal, Journal{"a live"});
  b.setEnabled(true);
  EXPECT_EQ(journal, (Journal{"a live", "b live"}));
}

TEST_F(FrameTest, OnlyLiveComponentsTakeFrameSteps) {
  SceneNode& n = scene().createNode("n");
  probe(n, journal, "a");
  MomentProbe& b = probe(scene().createNode("m"), journal, "b");
  // Disabled before its first frame step, b still has its start ahead of it. That start must come
  // when b first takes part in a frame, in the third step below.
  b.setEnabled(false);
  host.step(2);
  EXPECT_EQ(only(journal, "frame"), (Journal{"a frame", "a frame"}));
  EXPECT_EQ(only(journal, "start"), Journal{"a start"});
  journal.clear();
  n.setActive(false);
  b.setEnabled(true);
  host.step();
  EXPECT_EQ(only(journal, "frame"), Journal{"b frame"});
  EXPECT_EQ(only(journal, "start"), Journal{"b start"});
  // Activated before the journal is cleared, so the "live" entry of this call is gone and only the
  // coming frame is recorded.
  n.setActive(true);
  journal.clear();
  host.step();
  EXPECT_EQ(only(journal, "start"), Journal{});  // once in a lifetime, however often it goes live
  EXPECT_EQ(only(journal, "frame").size(), 2u);
}

TEST_F(FrameTest, SwitchedOffEarlierInTheFrameMeansNoFrameStepLaterInIt) {
  // The game controller disables the camera controller from its frame step while a piece is held.
  struct Switcher : Component {
    Component* component = nullptr;
    SceneNode* node = nullptr;
    void onFrame() override {
      if (component) component->setEnabled(false);
      if (node) node->setActive(false);
    }
  };
  SceneNode& first = scene().createNode("first");
  // The switcher sits on the first node in scene order, so its frame step runs before those of the
  // two probes it switches off.
  auto& sw = first.addComponent<Switcher>();
  MomentProbe& byComponent = probe(scene().createNode("second"), journal, "c");
  SceneNode& third = scene().createNode("third");
  probe(scene().createNode("child", &third), journal, "n");
  // A warm-up frame while both pointers are still null: it gets the probes' start moments out of
  // the way, so the next frame's journal can be compared whole.
  host.step();
  journal.clear();
  sw.component = &byComponent;
  sw.node = &third;
  host.step();
  // The whole journal is compared, so this also rules out an "after" entry for the two components
  // in the frame that switched them off.
  EXPECT_EQ(journal, (Journal{"c notlive", "n notlive"}));
}

// Records the order of every moment within frames, including its own task and delayed call.
class OrderProbe : public MomentProbe {
 public:
  // Read once, in onStart, so it has to be set before the first frame step.
  bool withTaskAndCall = false;
  void onStart() override {
    MomentProbe::onStart();
    if (!withTaskAndCall) return;
    // The task runs up to its first co_await inside this call. That puts "b task0" among the start
    // moments, ahead of "c start".
    startTask(task());
    // With frames of 1/60 s (about 0.0167 s), a delay of 0.01 s set in one frame is due in the
    // next.
    invokeLater("Ping", 0.01f, [this] { note("call"); });
  }
  // Two waits split the routine into three parts: one in the start call and one in each of the
  // next two frames.
  FrameTask task() {
    note("task0");
    co_await NextFrame{};
    note("task1");
    co_await NextFrame{};
    note("task2");
  }
};

TESS_COMPONENT(OrderProbe) {}

TEST_F(FrameTest, MomentsOfAFrameRunInOrder) {
  // Scene order is depth first with children in order: a, a/b, c.
  SceneNode& a = scene().createNode("a");
  SceneNode& b = scene().createNode("b", &a);
  SceneNode& c = scene().createNode("c");
  auto add = [&](SceneNode& n, const std::string& tag, bool extra) {
    auto p = std::make_unique<OrderProbe>();
    p->journal = &journal;
    p->tag = tag;
    p->withTaskAndCall = extra;
    n.attach(std::move(p));
  };
  // Attached in the order c, b, a, the reverse of scene order, so the expected journal can only
  // come from the tree and not from the order of attaching.
  add(c, "c", false);
  add(b, "b", true);
  add(a, "a", false);
  journal.clear();

  host.setFrameDuration(1.0f / 60);
  host.step();
  // Each phase runs through all components before the next begins: starts, then frame steps, then
  // the moments after the updates.
  EXPECT_EQ(journal, (Journal{"a start", "b start", "b task0", "c start", "a frame", "b frame", "c frame", "a after",
                              "b after", "c after"}));
  journal.clear();
  host.step();
  // Resumed tasks come after the last frame step, then the due delayed calls, and both come before
  // the first "after". Code in onAfterUpdates therefore sees what tasks and calls did in the same
  // frame.
  EXPECT_EQ(journal, (Journal{"a frame", "b frame", "c frame", "b task1", "b call", "a after", "b after", "c after"}));
  journal.clear();
  host.step(2);
  EXPECT_EQ(only(journal, "task2"), Journal{"b task2"});
  EXPECT_EQ(only(journal, "call"), Journal{});  // once only
}

TEST_F(FrameTest, ADestroyedNodeStaysUntilTheEndOfTheFrame) {
  SceneNode& parent = scene().createNode("parent");
  SceneNode& doomed = scene().createNode("doomed", &parent);
  SceneNode& grandchild = scene().createNode("grandchild", &doomed);
  probe(doomed, journal, "d");
  probe(grandchild, journal, "g");
  scene().createNode("sibling", &parent);
  // A Ref turns false once its node is freed, so it can still be asked after the step, when the
  // plain reference no longer may be used.
  Ref<SceneNode> doomedRef(doomed);

  // A watcher destroys the node in its frame step and looks again after the updates.
  struct Watcher : Component {
    Ref<SceneNode> target;
    SceneNode* parent = nullptr;
    std::vector<std::size_t> childCounts;
    bool hadComponent = false;
    void onFrame() override {
      // The guard matters in later frames: once the node is freed the Ref is false and nothing is
      // destroyed again.
      if (target) target->destroy();
      childCounts.push_back(parent->childCount());
    }
    void onAfterUpdates() override {
      childCounts.push_back(parent->childCount());
      hadComponent = target && target->getComponent<MomentProbe>() != nullptr;
    }
  };
  auto& w = scene().createNode("watcher").addComponent<Watcher>();
  w.target = doomedRef;
  w.parent = &parent;
  journal.clear();

  host.step();
  // One count comes from the frame step, right after destroy(), and one from after the updates.
  // Both still include the doomed node next to its sibling.
  EXPECT_EQ(w.childCounts, (std::vector<std::size_t>{2, 2}));
  EXPECT_TRUE(w.hadComponent);
  // The components of the whole subtree are destroyed, the upper node's first.
  EXPECT_EQ(only(journal, "destroy"), (Journal{"d destroy", "g destroy"}));
  EXPECT_FALSE(doomedRef);
  ASSERT_EQ(parent.childCount(), 1u);
  EXPECT_EQ(parent.child(0)->name(), "sibling");
  EXPECT_EQ(scene().find("grandchild"), nullptr);

  // Outside a frame the same holds until the next frame ends.
  SceneNode& sibling = *parent.child(0);
  sibling.destroy();
  EXPECT_TRUE(sibling.markedForDestroy());
  EXPECT_EQ(parent.childCount(), 1u);
  host.step();
  EXPECT_EQ(parent.childCount(), 0u);
}

TEST_F(FrameTest, ChildrenMovedOutOfADestroyedNodeBeforeTheFrameEndsSurvive) {
  // A dissolved group is destroyed and its pieces handed back to the puzzle root in the same frame.
  SceneNode& root = scene().createNode("root");
  SceneNode& group = scene().createNode("group", &root);
  SceneNode& kept = scene().createNode("kept", &group);
  SceneNode& lost = scene().createNode("lost", &group);
  probe(kept, journal, "kept");
  probe(lost, journal, "lost");
  Ref<SceneNode> keptRef(kept), lostRef(lost);
  journal.clear();
  group.destroy();
  // Moved after the group was marked. What goes is the subtree as it stands when the frame ends,
  // so the mark on the group does not follow a child that has left it.
  kept.setParent(&root);
  host.step();
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(lostRef);
  EXPECT_EQ(only(journal, "destroy"), Journal{"lost destroy"});
  ASSERT_EQ(root.childCount(), 1u);
  EXPECT_EQ(root.child(0), &kept);
}

TEST_F(FrameTest, DestroyingAComponentRemovesItAtTheEndOfTheFrame) {
  SceneNode& n = scene().createNode("n");
  MomentProbe& p = probe(n, journal, "p");
  Ref<MomentProbe> ref(p);
  journal.clear();
  n.destroyComponent(p);
  // destroyComponent only marks: the component can still be found until the step below finishes.
  EXPECT_NE(n.getComponent<MomentProbe>(), nullptr);
  host.step();
  EXPECT_EQ(n.getComponent<MomentProbe>(), nullptr);
  EXPECT_FALSE(ref);
  EXPECT_EQ(only(journal, "destroy"), Journal{"p destroy"});
  // A live component goes through "notlive" exactly once on its way out, so clean-up placed in
  // onNotLive runs on removal too.
  EXPECT_EQ(only(journal, "notlive"), Journal{"p notlive"});
}

// A component whose tasks count their steps.
class TaskProbe : public Component {
 public:
  // Shared by all tasks of this component, so two running tasks raise it by two a frame.
  int steps = 0;
  bool flag = false;
  int resumedAt = -1;
  // Takes n steps but needs n resumes to finish, because it also waits after the last step. With n
  // = 3 the start call makes step 1, two frames make steps 2 and 3, and a third frame only leaves
  // the loop. With n = 0 it never waits.
  FrameTask counting(int n) {
    for (int i = 0; i < n; ++i) {
      ++steps;
      co_await NextFrame{};
    }
  }
  FrameTask waiting() {
    ++steps;
    co_await WaitUntil{[this] { return flag; }};
    resumedAt = static_cast<int>(engine().time().frameCount());
    ++steps;
  }
  // Stops the component's tasks while it is one of them. It still runs on to its next co_await,
  // and is not resumed from there.
  FrameTask stoppingItself() {
    ++steps;
    co_await NextFrame{};
    ++steps;
    stopAllTasks();
    co_await NextFrame{};
    ++steps;  // never reached
  }
};

TESS_COMPONENT(TaskProbe) {}

TEST_F(FrameTest, ATaskRunsItsFirstStepInsideTheStartCallAndOneStepAFrame) {
  auto& t = scene().createNode("n").addComponent<TaskProbe>();
  t.startTask(t.counting(3));
  EXPECT_EQ(t.steps, 1);
  EXPECT_EQ(host.engine().taskCount(), 1u);
  host.step();
  EXPECT_EQ(t.steps, 2);
  host.step();
  EXPECT_EQ(t.steps, 3);
  host.step();  // the last resume finishes the routine
  EXPECT_EQ(host.engine().taskCount(), 0u);
  host.step(3);
  EXPECT_EQ(t.steps, 3);

  // A routine that never waits is over before the start call returns.
  t.startTask(t.counting(0));
  EXPECT_EQ(host.engine().taskCount(), 0u);
}

TEST_F(FrameTest, ATaskStartedDuringAFrameTakesItsNextStepInTheNextFrame) {
  // A glide started from a frame step must not take two steps in that frame.
  struct Starter : TaskProbe {
    std::vector<std::uint64_t> stepFrames;
    FrameTask stamped() {
      for (;;) {
        stepFrames.push_back(engine().time().frameCount());
        co_await NextFrame{};
      }
    }
    void onFrame() override {
      // The condition holds in one frame only, so a single endless task is started.
      if (engine().time().frameCount() == 2) startTask(stamped());
    }
  };
  auto& s = scene().createNode("n").addComponent<Starter>();
  host.step(4);
  // Tasks are resumed after the frame steps of the same frame, so without this rule the new task
  // would be resumed at once and 2 would appear twice.
  EXPECT_EQ(s.stepFrames, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST_F(FrameTest, TasksEndWithTheirOwner) {
  struct Case {
    const char* how;
    std::function<void(SceneNode&, TaskProbe&)> stop;
  };
  const Case cases[] = {
      {"stopAllTasks", [](SceneNode&, TaskProbe& t) { t.stopAllTasks(); }},
      {"node deactivated", [](SceneNode& n, TaskProbe&) { n.setActive(false); }},
      {"parent deactivated", [](SceneNode& n, TaskProbe&) { n.parent()->setActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A fresh host for each case, so that scene, step counts and task count start from nothing.
    HeadlessHost h;
    SceneNode& parent = h.scene().createNode("parent");
    SceneNode& n = h.scene().createNode("n", &parent);
    auto& t = n.addComponent<TaskProbe>();
    // Outside the parent, so none of the cases may touch its task.
    auto& other = h.scene().createNode("other").addComponent<TaskProbe>();
    t.startTask(t.counting(100));
    t.startTask(t.counting(100));
    other.startTask(other.counting(100));
    h.step();
    // Two tasks, each with one step in the start call and one in the frame: 2 + 2 = 4.
    EXPECT_EQ(t.steps, 4);
    c.stop(n, t);
    h.step(3);
    EXPECT_EQ(t.steps, 4);
    // One step at the start, one in the first frame and three more since: 1 + 1 + 3 = 5.
    EXPECT_EQ(other.steps, 5);  // another component's task goes on
    // Brings the owner back to life in the two deactivation cases; for stopAllTasks, where nothing
    // was switched off, these calls change nothing.
    parent.setActive(true);
    n.setActive(true);
    h.step(2);
    EXPECT_EQ(t.steps, 4) << "a stopped task must not come back";
    EXPECT_EQ(h.engine().taskCount(), 1u);
  }
}

TEST_F(FrameTest, TasksEndWhenTheirNodeIsDestroyed) {
  SceneNode& n = scene().createNode("n");
  auto& t = n.addComponent<TaskProbe>();
  auto& survivor = scene().createNode("other").addComponent<TaskProbe>();
  t.startTask(t.counting(100));
  survivor.startTask(survivor.counting(100));
  n.destroy();
  host.step(3);  // the owner is freed at the end of the first of these frames
  EXPECT_EQ(host.engine().taskCount(), 1u);
  // One step at the start and one in each of three frames. The destroyed owner's count is not
  // read, since that component is gone.
  EXPECT_EQ(survivor.steps, 4);
}

TEST_F(FrameTest, ATaskMayStopItsOwnersTasksFromInside) {
  auto& t = scene().createNode("n").addComponent<TaskProbe>();
  // Started first, so it is also resumed first. That is why the counting task gets no step in the
  // frame: with the order turned round the total would be 4.
  t.startTask(t.stoppingItself());
  t.startTask(t.counting(100));
  host.step(3);
  // Both started (2); in the first frame the first one steps once more and stops both.
  EXPECT_EQ(t.steps, 3);
  EXPECT_EQ(host.engine().taskCount(), 0u);
}

TEST_F(FrameTest, WaitUntilResumesInTheFirstFrameTheConditionHolds) {
  auto& t = scene().createNode("n").addComponent<TaskProbe>();
  t.startTask(t.waiting());
  host.step(5);
  EXPECT_EQ(t.steps, 1);
  t.flag = true;
  host.step();
  EXPECT_EQ(t.steps, 2);
  // The frame count keeps its value after the step, so the number noted inside the frame can be
  // compared from outside.
  EXPECT_EQ(t.resumedAt, static_cast<int>(host.engine().time().frameCount()));
  EXPECT_EQ(host.engine().taskCount(), 0u);

  // A condition that already holds does not wait at all.
  t.steps = 0;
  t.startTask(t.waiting());
  // Both steps, before and after the wait, were taken inside the start call, without a frame.
  EXPECT_EQ(t.steps, 2);
}

class CallProbe : public Component {
 public:
  int calls = 0;
  std::vector<float> frameTimes;
  void onFrame() override { frameTimes.push_back(engine().time().frameTime()); }
};

TESS_COMPONENT(CallProbe) {}

TEST_F(FrameTest, DelayedCallRunsOnceWhenItsGameTimeIsDue) {
  auto& c = scene().createNode("n").addComponent<CallProbe>();
  host.setFrameDuration(0.1f);
  // Game time after the first four frames is about 0.4, still short of 0.45; the fifth brings it
  // to about 0.5 and the call is due.
  c.invokeLater("Count", 0.45f, [&c] { ++c.calls; });
  EXPECT_EQ(host.engine().pendingCallCount(), 1u);
  host.step(4);
  EXPECT_EQ(c.calls, 0);
  host.step();
  EXPECT_EQ(c.calls, 1);
  host.step(5);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(host.engine().pendingCallCount(), 0u);
}

TEST_F(FrameTest, DelayedCallWaitsWhileTimeIsFrozen) {
  auto& c = scene().createNode("n").addComponent<CallProbe>();
  host.setFrameDuration(0.1f);
  host.step();
  // Frozen after one normal frame, so game time stands at 0.1 and not at zero.
  host.engine().time().setTimeScale(0);
  // Due at about 0.15 of game time, which cannot come while the scale is 0.
  c.invokeLater("Count", 0.05f, [&c] { ++c.calls; });
  const float frozenAt = host.engine().time().gameTime();
  host.step(100);
  EXPECT_EQ(c.calls, 0);
  EXPECT_FLOAT_EQ(host.engine().time().gameTime(), frozenAt);
  // Frames still run, with a frame time of 0.
  ASSERT_EQ(c.frameTimes.size(), 101u);
  EXPECT_FLOAT_EQ(c.frameTimes.front(), 0.1f);
  for (std::size_t i = 1; i < c.frameTimes.size(); ++i) ASSERT_EQ(c.frameTimes[i], 0.0f) << "frame " << i;
  // The unscaled frame time ignores the scale, so it keeps the host's frame duration during the
  // freeze.
  EXPECT_FLOAT_EQ(host.engine().time().unscaledFrameTime(), 0.1f);

  host.engine().time().setTimeScale(1);
  // One frame at normal scale takes game time from 0.1 to 0.2, past the 0.15 at which the call is
  // due.
  host.step();
  EXPECT_EQ(c.calls, 1);
}

TEST_F(FrameTest, DelayedCallOfAGoneComponentIsDropped) {
  SceneNode& n = scene().createNode("n");
  auto& c = n.addComponent<CallProbe>();
  // Counted in a local and not in the component, because the component is freed before the result
  // is checked.
  int calls = 0;
  c.invokeLater("Count", 0.0f, [&calls] { ++calls; });
  // Same name as the call above, yet it does not replace it: otherwise the count would end at 0.
  c.invokeLater("Count", 0.5f, [&calls] { ++calls; });
  n.destroy();
  host.setFrameDuration(0.1f);
  host.step(10);  // the first is due in the frame that destroys the node, the second after it
  // The node is removed only when its frame ends, after delayed calls have run, so the call due in
  // that frame still finds its component.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(host.engine().pendingCallCount(), 0u);
}

TEST_F(FrameTest, TimeScaleScalesFrameAndGameTime) {
  Time& time = host.engine().time();
  host.setFrameDuration(0.2f);
  host.step();
  time.setTimeScale(0.5f);
  host.step();
  EXPECT_FLOAT_EQ(time.frameTime(), 0.1f);
  // 0.2 from the full-speed frame and 0.2 * 0.5 = 0.1 from the slowed one make 0.3, while real
  // time adds both frames in full.
  EXPECT_FLOAT_EQ(time.gameTime(), 0.3f);
  EXPECT_FLOAT_EQ(time.realTime(), 0.4f);
  EXPECT_EQ(time.frameCount(), 2u);
  // A negative scale is held at 0, so game time can stand still but not run backwards.
  time.setTimeScale(-2);
  EXPECT_EQ(time.timeScale(), 0.0f);
}

TEST_F(FrameTest, QuitReachesEveryLiveComponent) {
  struct Quitter : Component {
    int* count = nullptr;
    // Writes through the pointer without a check, so count must be set before the host quits.
    void onQuit() override { ++*count; }
  };
  int count = 0;
  scene().createNode("a").addComponent<Quitter>().count = &count;
  scene().createNode("b").addComponent<Quitter>().count = &count;
  auto& off = scene().createNode("c").addComponent<Quitter>();
  off.count = &count;
  // Leaves two live components out of three, hence the expected count of 2.
  off.setEnabled(false);
  host.quit();
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace tess
