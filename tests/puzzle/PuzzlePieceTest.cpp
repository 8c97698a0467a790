/*
 * Covers the record of a single piece and the glide that Move() performs. A glide is a task:
 * startTask() sets it going, and host.step() or settle() advances it frame by frame until it ends
 * on its target. Arriving home also gives the piece its assembled look, which arriving anywhere
 * else does not.
 */
#include "PuzzleFixture.h"

#include "core/MathUtil.h"

namespace tess::test {
namespace {

class PuzzlePieceTest : public PuzzleFixture {};

TEST_F(PuzzlePieceTest, RecordTakesHomeAndSizeFromTheObject) {
  prepared(2, 2, 1.5f);
  const PuzzlePiece& p = puzzle->pieces[3];
  // Id 3 in a 2 by 2 grid is the second column of the second row.
  expectNear(p.startPosition, gridCellCenter(1, 1, 1.5f));
  expectNear(p.size, {1.5f, 1.5f, 0});
  EXPECT_EQ(p.transform.get(), puzzle->node().child(3));
  EXPECT_EQ(p.renderer.get(), puzzle->node().child(3)->getComponent<Renderer>());
}

TEST_F(PuzzlePieceTest, GlideWithinTenthEndsOnItsFirstStepExactlyAtTheTarget) {
  prepared(2, 1);
  const Vec3 target = piece(0).localPosition() + Vec3{0.06f, -0.08f, 0};  // 0.1 away
  puzzle->startTask(puzzle->pieces[0].Move(target, true, 0.5f));
  // startTask() runs the first step straight away. The target is 0.1 off (0.06 and 0.08 as legs),
  // so the glide is already over and no task is left for the next frame.
  EXPECT_EQ(host.engine().taskCount(), 0u);
  EXPECT_EQ(piece(0).localPosition().x, target.x);
  EXPECT_EQ(piece(0).localPosition().y, target.y);
}

TEST_F(PuzzlePieceTest, GlideHomeAssemblesAndAGlideElsewhereDoesNot) {
  make(2, 1);
  // Created before Prepare() so that piece 0 has a child, which must be hidden once the piece is
  // home.
  SceneNode& shadow = host.scene().createNode("piece_0_Shadow", puzzle->node().child(0));
  puzzle->Prepare();
  PuzzlePiece& p0 = puzzle->pieces[0];
  PuzzlePiece& p1 = puzzle->pieces[1];
  const MaterialPtr before = p1.renderer->sharedMaterial();
  piece(0).setLocalPosition({-3, 2, 0});
  piece(1).setLocalPosition({-3, 4, 0});

  puzzle->startTask(p0.Move(p0.startPosition, true, 0.05f));
  // Same flag as for piece 0, so only the target decides which of the two gets the assembled look.
  puzzle->startTask(p1.Move({5, 5, 0}, true, 0.05f));
  EXPECT_TRUE(shadow.activeSelf());  // not home yet
  settle();

  EXPECT_EQ(piece(0).localPosition(), p0.startPosition);
  EXPECT_FALSE(shadow.activeSelf());
  const MaterialPtr& assembled = p0.renderer->sharedMaterial();
  EXPECT_NE(assembled, before);
  EXPECT_FLOAT_EQ(assembled->color.a, 0.7f);
  // Without children the look is the material swap alone; a glide elsewhere never assembles.
  EXPECT_EQ(piece(1).localPosition(), Vec3(5, 5, 0));
  EXPECT_EQ(p1.renderer->sharedMaterial(), before);
}

TEST_F(PuzzlePieceTest, SecondGlideRedirectsTheFirst) {
  prepared(1, 1);
  PuzzlePiece& p = puzzle->pieces[0];
  puzzle->startTask(p.Move({10, 0, 0}, false, 0.2f));
  host.step(3);
  const float reached = piece(0).position().x;
  EXPECT_GT(reached, 0.6f);
  puzzle->startTask(p.Move({-10, 0, 0}, false, 0.2f));
  // The second glide does not cancel the first task. Both run on, but towards the new target.
  EXPECT_EQ(host.engine().taskCount(), 2u);
  float furthest = reached;
  // The limit of 300 frames keeps the loop from hanging if a glide never ends; the check after it
  // then fails instead.
  for (int i = 0; i < 300 && host.engine().taskCount() > 0; ++i) {
    host.step();
    furthest = std::max(furthest, piece(0).position().x);
  }
  EXPECT_EQ(host.engine().taskCount(), 0u);
  EXPECT_EQ(piece(0).position(), Vec3(-10, 0, 0));
  EXPECT_LT(furthest, 10.0f);  // it never went on to the first target
}

TEST_F(PuzzlePieceTest, PausedGlideStaysAliveButStill) {
  prepared(1, 1);
  puzzle->startTask(puzzle->pieces[0].Move({4, 0, 0}, false, 0.3f));
  host.step(2);
  host.engine().time().setTimeScale(0);
  host.step();  // this frame's time is already 0
  const Vec3 held = piece(0).position();
  host.step(30);
  EXPECT_EQ(piece(0).position(), held);
  // Frames of zero length must not be taken for arrival, or the piece would be stranded short of
  // its target when time resumes.
  EXPECT_EQ(host.engine().taskCount(), 1u);
  host.engine().time().setTimeScale(1);
  settle();
  EXPECT_EQ(piece(0).position(), Vec3(4, 0, 0));
}

TEST_F(PuzzlePieceTest, CenterOffsetFollowsTheCurrentBox) {
  prepared(1, 1);
  EXPECT_EQ(puzzle->pieces[0].GetPieceCenterOffset(), Vec2(0, 0));

  // A piece whose pivot is its bottom-left corner, unturned and then turned a quarter.
  SceneNode& corner = host.scene().createNode("corner");
  auto& r = corner.addComponent<SpriteRenderer>();
  r.sprite = Sprite::create(TextureImage::create(4, 4), {0, 0}, 4);
  // Away from the origin, so an offset measured from the world origin instead of the pivot would
  // show up.
  corner.setPosition({3, 1, 0});
  PuzzlePiece p(corner, nullptr);
  EXPECT_EQ(p.GetPieceCenterOffset(), Vec2(0.5f, 0.5f));
  corner.setLocalRotation(Quat::euler(0, 0, 90));
  const Vec2 turned = p.GetPieceCenterOffset();
  // Turned about its corner, the unit box spans x from -1 to 0 and y from 0 to 1, so its centre is
  // at (-0.5, 0.5) from the pivot.
  EXPECT_NEAR(turned.x, -0.5f, 1e-5f);
  EXPECT_NEAR(turned.y, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace tess::test
