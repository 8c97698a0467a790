// What a player sees where pieces meet, offscreen: placed neighbours, and a finished puzzle, read as
// one unbroken picture. Each render is compared pixel by pixel with the picture itself drawn the same
// way (one sprite over the frame with the placed look's transparency); the screenshots stay in the
// build folder's test output for a look.

#include "OffscreenKit.h"

#include "app/GameData.h"
#include "app/GameSettings.h"
#include "gameplay/CameraController.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "platform/services/ImageCodec.h"
#include "puzzle/PuzzleController.h"
#include "puzzle/PuzzlePieceGroup.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace tess {
namespace {

using namespace testkit;

constexpr int kCols = 4, kRows = 3;

/// A 4 × 3 puzzle cut from the chooser's first picture on a 1280 × 720 window.
class SeamRun {
 public:
  SeamRun() : o(1280, 720) {
    GameController::ResetSharedPointerPosition();
    o.engine().clock().setMillisecond(417);
    app::GameSettings s;
    s.cols = kCols;
    s.rows = kRows;
    const bool loaded = app::GameData::open(o.engine(), TESSARINE_DATA_DIR) &&
                        o.engine().loadSceneNow(app::GameData::kMakeYourOwnScene) && s.applyTo(o.scene());
    SceneNode* generate = loaded ? o.scene().find("Generate Button") : nullptr;
    if (!generate) return;
    const Vec2 g = generate->getComponent<UIRect>()->screenRect().center();
    o.host().setScript(InputScript::parse("0 down 0 " + std::to_string(g.x) + " " + std::to_string(g.y) +
                                          "\n1 up 0\n40 move 0 0 0\n"));
    o.step(41);
    game = o.scene().findComponent<GameController>();
    puzzle = game ? game->puzzle.get() : nullptr;
    generator = o.scene().findComponent<PuzzleGenerator_Runtime>();
  }

  Camera& camera() const { return *o.scene().mainCamera(); }
  Vec2 screenOf(Vec3 world) const { return camera().worldToScreenPoint(world).xy(); }

  /// The current frame, kept as a PNG in the test output.
  TexturePtr shot(const std::string& name) {
    o.step();
    TexturePtr t = o.host().capture();
    const auto dir = std::filesystem::path(TESSARINE_TEST_OUTPUT_DIR) / "seams";
    std::filesystem::create_directories(dir);
    if (t) {
      const std::vector<std::uint8_t> png = ImageCodec::encodePng(*t);
      std::ofstream((dir / (name + ".png")).string(), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    return t;
  }

  /// The picture as one sprite over the frame, drawn with `alpha` at the pieces' depth.
  SpriteRenderer& addPicture(float alpha) {
    SceneNode& n = o.scene().createNode("Reference Picture");
    SpriteRenderer& r = n.addComponent<SpriteRenderer>();
    r.sprite = Sprite::create(generator->GetSourceImage(), Vec2{0, 1}, static_cast<float>(generator->pixelsPerUnit));
    const Box3 frame = puzzle->puzzleDefaultBounds;
    n.setPosition({frame.min().x, frame.max().y, 0});
    r.material().color = {1, 1, 1, alpha};
    return r;
  }

  /// The screen rectangle of cell (x, y), top row 0.
  RectF cell(int x, int y) const {
    const Box3 f = puzzle->puzzleDefaultBounds;
    const Vec3 size = f.size();
    const float w = size.x / kCols, h = size.y / kRows;
    const Vec2 lo = screenOf({f.min().x + w * static_cast<float>(x), f.max().y - h * static_cast<float>(y + 1), 0});
    const Vec2 hi = screenOf({f.min().x + w * static_cast<float>(x + 1), f.max().y - h * static_cast<float>(y), 0});
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }

  mutable Offscreen o;
  GameController* game = nullptr;
  PuzzleController* puzzle = nullptr;
  PuzzleGenerator_Runtime* generator = nullptr;
};

struct Difference {
  int pixels = 0;
  int off = 0;  ///< pixels more than the tolerance away on some channel
  int worst = 0;
};

/// Pixel-by-pixel difference of two renders over the screen rectangles given, a rim of 2 pixels left
/// out (the renders' own edge sampling). With `slack`, a pixel may match any reference pixel up to that
/// many pixels away: for a render that stands off the reference's pixel grid by a rounding.
Difference compare(const TextureImage& got, const TextureImage& want, const std::vector<RectF>& cells, int tolerance,
                   int slack = 0) {
  auto at = [](const TextureImage& t, int x, int y) {
    return t.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + x];
  };
  Difference d;
  for (const RectF& c : cells)
    for (int y = static_cast<int>(std::ceil(c.y)) + 2; y < static_cast<int>(c.y + c.height) - 2; ++y)
      for (int x = static_cast<int>(std::ceil(c.x)) + 2; x < static_cast<int>(c.x + c.width) - 2; ++x) {
        const Rgba8 a = at(got, x, y);
        int e = 255;
        for (int dy = -slack; dy <= slack; ++dy)
          for (int dx = -slack; dx <= slack; ++dx) {
            const Rgba8 b = at(want, x + dx, y + dy);
            e = std::min(e, std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}));
          }
        ++d.pixels;
        d.worst = std::max(d.worst, e);
        if (e > tolerance) ++d.off;
      }
  return d;
}

