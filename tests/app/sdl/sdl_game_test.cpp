// The game as a player meets it, offscreen: the picture chooser's Generate button, a 3 × 3 puzzle played
// from scatter to the win panel with scripted fingers (screenshots at the start, mid-drag and the end,
// compared region by region with the picture), and two-finger turning by scripted fingers and by the
// mouse's stand-in for a second finger.

#include "OffscreenKit.h"

#include "app/Assets.h"
#include "app/GameData.h"
#include "app/GameSettings.h"
#include "app/PicturePicker.h"
#include "core/MathUtil.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/UIButton.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/hosts/headless/InputScript.h"
#include "platform/services/ImageCodec.h"
#include "puzzle/PuzzleController.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace tess {
namespace {

using namespace testkit;

constexpr int kW = 1024, kH = 576;

class GameRun {
 public:
  explicit GameRun(bool rotation, int width = kW, int height = kH, const std::string& level = {}) : o(width, height) {
    GameController::ResetSharedPointerPosition();
    o.engine().clock().setMillisecond(417);  // the scatter is seeded from the clock
    if (!level.empty()) {
      // A level cuts its picture as it opens.
      loaded = app::GameData::open(o.engine(), TESSARINE_DATA_DIR) && o.engine().loadSceneNow(level);
      o.step();
      return;
    }
    app::GameSettings s;
    s.cols = 3;
    s.rows = 3;
    s.rotation = rotation;
    loaded = app::GameData::open(o.engine(), TESSARINE_DATA_DIR) &&
             o.engine().loadSceneNow(app::GameData::kMakeYourOwnScene) && s.applyTo(o.scene());
  }

  /// Runs a script given as text; returns after its last frame.
  void play(const std::string& text) {
    InputScript script = InputScript::parse(text);
    ASSERT_TRUE(script.ok()) << script.errorText();
    const int frames = script.lastFrame() + 1;
    o.host().setScript(std::move(script));
    o.step(frames);
  }

  Vec2 screenOf(Vec3 world) const { return camera()->worldToScreenPoint(world).xy(); }
  Camera* camera() const { return o.scene().mainCamera(); }
  GameController* game() const { return o.scene().findComponent<GameController>(); }
  PuzzleController* puzzle() const {
    GameController* g = game();
    return g ? g->puzzle.get() : nullptr;
  }
  Vec2 buttonCentre(const std::string& name) const {
    SceneNode* n = o.scene().find(name);
    return n ? n->getComponent<UIRect>()->screenRect().center() : Vec2{};
  }
  /// Taps the chooser's Generate button and lets the new puzzle start.
  void generate() {
    const Vec2 g = buttonCentre("Generate Button");
    std::ostringstream s;
    s << "0 down 0 " << g.x << " " << g.y << "\n1 up 0\n40 move 0 0 0\n";
    play(s.str());
  }

  mutable Offscreen o;
  bool loaded = false;
};

std::string fmt(Vec2 p) {
  std::ostringstream s;
  s << p.x << " " << p.y;
  return s.str();
}

/// Mean difference (0..255 a channel) between a screenshot and the picture drawn over `rect` (screen
/// pixels), sampled in 12 × 9 small boxes.
double differenceFromPicture(const TextureImage& shot, const TextureImage& picture, RectF rect) {
  double sum = 0;
  int n = 0;
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 12; ++i) {
      const float u = (static_cast<float>(i) + 0.5f) / 12, v = (static_cast<float>(j) + 0.5f) / 9;
      const Vec2 c{rect.x + u * rect.width, rect.y + v * rect.height};
      const Rgba want = picture.getPixelBilinear(u, v);
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const Rgba got = shot.getPixel(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy);
          sum += (std::fabs(got.r - want.r) + std::fabs(got.g - want.g) + std::fabs(got.b - want.b)) / 3 * 255;
          ++n;
        }
    }
  return n ? sum / n : 1e9;
}

struct ScreenSize {
  int width, height;
  const char* level;  ///< a level scene, or null for "Make your own"
};

class SdlPlayThrough : public ::testing::TestWithParam<ScreenSize> {};

