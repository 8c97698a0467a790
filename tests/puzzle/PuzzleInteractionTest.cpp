#include "PuzzleFixture.h"

#include "core/MathUtil.h"

#include <vector>

namespace tess::test {
namespace {

class PuzzleInteractionTest : public PuzzleFixture {};

TEST_F(PuzzleInteractionTest, PressOnAPlacedPieceHoldsNothing) {
  prepared(2, 2);
  place(3, {10, 0, 0});
  EXPECT_EQ(press(center(0)), PuzzleState::None);
  EXPECT_EQ(puzzle->GetCurrentPiece(), nullptr);
  EXPECT_EQ(release(center(0)), PuzzleState::None);
  EXPECT_EQ(piece(0).position(), home(0));
}

TEST_F(PuzzleInteractionTest, PickUpTakesTheLaterListedOfOverlappingPieces) {
  prepared(3, 1);
  place(0, {10, 0, -0.001f});
  place(2, {10.4f, 0, -0.003f});
  EXPECT_EQ(press({10.2f, 0, 0}), PuzzleState::DragPiece);
  EXPECT_EQ(puzzle->GetCurrentPiece(), &puzzle->pieces[2]);
  EXPECT_EQ(release({10.2f, 3, 0}), PuzzleState::DropPiece);
  // Dropped elsewhere: now the other piece is the one under the old spot.
  EXPECT_EQ(press({10.2f, 0, 0}), PuzzleState::DragPiece);
  EXPECT_EQ(puzzle->GetCurrentPiece(), &puzzle->pieces[0]);
}

TEST_F(PuzzleInteractionTest, HeldPieceFollowsTheRaisedPointerAndLandsBackOnItsDepth) {
  struct Case {
    bool fullyIn3D;
    float heldZ, droppedZ;
  };
  // Flat on the table, a dropped piece lies one layer in front of the pile.
  for (const Case& c : {Case{false, -2, -0.001f}, Case{true, -2.5f, -0.5f}}) {
    SCOPED_TRACE(c.fullyIn3D);
    prepared(2, 1);
    puzzle->fullyIn3D = c.fullyIn3D;
    puzzle->mobileDragOffsetY = 0.5f;
    place(1, {6, 2, -0.5f});
    EXPECT_EQ(press({6.2f, 2.1f, 0}), PuzzleState::DragPiece);
    // The visual centre sits under the pointer raised by half the largest piece height.
    expectNear(piece(1).position(), {6.2f, 2.6f, c.heldZ});
    EXPECT_EQ(puzzle->ProcessPuzzle({7, 3, 0}, true, 0), PuzzleState::None);
    expectNear(piece(1).position(), {7, 3.5f, c.heldZ});
    EXPECT_EQ(release({8, 3, 0}), PuzzleState::DropPiece);
    expectNear(piece(1).position(), {8, 3.5f, c.droppedZ});
  }
}

TEST_F(PuzzleInteractionTest, ADroppedPieceStaysOnTopAndIsTheOneAPressThereTakes) {
  // Pieces 0 and 8 are no neighbours, so dropping one on the other joins nothing.
  prepared(3, 3);
  for (int id = 0; id < 9; ++id) {
    if (id == 4) continue;
    place(id,
          {10 + static_cast<float>(id % 3) * 3, static_cast<float>(id / 3) * 3, -0.001f * static_cast<float>(id + 1)});
  }
  const Vec3 onEight = center(8);
  EXPECT_EQ(dragAndDrop(center(0), onEight), PuzzleState::DropPiece);
  for (const std::int32_t id : puzzle->movedPieces) {
    if (id == 0) continue;
    EXPECT_LT(piece(0).position().z, piece(id).position().z) << "piece 0 lies under piece " << id;
  }
  // What lies on top is what the press takes.
  EXPECT_EQ(press(onEight), PuzzleState::DragPiece);
  EXPECT_EQ(puzzle->GetCurrentPieceId(), 0);
  release(onEight + Vec3{0, 0.3f, 0});
  // And the other one, dropped back on it, goes on top in turn.
  EXPECT_EQ(dragAndDrop(center(8) + Vec3{0, -0.4f, 0}, onEight), PuzzleState::DropPiece);
  EXPECT_LT(piece(8).position().z, piece(0).position().z);
  EXPECT_EQ(press(onEight), PuzzleState::DragPiece);
  EXPECT_EQ(puzzle->GetCurrentPieceId(), 8);
}

TEST_F(PuzzleInteractionTest, ALongGameKeepsThePileBehindTheHeldPiece) {
  // Every drop lays a piece one layer nearer; once the pile nears the held height it is laid out again
  // in the same order.
  prepared(2, 1);
  place(0, {10, 0, -0.001f});
  place(1, {20, 0, -0.002f});
  for (int i = 0; i < 1200; ++i) {
    const int id = i % 2;
    dragAndDrop(center(id), center(id) + Vec3{0, i % 4 < 2 ? 0.01f : -0.01f, 0});
    ASSERT_GT(piece(id).position().z, -puzzle->dragOffsetZ) << i;
    ASSERT_LT(piece(id).position().z, piece(1 - id).position().z) << i;
  }
}

TEST_F(PuzzleInteractionTest, APileTooTallForItsLayersIsLaidOutThinnerAndOnlyOnce) {
  // 1,200 loose pieces one layer apart reach past the room the pile has in front of the table.
  const int count = 1200;
  prepared(40, 30);
  for (int id = 0; id < count; ++id)
    place(id, {100 + 3 * static_cast<float>(id), 0, -0.001f * static_cast<float>(id + 1)});
  const float room = 0.5f * puzzle->dragOffsetZ;
  ASSERT_LT(piece(count - 1).position().z, -room);

  EXPECT_EQ(dragAndDrop(center(0), center(0) + Vec3{0, 0.5f, 0}), PuzzleState::DropPiece);
  // Laid out afresh within the room, in the same order, the dropped piece on top.
  for (int id = 1; id < count; ++id) {
    ASSERT_GT(piece(id).position().z, -room) << id;
    ASSERT_LT(piece(id).position().z, id > 1 ? piece(id - 1).position().z : 0.0f) << id;
    ASSERT_LT(piece(0).position().z, piece(id).position().z) << id;
  }
  std::vector<float> depths;
  for (int id = 0; id < count; ++id) depths.push_back(piece(id).position().z);

  // The next drop lays only the dropped piece on top: the others stay where they are.
  EXPECT_EQ(dragAndDrop(center(5), center(5) + Vec3{0, 0.5f, 0}), PuzzleState::DropPiece);
  for (int id = 0; id < count; ++id) {
    if (id == 5) continue;
    ASSERT_EQ(piece(id).position().z, depths[static_cast<std::size_t>(id)]) << id;
    ASSERT_LT(piece(5).position().z, piece(id).position().z) << id;
  }
  EXPECT_GT(piece(5).position().z, -room);
}

TEST_F(PuzzleInteractionTest, AHiddenPieceCannotBePickedUp) {
  prepared(2, 1);
  place(1, {10, 0, -0.002f});
  piece(1).setActive(false);
  EXPECT_EQ(press({10, 0, 0}), PuzzleState::None);
  piece(1).setActive(true);
  EXPECT_EQ(press({10, 0, 0}), PuzzleState::DragPiece);
}

TEST_F(PuzzleInteractionTest, AMousePointerKeepsTheGrabPointWhereAFingerRaisesThePiece) {
  struct Case {
    bool mouse;
    Vec3 heldAt;  ///< the piece's position with the pointer moved by (1, 0)
  };
  // Pressed 0.3 right of and 0.2 above the centre of a unit piece lying at (10, 0).
  for (const Case& c : {Case{true, {11, 0, -2}}, Case{false, {11.3f, 0.7f, -2}}}) {
    SCOPED_TRACE(c.mouse);
    prepared(2, 1);
    puzzle->mobileDragOffsetY = 0.5f;
    puzzle->keepGrabPoint = c.mouse;
    place(1, {10, 0, -0.002f});
    EXPECT_EQ(press({10.3f, 0.2f, 0}), PuzzleState::DragPiece);
    EXPECT_EQ(puzzle->ProcessPuzzle({11.3f, 0.2f, 0}, true, 0), PuzzleState::None);
    expectNear(piece(1).position(), c.heldAt);
    release({11.3f, 0.2f, 0});
  }
}

TEST_F(PuzzleInteractionTest, APieceTappedWithoutADragStaysWhereItLay) {
  struct Case {
    const char* name;
    Vec3 from;  ///< where the piece lies
    Vec2 move;  ///< of the pointer between press and release
    PuzzleState expected;
  };
  // A unit piece, raised by half its height while held. Lying half a piece above its home, the raise
  // would put it home.
  const Case cases[] = {
      {"a tap", {6, 2, 0}, {0, 0}, PuzzleState::DropPiece},
      {"a trembling tap", {6, 2, 0}, {0.1f, -0.1f}, PuzzleState::DropPiece},
      {"a tap above home", {1.5f, 0, 0}, {0, 0}, PuzzleState::DropPiece},
      {"a drag", {6, 2, 0}, {1, 0}, PuzzleState::DropPiece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepared(2, 1);
    puzzle->mobileDragOffsetY = 0.5f;
    place(1, c.from);
    const Vec3 at = center(1) + Vec3{0.2f, -0.1f, 0};
    EXPECT_EQ(press(at), PuzzleState::DragPiece);
    EXPECT_EQ(release(at + Vec3{c.move.x, c.move.y, 0}), c.expected);
    // Dragged, the piece's middle rides above the pointer.
    const Vec3 expected = c.move.magnitude() > 0.5f ? at + Vec3{c.move.x, c.move.y + 0.5f, 0} : c.from;
    EXPECT_NEAR(piece(1).position().x, expected.x, 1e-4f);
    EXPECT_NEAR(piece(1).position().y, expected.y, 1e-4f);
  }
}

TEST_F(PuzzleInteractionTest, AGroupPickedUpByAnEndPieceKeepsThatPieceUnderThePointer) {
  prepared(4, 1);
  for (int i = 0; i < 4; ++i) place(i, {10.0f + static_cast<float>(i), 0, 0});
  puzzle->TryToClampAllGroups();
  ASSERT_NE(groupOf(3), nullptr);
  ASSERT_EQ(groupOf(0), groupOf(3));
  for (const int end : {0, 3}) {
    SCOPED_TRACE(end);
    const Vec3 at = center(end) + Vec3{0.2f, 0.1f, 0};
    press(at);
    expectNear(center(end), {at.x, at.y, center(end).z}, 1e-3f);
    puzzle->ProcessPuzzle(at + Vec3{1, 1, 0}, true, 0);
    expectNear(center(end), {at.x + 1, at.y + 1, center(end).z}, 1e-3f);
    release(at + Vec3{1, 1, 0});
  }
}

TEST_F(PuzzleInteractionTest, ATurnedGroupIsHomeOnlyWhenItsTurnIsThePuzzles) {
  struct Case {
    float turn;  ///< of the group, degrees
    PuzzleState expected;
  };
  for (const Case& c : {Case{0, PuzzleState::ReturnPiece}, Case{5, PuzzleState::ReturnPiece},
                        Case{180, PuzzleState::DropPiece}, Case{40, PuzzleState::DropPiece}}) {
    SCOPED_TRACE(c.turn);
    prepared(2, 1);
    puzzle->randomizeRotation = true;
    place(0, {10, 0, 0});
    place(1, {11, 0, 0});
    puzzle->TryToClampAllGroups();
    SceneNode* group = groupOf(0);
    ASSERT_NE(group, nullptr);
    group->setLocalRotation(Quat::euler(0, 0, c.turn));
    // Dropped with its first member's middle on its home.
    press(center(0));
    EXPECT_EQ(release(home(0)), c.expected);
    EXPECT_EQ(listed(0), c.expected != PuzzleState::ReturnPiece);
    host.step();
  }
}

TEST_F(PuzzleInteractionTest, AHiddenPieceJoinsNothing) {
  prepared(2, 1);
  place(0, {10, 0, -0.001f});
  place(1, {13, 0, -0.002f});
  piece(1).setActive(false);  // the edge filter hides it
  press(center(0));
  EXPECT_EQ(release({12, 0, 0}), PuzzleState::DropPiece);
  EXPECT_EQ(groupOf(0), nullptr);
  EXPECT_EQ(groupOf(1), nullptr);
  // Nor when groups are formed again from where pieces lie (after a restore).
  puzzle->TryToClampAllGroups();
  EXPECT_EQ(groupOf(0), nullptr);
  piece(1).setActive(true);
  puzzle->TryToClampAllGroups();
  EXPECT_NE(groupOf(0), nullptr);
}

TEST_F(PuzzleInteractionTest, ReleaseNearHomeSendsThePieceHomeAndJustOutsideDropsIt) {
  struct Case {
    float dx;
    float turnDegrees;
    bool randomizeRotation;
    PuzzleState expected;
  };
  const Case cases[] = {
      {0.45f, 0, false, PuzzleState::ReturnPiece}, {0.55f, 0, false, PuzzleState::DropPiece},
      {0.2f, 90, false, PuzzleState::ReturnPiece}, {0.2f, 10, true, PuzzleState::ReturnPiece},
      {0.2f, 40, true, PuzzleState::DropPiece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.turnDegrees << " " << c.randomizeRotation);
    prepared(2, 2);
    puzzle->randomizeRotation = c.randomizeRotation;
    place(3, {8, 0, -0.004f});
    piece(3).setLocalRotation(Quat::euler(0, 0, c.turnDegrees));
    press(center(3));
    EXPECT_EQ(release(home(3) + Vec3{c.dx, 0, 0}), c.expected);
    EXPECT_EQ(listed(3), c.expected != PuzzleState::ReturnPiece);
    EXPECT_EQ(puzzle->GetCurrentPiece(), nullptr);
    if (c.expected == PuzzleState::ReturnPiece) {
      settle();
      expectNear(piece(3).position(), home(3));
    }
  }
}

TEST_F(PuzzleInteractionTest, CompletionIsReportedOnTheCallAfterTheLastPieceAndEveryCallAfter) {
  prepared(2, 1);
  place(1, {5, 5, 0});
  press(center(1));
  EXPECT_EQ(release(home(1)), PuzzleState::ReturnPiece);
  EXPECT_TRUE(puzzle->IsAssembled());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(press(home(1)), PuzzleState::PuzzleAssembled);
  EXPECT_EQ(puzzle->state, PuzzleState::ReturnPiece);  // left as the last step set it
}

TEST_F(PuzzleInteractionTest, ChangeOnlyRotationTurnsInPlaceAndTestsHomeOnRelease) {
  prepared(2, 1);
  puzzle->changeOnlyRotation = true;
  puzzle->randomizeRotation = true;
  puzzle->DecomposePuzzle(false, nullptr);
  ASSERT_EQ(puzzle->movedPieces.size(), 2u);
  piece(0).setLocalRotation(Quat::euler(0, 0, 90));
  const Vec3 before = piece(0).position();

  EXPECT_EQ(press(center(0)), PuzzleState::DragPiece);
  EXPECT_EQ(puzzle->ProcessPuzzle({4, 4, 0}, true, 0), PuzzleState::None);
  EXPECT_EQ(piece(0).position(), before);  // neither follows nor lifts
  EXPECT_EQ(puzzle->ProcessPuzzle({4, 4, 0}, true, -1), PuzzleState::RotatePiece);
  EXPECT_NEAR(piece(0).rotation().eulerAngles().z, 90 - 100.0f / 60.0f, 1e-3f);
  EXPECT_EQ(release({4, 4, 0}), PuzzleState::DropPiece);

  piece(0).setLocalRotation(Quat::identity());
  press(center(0));
  EXPECT_EQ(release({4, 4, 0}), PuzzleState::ReturnPiece);
  EXPECT_FALSE(listed(0));
}

TEST_F(PuzzleInteractionTest, TurnInputTurnsTheHeldPieceAboutItsBoxCentreOnlyWithRotationOn) {
  for (const bool rotation : {false, true}) {
    SCOPED_TRACE(rotation);
    prepared(2, 1);
    puzzle->randomizeRotation = rotation;
    place(1, {6, 2, 0});
    press(center(1));
    const Vec3 c = center(1);
    EXPECT_EQ(puzzle->ProcessPuzzle({6, 2, 0}, true, 3), rotation ? PuzzleState::RotatePiece : PuzzleState::None);
    EXPECT_NEAR(piece(1).rotation().eulerAngles().z, rotation ? 5 : 0, 1e-3f);  // 100 °/s × 3 × 1/60 s
    expectNear(center(1), c);
  }
}

TEST_F(PuzzleInteractionTest, TiltFollowsTheMotionAndIsFlattenedOnDrop) {
  for (const float tilt : {0.0f, 2.0f}) {
    SCOPED_TRACE(tilt);
    prepared(2, 1);
    puzzle->dragTiltSpeed = tilt;
    place(1, {6, 2, 0});
    press(center(1));
    puzzle->ProcessPuzzle({9, 5, 0}, true, 0);
    const Quat q = piece(1).localRotation();
    if (tilt > 0) {
      EXPECT_NE(q.x, 0.0f);
      EXPECT_NE(q.y, 0.0f);
    } else {
      EXPECT_EQ(q, Quat::identity());
    }
    release({9, 5, 0});
    EXPECT_EQ(piece(1).localRotation().x, 0.0f);
    EXPECT_EQ(piece(1).localRotation().y, 0.0f);
  }
}

TEST_F(PuzzleInteractionTest, DropAcrossTwoFittingNeighboursJoinsBoth) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(2, {12, 0, 0});
  place(1, {4, 4, 0});
  press(center(1));
  EXPECT_EQ(release({11, 0.1f, 0}), PuzzleState::DropPiece);
  SceneNode* group = groupOf(0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(groupOf(1), group);
  EXPECT_EQ(groupOf(2), group);
  EXPECT_EQ(group->getComponent<PuzzlePieceGroup>()->puzzlePieces.size(), 3u);
  expectNear(piece(1).position(), {11, 0, 0}, 1e-3f);  // snapped onto its left neighbour
  EXPECT_TRUE(puzzle->GetUngroupedPieces().empty());
  EXPECT_EQ(puzzle->movedPieces.size(), 3u);
}

TEST_F(PuzzleInteractionTest, HeldGroupDroppedHomeDissolvesAndItsObjectGoesAtFrameEnd) {
  prepared(3, 2);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(4, {20, 0, 0});
  press(center(0));
  release({10, 0, 0});  // joins 1 where it lies
  SceneNode* group = groupOf(0);
  ASSERT_NE(group, nullptr);
  Ref<SceneNode> groupRef = group;

  // Pick the group up by its second member, which stays under the pointer, and put the first one near
  // home.
  press(center(1));
  EXPECT_EQ(puzzle->GetCurrentPiece(), &puzzle->pieces[1]);
  const PuzzleState dropped = release(home(1) + Vec3{0.1f, 0, 0});
  EXPECT_EQ(dropped, PuzzleState::ReturnPiece);
  EXPECT_FALSE(listed(0));
  EXPECT_FALSE(listed(1));
  EXPECT_TRUE(listed(4));
  EXPECT_EQ(piece(0).parent(), &puzzle->node());
  EXPECT_EQ(piece(1).parent(), &puzzle->node());
  EXPECT_TRUE(groupRef);  // still there until the frame ends
  host.step();
  EXPECT_FALSE(groupRef);
  settle();
  expectNear(piece(0).position(), home(0));
  expectNear(piece(1).position(), home(1));
}

TEST_F(PuzzleInteractionTest, GroupDroppedOntoALoosePiecePullsThePieceIn) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(2, {4, 4, 0});
  press(center(0));
  release({10, 0, 0});
  ASSERT_NE(groupOf(0), nullptr);
  // Drop the group by the piece it was grabbed by, so that its second member lands at (3.2, 4.1), 0.22
  // from where piece 2, lying at (4, 4), would fit.
  press(center(0));
  release({2.2f, 4.1f, 0});
  EXPECT_EQ(groupOf(2), groupOf(0));
  // The group stayed where it was dropped; the loose piece moved onto it.
  expectNear(piece(1).position(), {3.2f, 4.1f, 0}, 1e-3f);
  expectNear(piece(2).position(), piece(1).position() + Vec3{1, 0, 0}, 1e-3f);
}

TEST_F(PuzzleInteractionTest, InvertedRulesSettleEveryDropWhereItLies) {
  prepared(2, 1);
  puzzle->NonrandomPuzzle();
  EXPECT_TRUE(puzzle->invertedRules);
  EXPECT_EQ(puzzle->movedPieces, (std::vector<std::int32_t>{0, 1}));
  const MaterialPtr look = puzzle->pieces[0].renderer->sharedMaterial();
  press(center(0));
  EXPECT_EQ(release({-7, 3, 0}), PuzzleState::ReturnPiece);
  EXPECT_FALSE(listed(0));
  EXPECT_TRUE(puzzle->GetUngroupedPieces() == std::vector<std::int32_t>{1});
  host.step(10);
  expectNear(piece(0).position(), {-7, 3, 0});
  EXPECT_EQ(puzzle->pieces[0].renderer->sharedMaterial(), look);
  press(center(1));
  EXPECT_EQ(release(center(1)), PuzzleState::ReturnPiece);
  EXPECT_EQ(press({0, 0, 0}), PuzzleState::PuzzleAssembled);
}

TEST_F(PuzzleInteractionTest, HintWhileDraggingSendsTheHeldPieceHomeWithoutJoiningAnything) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(1, {4, 4, 0});
  press(center(1));
  puzzle->ReturnCurrentPiece(-1);
  EXPECT_FALSE(listed(1));
  EXPECT_EQ(puzzle->GetCurrentPiece(), &puzzle->pieces[1]);
  // Released right where it would fit against piece 0: it must not join and still gets home.
  release({11, 0, 0});
  EXPECT_EQ(groupOf(1), nullptr);
  EXPECT_EQ(groupOf(0), nullptr);
  settle();
  expectNear(piece(1).position(), home(1));
}

TEST_F(PuzzleInteractionTest, HintWhileHoldingAGroupTakesThePieceOutOfIt) {
  prepared(3, 1);
  place(0, {10, 0, 0});
  place(1, {11, 0, 0});
  place(2, {12, 0, 0});
  press(center(1));
  release({11, 0, 0});
  ASSERT_EQ(groupOf(0)->getComponent<PuzzlePieceGroup>()->puzzlePieces.size(), 3u);
  SceneNode* group = groupOf(0);
  press(center(1));
  puzzle->ReturnCurrentPiece(0.05f);
  EXPECT_EQ(piece(1).parent(), &puzzle->node());
  EXPECT_EQ(group->getComponent<PuzzlePieceGroup>()->puzzlePieces.size(), 2u);
  EXPECT_NEAR(piece(0).position().z, 0, 1e-3f);  // the group was put down
  release({0, 5, 0});
  settle();
  expectNear(piece(1).position(), home(1));
  EXPECT_EQ(groupOf(0), group);
  EXPECT_EQ(groupOf(2), group);
}

}  // namespace
}  // namespace tess::test