// Every piece but the one in the last corner lies home; the cells away from that corner, whose shared
// edges and knobs all join placed neighbours, must show the picture in the placed look, at the view the
// game starts with and as close as the player can zoom.
TEST(SdlSeams, PlacedNeighboursShowThePictureWithoutSeamsOrKnobOutlines) {
  SeamRun run;
  ASSERT_NE(run.puzzle, nullptr);
  ASSERT_NE(run.generator, nullptr);
  ASSERT_EQ(run.puzzle->pieces.size(), static_cast<std::size_t>(kCols * kRows));
  const int away = kCols * kRows - 1;
  for (int id = 0; id < away; ++id) run.puzzle->ReturnPiece(id, 0);
  run.o.step(3);
  ASSERT_EQ(run.puzzle->movedPieces.size(), 1u);
  EXPECT_NE(run.puzzle->GetPlacedPicture(), nullptr) << "the placed pieces are drawn as one picture";

  // Cells that neither hold the loose piece nor touch it.
  auto measured = [&] {
    std::vector<RectF> cells;
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x)
        if (std::abs(x - (kCols - 1)) + std::abs(y - (kRows - 1)) > 1) cells.push_back(run.cell(x, y));
    return cells;
  };
  Camera& cam = run.camera();
  auto* cameraScript = cam.node().getComponent<CameraController>();
  ASSERT_NE(cameraScript, nullptr);
  const float closest = cameraScript->GetInitialZoom() + cameraScript->zoomLimits.y;
  const Vec3 centre = run.puzzle->puzzleDefaultBounds.center;
  struct View {
    const char* name;
    float size;
  };
  for (const View view : {View{"start", cam.orthographicSize}, View{"closest", closest}}) {
    SCOPED_TRACE(view.name);
    cam.orthographicSize = view.size;
    cam.node().setPosition({centre.x, centre.y, cam.node().position().z});
    const TexturePtr placed = run.shot(std::string("placed-") + view.name);
    // The same view with the picture in one piece in the pieces' place.
    run.puzzle->SetPiecesActive(false);
    SpriteRenderer& picture = run.addPicture(run.puzzle->finalTransparency);
    const TexturePtr want = run.shot(std::string("placed-") + view.name + "-picture");
    picture.node().destroy();
    run.puzzle->SetPiecesActive(true);
    run.o.step();  // the picture goes at the end of a frame
    ASSERT_TRUE(placed && want);
    const Difference d = compare(*placed, *want, measured(), 3);
    RecordProperty(std::string("seamPixels-") + view.name, d.off);
    EXPECT_GT(d.pixels, 20000);
    EXPECT_EQ(d.off, 0) << d.off << " of " << d.pixels << " pixels differ, by up to " << d.worst;
  }
}