INSTANTIATE_TEST_SUITE_P(Screens, SdlPlayThrough,
                         ::testing::Values(ScreenSize{1280, 720, nullptr}, ScreenSize{720, 1280, nullptr},
                                           ScreenSize{1280, 720, "scenes/levels/Level003"},
                                           ScreenSize{720, 1280, "scenes/levels/Level003"}),
                         [](const auto& p) {
                           return std::string(p.param.level ? "Level3_" : "MakeYourOwn_") +
                                  std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

// Played on a wide desktop window and on a tall phone screen; the screenshots stay in the build folder's
// test output for a look.
TEST_P(SdlPlayThrough, AThreeByThreePuzzleIsPlayedFromScatterToTheWinPanel) {
  const ScreenSize size = GetParam();
  GameRun run(false, size.width, size.height, size.level ? size.level : "");
  ASSERT_TRUE(run.loaded);
  if (!size.level) run.generate();
  PuzzleController* puzzle = run.puzzle();
  ASSERT_NE(puzzle, nullptr) << "the puzzle was cut and handed to the game";
  ASSERT_EQ(puzzle->pieces.size(), 9u);
  ASSERT_FALSE(puzzle->movedPieces.empty()) << "scattered";
  auto* front = run.o.scene().findComponent<RuntimeGeneration>();
  ASSERT_NE(front, nullptr);
  const TexturePtr picture = front->image;
  ASSERT_NE(picture, nullptr);

  // Where the finished picture lies on the screen: the frame of the pieces' home places.
  const Box3 frame = puzzle->puzzleBounds;
  const Vec2 lo = run.screenOf(frame.min()), hi = run.screenOf(frame.max());
  const RectF pictureRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  ASSERT_GT(pictureRect.width, 200);
  const std::filesystem::path shots = std::filesystem::path(TESSARINE_TEST_OUTPUT_DIR) /
                                      (std::string(size.level ? "play-through-level-" : "play-through-") +
                                       std::to_string(size.width) + "x" + std::to_string(size.height));
  run.play("30 screenshot " + (shots / "start.png").string() + "\n");
  RecordProperty("screenshots", shots.string());

  // Once the scatter glides have ended every piece lies inside the window, below the buttons.
  for (const PuzzlePiece& piece : puzzle->pieces) {
    const Box3 b = piece.renderer->bounds();
    for (const Vec3 corner : {b.min(), b.max()}) {
      const Vec2 at = run.screenOf(corner);
      EXPECT_TRUE(at.x >= 0 && at.x <= static_cast<float>(size.width) && at.y >= 0 &&
                  at.y <= static_cast<float>(size.height) - 120)
          << piece.transform->name() << " at " << at.x << ", " << at.y;
    }
  }

  bool midDragChecked = false;
  for (int attempt = 0; attempt < 30 && !puzzle->movedPieces.empty(); ++attempt) {
    const int id = puzzle->movedPieces.back();  // the last listed is found first where pieces overlap
    const Vec2 grab = run.screenOf(puzzle->pieces[static_cast<std::size_t>(id)].renderer->bounds().center);
    run.play("0 down 0 " + fmt(grab) + "\n1 move 0 " + fmt(grab + Vec2{2, 2}) + "\n");
    const int held = puzzle->GetCurrentPieceId();
    ASSERT_GE(held, 0) << "the finger picked up a piece";
    const PuzzlePiece& piece = puzzle->pieces[static_cast<std::size_t>(held)];
    // The held piece keeps its offset from the finger: aim the finger so that the piece lands home.
    const Vec3 pointer = run.camera()->screenToWorldPoint(Vec3(grab + Vec2{2, 2}, 0));
    const Vec3 offset = piece.transform->position() - pointer;
    SceneNode& root = puzzle->node();
    const Vec3 home = root.transformPoint(piece.startPosition);
    const Vec2 target = run.screenOf(Vec3{home.x - offset.x, home.y - offset.y, 0});

    std::ostringstream drag;
    const Vec2 from = grab + Vec2{2, 2};
    for (int k = 1; k <= 10; ++k)
      drag << k - 1 << " move 0 " << fmt(from + (target - from) * (static_cast<float>(k) / 10)) << "\n";
    drag << "12 up 0\n";
    if (!midDragChecked) {
      std::ostringstream first;
      for (int k = 1; k <= 5; ++k)
        first << k - 1 << " move 0 " << fmt(from + (target - from) * (0.1f * static_cast<float>(k))) << "\n";
      run.play(first.str());
      // Mid-drag: lifted towards the viewer and tilted by the motion, drawn over everything at its centre.
      SceneNode& held_node = *piece.transform;
      const Quat q = held_node.rotation();
      EXPECT_LT(held_node.position().z, -0.5f) << "lifted";
      EXPECT_GT(std::fabs(q.x) + std::fabs(q.y), 0.01f) << "tilted";
      const std::string shot = (shots / "drag.png").string();
      run.play("0 move 0 " + fmt(from + (target - from) * 0.6f) + "\n0 screenshot " + shot + "\n");
      TexturePtr png = sdl::loadPictureFile(shot, run.o.engine().log());
      ASSERT_NE(png, nullptr);
      const Sprite& sp = *static_cast<SpriteRenderer*>(piece.renderer.get())->sprite;
      // At the piece's centre the screen shows the piece's own picture.
      const Vec2 centre = run.screenOf(piece.renderer->bounds().center);
      const Rgba want = sp.texture->getPixelBilinear(0.5f, 0.5f);
      const Rgba got = png->getPixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
      EXPECT_LT(std::fabs(got.r - want.r) + std::fabs(got.g - want.g) + std::fabs(got.b - want.b), 0.25f);
      midDragChecked = true;
      std::ostringstream rest;
      const Vec2 now = from + (target - from) * 0.6f;
      for (int k = 1; k <= 6; ++k)
        rest << k - 1 << " move 0 " << fmt(now + (target - now) * (static_cast<float>(k) / 6)) << "\n";
      rest << "8 up 0\n40 move 0 0 0\n";
      run.play(rest.str());
    } else {
      drag << "52 move 0 0 0\n";  // the glide home, and more than a double tap's delay before the next touch
      run.play(drag.str());
    }
  }
  ASSERT_TRUE(puzzle->movedPieces.empty()) << puzzle->movedPieces.size() << " pieces still away from home";
  EXPECT_TRUE(midDragChecked);

  // The win sequence: the panel shows and the finished picture fades in to full opacity.
  run.play("299 screenshot " + (shots / "end.png").string() + "\n");
  GameController* game = run.game();
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->IsGameFinished());
  ASSERT_TRUE(game->winUI);
  EXPECT_TRUE(game->winUI->activeInHierarchy()) << "the win panel is shown";

  TexturePtr start = sdl::loadPictureFile((shots / "start.png").string(), run.o.engine().log());
  TexturePtr end = sdl::loadPictureFile((shots / "end.png").string(), run.o.engine().log());
  ASSERT_TRUE(start && end);
  SceneNode* winBox = run.o.scene().find("Win Panel Box");
  ASSERT_NE(winBox, nullptr);
  const RectF panel = winBox->getComponent<UIRect>()->screenRect();
  // At the win the camera frames the finished picture beside the panel: the whole of it shows.
  const Vec2 endLo = run.screenOf(frame.min()), endHi = run.screenOf(frame.max());
  const RectF endRect{endLo.x, endLo.y, endHi.x - endLo.x, endHi.y - endLo.y};
  EXPECT_TRUE(endRect.x >= 0 && endRect.y >= 0 && endRect.x + endRect.width <= static_cast<float>(size.width) &&
              endRect.y + endRect.height <= static_cast<float>(size.height));
  EXPECT_TRUE(endRect.y >= panel.y + panel.height || endRect.y + endRect.height <= panel.y ||
              endRect.x >= panel.x + panel.width || endRect.x + endRect.width <= panel.x)
      << "the win panel leaves the picture free";
  const double before = differenceFromPicture(*start, *picture, pictureRect);
  const double after = differenceFromPicture(*end, *picture, endRect);
  RecordProperty("differenceAtStart", std::to_string(before));
  RecordProperty("differenceAtEnd", std::to_string(after));
  EXPECT_GT(before, 15) << "at the start the frame shows only the faint background";
  EXPECT_GT(before, 4 * after);
  EXPECT_LT(after, 6) << "at the end the whole picture shows";
  // The panel itself, in its own colour, beside the picture.
  const Rgba inPanel = end->getPixel(static_cast<int>(panel.x + 5), static_cast<int>(panel.y + panel.height / 2));
  EXPECT_LT(inPanel.r + inPanel.g + inPanel.b, 0.6f);
}

// Twists finger 1 around finger 0 (held on a piece) in 8 steps of 6°, by scripted fingers or by the
// mouse's right button; returns how far the held piece turned, degrees.
float twist(bool withMouse) {
  GameRun run(true);
  EXPECT_TRUE(run.loaded);
  run.generate();
  PuzzleController* puzzle = run.puzzle();
  if (!puzzle || puzzle->movedPieces.empty()) {
    ADD_FAILURE() << "no puzzle";
    return 0;
  }
  const int id = puzzle->movedPieces.back();
  const Vec2 pivot = run.screenOf(puzzle->pieces[static_cast<std::size_t>(id)].renderer->bounds().center);
  const float r = sdl::PointerFeed::kTwistRadius;
  auto around = [&](int step) {
    const float a = static_cast<float>(step) * 6 * kDeg2Rad;
    return pivot + Vec2{std::cos(a), std::sin(a)} * r;
  };
  float before = 0;
  SceneNode* held = nullptr;
  auto pickedUp = [&] {
    const int current = puzzle->GetCurrentPieceId();
    if (current < 0) return false;
    held = puzzle->pieces[static_cast<std::size_t>(current)].transform.get();
    before = held->rotation().eulerAngles().z;
    return true;
  };
  if (!withMouse) {
    run.play("0 down 0 " + fmt(pivot) + "\n1 down 1 " + fmt(around(0)) + "\n");
    if (!pickedUp()) return 0;
    std::ostringstream s;
    for (int k = 1; k <= 8; ++k) s << k - 1 << " move 1 " << fmt(around(k)) << "\n";
    run.play(s.str());
  } else {
    auto motion = [](Vec2 p) {
      SDL_Event e{};
      e.type = SDL_MOUSEMOTION;
      e.motion.x = static_cast<Sint32>(std::lround(p.x));
      e.motion.y = static_cast<Sint32>(std::lround(kH - p.y));
      SDL_PushEvent(&e);
    };
    auto button = [](Uint32 type, Vec2 p) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_RIGHT;
      e.button.x = static_cast<Sint32>(std::lround(p.x));
      e.button.y = static_cast<Sint32>(std::lround(kH - p.y));
      SDL_PushEvent(&e);
    };
    // The finger pins where the button goes down (rounded to the window's whole pixels).
    const Vec2 pin{std::round(pivot.x), std::round(kH - std::round(kH - pivot.y))};
    motion(pin);
    button(SDL_MOUSEBUTTONDOWN, pin);
    motion(pin + Vec2{40, 0});  // out of the dead zone, pointing where the second finger stands
    run.o.step(2);
    if (!pickedUp()) return 0;
    for (int k = 1; k <= 8; ++k) {
      const float a = static_cast<float>(k) * 6 * kDeg2Rad;
      motion(pin + Vec2{std::cos(a), std::sin(a)} * 40);
      run.o.step();
    }
  }
  return deltaAngle(before, held->rotation().eulerAngles().z);
}

