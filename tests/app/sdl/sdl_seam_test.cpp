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
#include "platform/ImageCodec.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/InputScript.h"
#include "puzzle/PuzzleController.h"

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
/// out (the renders' own edge sampling).
Difference compare(const TextureImage& got, const TextureImage& want, const std::vector<RectF>& cells, int tolerance) {
  Difference d;
  for (const RectF& c : cells)
    for (int y = static_cast<int>(std::ceil(c.y)) + 2; y < static_cast<int>(c.y + c.height) - 2; ++y)
      for (int x = static_cast<int>(std::ceil(c.x)) + 2; x < static_cast<int>(c.x + c.width) - 2; ++x) {
        const Rgba8 a = got.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(got.width()) + x];
        const Rgba8 b = want.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(want.width()) + x];
        const int e = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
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

}  // namespace
}  // namespace tess