// Two neighbours joined into a group away from home, with their shadows, seen as close as the player can
// zoom: around their shared edge and its knob they show the picture, with nothing of the shadows or the
// table coming through.
TEST(SdlSeams, AJoinedPairShowsThePictureAcrossItsSharedEdge) {
  SeamRun run;
  ASSERT_NE(run.puzzle, nullptr);
  ASSERT_NE(run.generator, nullptr);
  PuzzleController& p = *run.puzzle;
  // Cells 1x1 and 2x1, moved together below the frame and joined the way a drop joins them.
  const int left = kCols + 1, right = kCols + 2;
  const Vec3 shift{0.3f, -7.1f, -0.5f};
  for (const int id : {left, right}) {
    PuzzlePiece& piece = p.pieces[static_cast<std::size_t>(id)];
    piece.transform->setPosition(p.node().transformPoint(piece.startPosition) + shift +
                                 Vec3{id == right ? 0.04f : 0, 0, 0});
  }
  ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(p.pieces[right], p.pieces[left], p));
  const Vec3 moved = p.pieces[left].transform->position() - p.node().transformPoint(p.pieces[left].startPosition);

  Camera& cam = run.camera();
  auto* cameraScript = cam.node().getComponent<CameraController>();
  ASSERT_NE(cameraScript, nullptr);
  cam.orthographicSize = cameraScript->GetZoomRange().x;  // zoomed in all the way
  const RectF l0 = run.cell(1, 1);
  const Vec3 edge = cam.screenToWorldPoint({l0.x + l0.width, l0.y + l0.height / 2, 0}) + moved;
  cam.node().setPosition({edge.x, edge.y, cam.node().position().z});
  run.o.step();
  const TexturePtr pair = run.shot("joined");
  // The reference: the part of the picture the pair spans, drawn where the pair stands, so that both
  // are laid on the screen's pixels alike.
  Box3 span = p.pieces[left].renderer->bounds();
  span.encapsulate(p.pieces[right].renderer->bounds().min());
  span.encapsulate(p.pieces[right].renderer->bounds().max());
  const float ppu = static_cast<float>(run.generator->pixelsPerUnit);
  const Box3 frame = p.puzzleDefaultBounds;
  const RectF texels{std::round((span.min().x - moved.x - frame.min().x) * ppu),
                     std::round((span.min().y - moved.y - frame.min().y) * ppu), std::round(span.size().x * ppu),
                     std::round(span.size().y * ppu)};
  run.puzzle->SetPiecesActive(false);
  SceneNode& reference = run.o.scene().createNode("Reference Picture");
  auto& picture = reference.addComponent<SpriteRenderer>();
  picture.sprite = Sprite::create(run.generator->GetSourceImage(), texels, Vec2{0, 0}, ppu);
  reference.setPosition({span.min().x, span.min().y, span.center.z});
  const TexturePtr want = run.shot("joined-picture");
  ASSERT_TRUE(pair && want);

  // Around the shared edge: a third of a cell to each side, the middle two fifths of its length, which
  // holds the knob and none of the other sides' knobs and holes.
  const RectF c = run.cell(1, 1);
  const Vec2 at = run.screenOf(p.node().transformPoint(p.pieces[right].startPosition) + moved);
  const RectF around{at.x - 0.3f * c.width, at.y - 0.7f * c.height, 0.6f * c.width, 0.4f * c.height};
  const Difference d = compare(*pair, *want, {around}, 3);
  RecordProperty("seamPixels-joined", d.off);
  EXPECT_GT(d.pixels, 3000);
  EXPECT_EQ(d.off, 0) << d.off << " of " << d.pixels << " pixels differ, by up to " << d.worst;

  // The pair's shadow under the shared edge is as dark as beside it: one shadow, not two that part.
  const Vec2 corner =
      run.screenOf(p.node().transformPoint(p.pieces[right].startPosition) + moved - Vec3{0, frame.size().y / kRows, 0});
  const int cx = static_cast<int>(std::lround(corner.x)), cy = static_cast<int>(std::lround(corner.y));
  int parted = 0;
  for (int y = cy - 4; y <= cy - 2; ++y) {
    const Rgba8 beside = pair->data()[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(cx - 12)];
    for (int x = cx - 6; x <= cx + 6; ++x)
      if (!near(pair->data()[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)], beside, 3)) ++parted;
  }
  EXPECT_EQ(parted, 0) << "pixels of the shadow under the shared edge unlike the shadow beside them";
}

// Once the last piece is home the pieces give way to the picture: the frame shows it whole, with no
// trace of where the pieces met (the win panel's part left out).
TEST(SdlSeams, TheFinishedPuzzleShowsThePictureWhole) {
  SeamRun run;
  ASSERT_NE(run.puzzle, nullptr);
  ASSERT_NE(run.generator, nullptr);
  run.puzzle->ReturnAll(0);
  run.o.step(300);
  ASSERT_TRUE(run.game->IsGameFinished());
  const TexturePtr finished = run.shot("finished");
  SpriteRenderer& picture = run.addPicture(1);
  picture.node().setPosition(picture.node().position() + Vec3{0, 0, -1});  // in front of the background
  const TexturePtr want = run.shot("finished-picture");
  ASSERT_TRUE(finished && want);
  SceneNode* panel = run.o.scene().find("Win Panel Box");
  ASSERT_NE(panel, nullptr);
  const RectF covered = panel->getComponent<UIRect>()->screenRect();
  std::vector<RectF> cells;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x) {
      const RectF c = run.cell(x, y);
      const bool under = c.x < covered.x + covered.width && covered.x < c.x + c.width &&
                         c.y < covered.y + covered.height && covered.y < c.y + c.height;
      if (!under) cells.push_back(c);
    }
  ASSERT_GE(cells.size(), 6u);
  const Difference d = compare(*finished, *want, cells, 3);
  EXPECT_EQ(d.off, 0) << d.off << " of " << d.pixels << " pixels differ, by up to " << d.worst;
}

}  // namespace
}  // namespace tess