TEST(SdlGame, TwoFingersTurnAHeldPieceAndTheMouseStandInDoesTheSame) {
  const float fingers = twist(false);
  const float mouse = twist(true);
  RecordProperty("fingerTurn", std::to_string(fingers));
  RecordProperty("mouseTurn", std::to_string(mouse));
  EXPECT_GT(std::fabs(fingers), 2.0f) << "a twist turns the held piece";
  EXPECT_NEAR(mouse, fingers, std::fabs(fingers) * 0.25f + 0.5f) << "the right-button twist turns it alike";
}

TEST(SdlGame, APictureFileDroppedOnTheWindowIsCutAfterItIsFetched) {
  GameRun run(false);
  ASSERT_TRUE(run.loaded);
  auto* picker = run.o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  // What the game does with a dropped file: the chooser takes it as its picture.
  run.o.host().onFileDropped = [picker](const std::string& file) { picker->ChooseExternal(file); };
  const std::string file = (app::Assets::at(TESSARINE_DATA_DIR).root / "pictures" / "mosaic.png").string();
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(file.c_str());
  SDL_PushEvent(&e);
  run.o.step();
  EXPECT_EQ(picker->external(), "file://" + file);
  ASSERT_TRUE(picker->sourceLabel);
  EXPECT_EQ(picker->sourceLabel->text, "mosaic.png") << "the chooser names the file, not its whole path";
  run.generate();
  PuzzleController* puzzle = nullptr;
  for (int i = 0; i < 120 && !(puzzle = run.puzzle()); ++i) run.o.step();
  ASSERT_NE(puzzle, nullptr) << "the picture was read through the platform's request and cut";
  EXPECT_EQ(puzzle->pieces.size(), 9u);
  auto* generator = run.o.scene().findComponent<PuzzleGenerator_Runtime>();
  ASSERT_NE(generator, nullptr);
  ASSERT_NE(generator->GetSourceImage(), nullptr);
  const Rgba8 want = picker->pictures[1]->data()[100 * 1024 + 500];  // the same picture, bundled as Mosaic
  EXPECT_EQ(generator->GetSourceImage()->data()[100 * 1024 + 500], want);

  // The puzzle carries the picture's own name, so its progress is its own.
  EXPECT_EQ(puzzle->node().name(), "Puzzle_" + app::PicturePicker::PictureName("file://" + file) + "_3x3");
}

TEST(SdlGame, PicturesFromOutsideAreNamedByTheirFileAndTheirWholeAddress) {
  using app::PicturePicker;
  const std::string a = PicturePicker::PictureName("file:///home/ann/photos/IMG_0001.jpg");
  EXPECT_EQ(a.rfind("IMG-0001-", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("IMG-0001-").size() + 8);
  EXPECT_EQ(PicturePicker::PictureName("file:///home/ann/photos/IMG_0001.jpg"), a) << "the same every time";
  EXPECT_NE(PicturePicker::PictureName("file:///home/ann/trip/IMG_0001.jpg"), a) << "another folder";
  EXPECT_EQ(PicturePicker::PictureName("https://example.org/cat.png?size=large").rfind("cat-", 0), 0u);
  EXPECT_EQ(PicturePicker::PictureName("https://example.org/").rfind("picture-", 0), 0u);
}

TEST(SdlGame, ALargePhotoIsCutToTheSameWorldSizeAsTheBundledPictures) {
  GameRun run(false);
  ASSERT_TRUE(run.loaded);
  auto* picker = run.o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  // A photo four times the bundled pictures' size: at a fixed scale it would be 40 units across, far
  // beyond the view, with its pieces piled into scatter areas made for a picture a quarter as wide.
  TextureImage photo(4000, 3000);
  for (std::size_t i = 0; i < photo.pixelCount(); ++i) photo.data()[i] = {90, 140, 200, 255};
  const auto file = run.o.dir() / "photo.png";
  const std::vector<std::uint8_t> png = ImageCodec::encodePng(photo);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  picker->ChooseExternal(file.string());
  run.generate();
  PuzzleController* puzzle = nullptr;
  for (int i = 0; i < 3000 && !(puzzle = run.puzzle()); ++i) {
    run.o.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the download decodes on its own thread
  }
  ASSERT_NE(puzzle, nullptr);
  EXPECT_NEAR(puzzle->puzzleDefaultBounds.size().x, 10.24f, 0.05f);
  const PuzzleController* bundled = nullptr;
  picker->Choose(0);
  run.generate();
  for (int i = 0; i < 60 && (!(bundled = run.puzzle()) || bundled == puzzle); ++i) run.o.step();
  ASSERT_NE(bundled, nullptr);
  EXPECT_NEAR(bundled->puzzleDefaultBounds.size().x, puzzle->puzzleDefaultBounds.size().x, 0.05f);
}

TEST(SdlGame, APictureThatCannotBeFetchedBringsTheChooserBackWithTheReason) {
  GameRun run(false);
  ASSERT_TRUE(run.loaded);
  auto* picker = run.o.scene().findComponent<app::PicturePicker>();
  ASSERT_NE(picker, nullptr);
  picker->ChooseExternal((run.o.dir() / "no-such-picture.png").string());
  run.generate();
  SceneNode* setup = run.o.scene().find("Setup Panel");
  ASSERT_NE(setup, nullptr);
  for (int i = 0; i < 120 && !setup->activeSelf(); ++i) run.o.step();
  EXPECT_TRUE(setup->activeSelf());
  // The player reads why, not only that it failed.
  EXPECT_EQ(picker->sourceLabel->text, "The file no-such-picture.png does not exist")
      << "named once, by its file name, which fits the chooser's line";
  // Reasons that do not name the picture get it named in front of them.
  EXPECT_EQ(app::PicturePicker::failureLine("https://example.org/pictures/cat.png", "HTTP 404"),
            "Cannot read cat.png: HTTP 404");
  EXPECT_EQ(app::PicturePicker::failureLine("https://example.org/", ""), "Cannot read https://example.org/");
  EXPECT_EQ(run.puzzle(), nullptr);
}

TEST(SdlGame, TheMouseWheelPinchesTheCameraInAndOut) {
  GameRun run(false);
  ASSERT_TRUE(run.loaded);
  run.generate();
  Camera* cam = run.camera();
  ASSERT_NE(cam, nullptr);
  auto wheel = [&](int steps) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = kW / 2;
    m.motion.y = 30;  // over the empty table, below the picture
    SDL_PushEvent(&m);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = steps;
    SDL_PushEvent(&e);
    run.o.step(4);
    return cam->orthographicSize;
  };
  const float start = cam->orthographicSize;
  const float in = wheel(2);
  EXPECT_LT(in, start - 0.1f) << "wheel up spreads the fingers: zoom in";
  const float out = wheel(-4);
  EXPECT_GT(out, in + 0.1f) << "wheel down closes them: zoom out";
}

}  // namespace
}  // namespace tess
