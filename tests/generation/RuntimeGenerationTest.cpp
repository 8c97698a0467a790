/*
 * Drives the in-game generation front end on a headless host, from the row and column settings
 * through to a finished game. GeneratePuzzle takes either a picture held in the scene or a path to
 * fetch, has the generator cut it, and hands the resulting puzzle and background to the game
 * controller. The tests check that hand-over on three routes: cut within the call, cut over
 * several frames, and fetched first. Frames pass only when a test steps the host, so what holds
 * when a call returns and what holds a frame later are checked separately. A hand-operated
 * download service shows when requests are let go.
 */
#include "generation/RuntimeGeneration.h"

#include "FrontEndKit.h"
#include "GenerationKit.h"
#include "gameplay/GameController.h"
#include "generation/CutProgressBar.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/SpriteRenderer.h"
#include "platform/UIRect.h"
#include "platform/UIText.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/services/ImageCodec.h"
#include "platform/services/NetRequestService.h"
#include "puzzle/PuzzleController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tess {
namespace {

using test::FrontEnd;

// front.rows and front.cols are text labels, while gen.rows and gen.cols are the counts; one
// setter call has to update both. Truncation goes towards zero, so -2.5 gives -2 rather than -3,
// and out-of-range counts are stored as they come.
TEST_F(FrontEnd, RowsAndColumnsAreTruncatedAndShown) {
  SceneNode& rowsLabel = host.scene().createNode("RowsLabel");
  SceneNode& colsLabel = host.scene().createNode("ColsLabel");
  front.rows = Ref<UIText>(&rowsLabel.addComponent<UIText>());
  front.cols = Ref<UIText>(&colsLabel.addComponent<UIText>());
  struct Case {
    bool rows;
    float amount;
    std::int32_t stored;
    const char* shown;
  };
  for (const Case& c : {Case{true, 7.9f, 7, "7"}, Case{false, 1.0f, 1, "1"}, Case{true, -2.5f, -2, "-2"},
                        Case{false, 35.99f, 35, "35"}}) {
    SCOPED_TRACE(std::to_string(c.amount));
    if (c.rows)
      front.SetRows(c.amount);
    else
      front.SetCols(c.amount);
    EXPECT_EQ(c.rows ? gen.rows : gen.cols, c.stored);
    EXPECT_EQ((c.rows ? front.rows : front.cols)->text, c.shown);
  }
  // The UI reaches them by name with a float argument.
  EXPECT_TRUE(ComponentRegistry::instance().invoke(front, "SetRows", Argument{3.5f}));
  // The registry call takes the same path as a direct one: 3.5 is cut to 3, which replaces the -2
  // left by the table and becomes the row count in the puzzle name below.
  EXPECT_EQ(gen.rows, 3);
  // A column count of 1 is generated as 2.
  front.SetCols(1);
  front.image = test::randomPicture(400, 300, "sea", 1, true);
  front.GeneratePuzzle();
  // The setter stored 1; the clamp to 2 happens during generation and is written back to the
  // field, so the name reads 2x3, columns first.
  EXPECT_EQ(gen.cols, 2);
  EXPECT_EQ(gen.puzzle->node().name(), "Puzzle_sea_2x3");
}

// Scenes and UI events reach these members by string, so renaming or unregistering one breaks them
// without a compile error. The lists here pin the names, and the argument kinds pin how the UI may
// call each operation.
TEST(GenerationComponents, ScenesCanSetEveryPublicFieldAndReachTheUIOperations) {
  const auto& registry = ComponentRegistry::instance();
  const ComponentTypeInfo* generator = registry.find("PuzzleGenerator_Runtime");
  const ComponentTypeInfo* front = registry.find("RuntimeGeneration");
  ASSERT_NE(generator, nullptr);
  ASSERT_NE(front, nullptr);
  for (const char* name :
       {"subElement", "material", "cols", "rows", "imageScale", "elementBaseSize", "pixelsPerUnit", "useShadows",
        "shadowOffset", "shadowColor", "allowedDistance", "allowedRotation", "randomizeRotation", "puzzle"})
    EXPECT_NE(generator->field(name), nullptr) << name;
  for (const char* name : {"image", "generateBackground", "alignWithCamera", "clearOldSaves", "pathToImage",
                           "puzzleGenerator", "gameController", "rows", "cols"})
    EXPECT_NE(front->field(name), nullptr) << name;
  ASSERT_NE(front->operation("GeneratePuzzle"), nullptr);
  EXPECT_EQ(front->operation("GeneratePuzzle")->argument, ArgKind::None);
  for (const char* op : {"SetRows", "SetCols"}) {
    ASSERT_NE(front->operation(op), nullptr) << op;
    EXPECT_EQ(front->operation(op)->argument, ArgKind::Float) << op;
  }
}

TEST_F(FrontEnd, MissingReferencesOnlyWarn) {
  // A puzzle is being played; a front end missing one of its two references leaves it alone.
  front.image = test::randomPicture(400, 300, "sea", 1, true);
  front.GeneratePuzzle();
  ASSERT_TRUE(game.enabled());
  PuzzleController* playing = game.puzzle.get();
  ASSERT_NE(playing, nullptr);
  // Each pass sets just one of the two references: the first has a game controller but no
  // generator, the second the reverse.
  for (bool dropGenerator : {true, false}) {
    SCOPED_TRACE(dropGenerator ? "no generator" : "no game controller");
    host.log().clear();
    RuntimeGeneration& other = host.scene().createNode("Other").addComponent<RuntimeGeneration>();
    other.image = front.image;
    if (!dropGenerator) other.puzzleGenerator = Ref<PuzzleGenerator_Runtime>(&gen);
    if (dropGenerator) other.gameController = Ref<GameController>(&game);
    // Taken just before the call, so that the comparison below shows that the refused request left
    // no task running.
    const std::size_t tasks = host.engine().taskCount();
    other.GeneratePuzzle();
    // The log was cleared in this pass, so exactly one warning must come from this one call.
    EXPECT_EQ(host.log().count(LogLevel::Warning,
                               "Please assign puzzleGenerator and gameController to OtherRuntimeGenerator"),
              1);
    EXPECT_TRUE(game.enabled());
    EXPECT_EQ(game.puzzle.get(), playing);
    EXPECT_EQ(gen.puzzle.get(), playing);
    EXPECT_FALSE(playing->node().markedForDestroy());
    EXPECT_EQ(roots("Puzzle_").size(), 1u);
    EXPECT_EQ(host.engine().taskCount(), tasks);
    other.node().destroy();
    host.step();
  }
}

TEST_F(FrontEnd, APictureHeldInTheSceneIsPlayableWhenTheCallReturns) {
  game.fitToScreen = false;  // the camera stays where the puzzle is centred
  // The second pass runs with the first pass's puzzle and background still in play, so it also
  // covers replacing a running game.
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "clearing old saves" : "keeping old saves");
    // A game in progress: nothing placed yet, piece 1 lying off to the side.
    host.engine().prefs().setString("Puzzle_sea_3x2", "");
    // Written again in each pass, since the clearing pass removes both records.
    host.engine().prefs().setString("Puzzle_sea_3x2_Positions", "1/-8/0/0/0|");
    PuzzleController* oldPuzzle = game.puzzle.get();
    Renderer* oldBackground = game.background.get();
    front.clearOldSaves = clear;
    front.image = test::randomPicture(600, 400, "sea", 2, true);
    gen.cols = 3;
    gen.rows = 2;
    front.GeneratePuzzle();

    ASSERT_TRUE(gen.puzzle);
    EXPECT_EQ(game.puzzle.get(), gen.puzzle.get());
    EXPECT_TRUE(game.enabled());
    EXPECT_TRUE(game.isLive());
    ASSERT_TRUE(game.background);
    EXPECT_EQ(game.background->node().name(), "sea_background");
    EXPECT_EQ(game.puzzle->node().name(), "Puzzle_sea_3x2");
    EXPECT_EQ(host.engine().prefs().hasKey("Puzzle_sea_3x2"), !clear);
    EXPECT_EQ(host.engine().prefs().hasKey("Puzzle_sea_3x2_Positions"), !clear);
    // Centred on the camera (view centre at the origin): the 6 × 4 frame hangs from (−3, 2).
    EXPECT_NEAR(game.puzzle->node().position().x, -3.0f, 1e-4f);
    EXPECT_NEAR(game.puzzle->node().position().y, 2.0f, 1e-4f);
    // The controller's activation has started the puzzle: pieces scattered (or left for restoring).
    if (clear) {
      // With the saves cleared nothing counts as placed, so the 3 × 2 = 6 pieces are all loose.
      EXPECT_EQ(game.puzzle->movedPieces.size(), 6u);
    }
    if (oldPuzzle) {
      // Destruction is deferred: on return the old node is only marked, and it leaves the scene
      // during the step below. Counting puzzles before that step would still find the old one.
      EXPECT_TRUE(oldPuzzle->node().markedForDestroy());
    }
    if (oldBackground) {
      EXPECT_TRUE(oldBackground->node().markedForDestroy());
    }
    host.step();
    EXPECT_EQ(roots("Puzzle_").size(), 1u);
    int backgrounds = 0;
    // Walks the whole tree instead of the roots, so a background is counted wherever it hangs.
    host.scene().forEachNode([&](SceneNode& n) { backgrounds += n.name() == "sea_background" ? 1 : 0; });
    EXPECT_EQ(backgrounds, 1);
  }
}

TEST_F(FrontEnd, APuzzleCutOverFramesShowsItsProgressAndStartsWhenDone) {
  SceneNode& panel = host.scene().createNode("Cut Panel");
  // The fill is a child of the panel, so hiding the panel hides the bar with it.
  UIRect& fill = host.scene().createNode("Cut Fill", &panel).addComponent<UIRect>();
  CutProgressBar& bar = host.scene().createNode("Cut Progress").addComponent<CutProgressBar>();
  bar.generator = Ref<PuzzleGenerator_Runtime>(&gen);
  bar.panel = Ref<SceneNode>(&panel);
  bar.fill = Ref<UIRect>(&fill);
  host.step();
  EXPECT_FALSE(panel.activeSelf()) << "hidden while nothing is cut";

  // A game of this puzzle was saved before; the level keeps old saves.
  PrefsStore& prefs = host.engine().prefs();
  prefs.setString("Puzzle_sea_12x9", "3|");
  prefs.setString("Puzzle_sea_12x9_Positions", "1/-8/0/0/0|");
  front.clearOldSaves = false;
  front.image = test::randomPicture(1200, 900, "sea", 4, true);
  gen.cols = 12;
  gen.rows = 9;
  gen.cutAcrossFrames = true;
  // A budget of zero cuts one piece a frame, the first within the call itself. The 108 pieces
  // therefore take over a hundred steps, well below the loop's limit of 500.
  gen.cutFrameBudget = 0;
  front.GeneratePuzzle();
  // The controller stays disabled and without a puzzle until the last piece is cut.
  EXPECT_FALSE(game.enabled());
  EXPECT_FALSE(game.puzzle);

  float last = 0;
  int frames = 0;
  while (!gen.puzzle && frames < 500) {
    host.step();
    ++frames;
    // The step that finishes the cut ends the loop here, because the checks below describe a cut
    // still under way.
    if (!gen.cutting()) break;
    EXPECT_TRUE(panel.activeSelf());
    // Exact equality holds only if the bar reads the progress after that step's piece has been
    // cut; a bar one frame behind would fail.
    EXPECT_EQ(fill.anchorMax.x, gen.cutProgress());
    EXPECT_GT(fill.anchorMax.x, last);
    last = fill.anchorMax.x;
    if (frames == 20) {
      // Leaving or pausing the level saves and loads the game: with no puzzle yet there is nothing to do,
      // and the saved game stays as it was.
      game.Save();
      game.Load();
      EXPECT_EQ(prefs.getString("Puzzle_sea_12x9"), "3|");
      EXPECT_EQ(prefs.getString("Puzzle_sea_12x9_Positions"), "1/-8/0/0/0|");
      // Saving without a puzzle must not create new records either.
      EXPECT_FALSE(prefs.hasKey("Puzzle_sea_12x9_hints"));
    }
  }
  ASSERT_TRUE(gen.puzzle);
  // Proves that the loop got past frame 20, so the save and load checks did run.
  EXPECT_GT(frames, 20);
  // Gives the bar one more frame to notice that the cut has ended and hide its panel.
  host.step();
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_TRUE(game.enabled());
  EXPECT_EQ(game.puzzle.get(), gen.puzzle.get());
  EXPECT_EQ(game.puzzle->pieces.size(), 108u);
  int puzzles = 0;
  for (const SceneNode* r : roots("Puzzle_")) puzzles += r->name() == "Puzzle_sea_12x9" ? 1 : 0;
  EXPECT_EQ(puzzles, 1);
}

TEST_F(FrontEnd, AFetchedPictureIsScaledTwiceAndHandedOver) {
  host.engine().setRequests(std::make_unique<NetRequestService>());
  front.pathToImage = pictureFile(*test::randomPicture(800, 600, "sea", 3, true), "sea");
  gen.imageScale = 0.5f;
  gen.cols = 4;
  gen.rows = 3;
  front.GeneratePuzzle();
  // Fetching: no puzzle yet, a 1 × 1 placeholder, the controller waits disabled.
  EXPECT_FALSE(gen.puzzle);
  EXPECT_EQ(gen.GetSourceImage()->width(), 1);
  EXPECT_FALSE(game.enabled());
  EXPECT_EQ(gen.externalPath(), front.pathToImage);

  ASSERT_TRUE(stepUntil([&] { return game.enabled(); }));
  // The scale of 0.5 is applied twice: 800 × 600 becomes 400 × 300, then 200 × 150.
  EXPECT_EQ(gen.GetSourceImage()->width(), 200);
  EXPECT_EQ(gen.GetSourceImage()->height(), 150);
  ASSERT_TRUE(game.puzzle);
  EXPECT_EQ(game.puzzle.get(), gen.puzzle.get());
  EXPECT_EQ(game.puzzle->node().name(), "Puzzle__4x3");  // a scaled picture has no name
  EXPECT_TRUE(game.background);
  EXPECT_EQ(roots("Puzzle_").size(), 1u);
}

/// Downloads the test finishes by hand, recording when the game lets go of them.
struct FakeDownloads : RequestService {
  // Shared between the test, the service and its requests, so the counts can still be read after a
  // request has been destroyed. One state serves all requests of a service: setting done finishes
  // each one still held.
  struct State {
    bool done = false;
    bool failed = false;
    int made = 0;
    int released = 0;
    TexturePtr picture;
  };
  struct Request : TextureRequest {
    std::shared_ptr<State> s;
    std::string error = "refused by the test";
    explicit Request(std::shared_ptr<State> state) : s(std::move(state)) {}
    // Destruction is the release being counted, so a request kept alive by a leftover task shows
    // up as a missing count.
    ~Request() override { ++s->released; }
    bool isDone() const override { return s->done; }
    bool networkError() const override { return s->done && s->failed; }
    bool httpError() const override { return false; }
    const std::string& errorText() const override { return error; }
    TexturePtr texture() const override { return s->done && !s->failed ? s->picture : nullptr; }
    // Returns at once without finishing anything; a download ends only when the test sets done.
    void wait() override {}
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  // The address is ignored, so a second address differs from the first only by raising the made
  // count.
  std::unique_ptr<TextureRequest> getTexture(const std::string&) override {
    ++state->made;
    return std::make_unique<Request>(state);
  }
};

TEST_F(FrontEnd, TheDownloadIsReleasedWhenItsTaskEndsOrStops) {
  struct Case {
    const char* name;
    int ending;  // 0: stopped, 1: fails, 2: succeeds, 3: the generator's object is destroyed,
                 // 4: another address is asked for, 5: a picture is cut meanwhile
  };
  for (const Case c : {Case{"stopped", 0}, Case{"failed", 1}, Case{"succeeded", 2}, Case{"destroyed", 3},
                       Case{"superseded by an address", 4}, Case{"superseded by a picture", 5}}) {
    SCOPED_TRACE(c.name);
    auto service = std::make_unique<FakeDownloads>();
    // Copied before the service is moved into the engine, after which the test no longer has the
    // service pointer.
    auto state = service->state;
    state->picture = test::randomPicture(400, 300, "sea", 4, true);
    host.engine().setRequests(std::move(service));

    SceneNode& holder = host.scene().createNode("Fetcher");
    auto& fetcher = holder.addComponent<PuzzleGenerator_Runtime>();
    // Without a knob shape the generator makes no puzzle, and the successful endings would fail.
    fetcher.subElement = gen.subElement;
    fetcher.CreateFromExternalImage("http://pictures.test/sea.png");
    host.step(3);
    // Several frames have passed with the download unfinished, yet it was requested just once.
    EXPECT_EQ(state->made, 1);
    EXPECT_EQ(state->released, 0);  // held while under way

    if (c.ending == 0) fetcher.stopAllTasks();
    if (c.ending == 1 || c.ending == 2) {
      state->done = true;
      state->failed = c.ending == 1;
    }
    if (c.ending == 3) holder.destroy();
    if (c.ending == 4) fetcher.CreateFromExternalImage("http://pictures.test/other.png");
    if (c.ending == 5) fetcher.CreatePuzzleFromImage(test::randomPicture(400, 300, "held", 5, true));
    host.step(2);
    // Holds for all six endings. With a second address, two requests have been made by now and
    // only the first is released; the newer one is still held.
    EXPECT_EQ(state->released, 1);
    if (c.ending == 4) {
      // Only the latest address is cut: one puzzle once it arrives.
      EXPECT_EQ(state->made, 2);
      EXPECT_FALSE(fetcher.puzzle);
      state->done = true;
      host.step(2);
      EXPECT_EQ(state->released, 2);
      ASSERT_TRUE(fetcher.puzzle);
      EXPECT_EQ(roots("Puzzle_").size(), 1u);
      fetcher.puzzle->node().destroy();
      // Clearing the reference keeps the common cleanup below from destroying the same puzzle
      // again.
      fetcher.puzzle.reset();
    }
    if (c.ending == 5) {
      ASSERT_TRUE(fetcher.puzzle);
      EXPECT_EQ(fetcher.puzzle->node().name(), "Puzzle_held_2x2");
      // The abandoned download now counts as finished; its picture must not replace the puzzle cut
      // from the held one.
      state->done = true;
      host.step(2);
      EXPECT_EQ(roots("Puzzle_").size(), 1u);
      EXPECT_EQ(fetcher.puzzle->node().name(), "Puzzle_held_2x2");
      fetcher.puzzle->node().destroy();
      fetcher.puzzle.reset();
    }
    // After ending 3 the holder and its component are gone, so fetcher is a dangling reference and
    // must not be touched.
    if (c.ending != 3) {
      if (c.ending < 4) {
        EXPECT_EQ(static_cast<bool>(fetcher.puzzle), c.ending == 2);
      }
      if (fetcher.puzzle) fetcher.puzzle->node().destroy();
      holder.destroy();
    }
    // Lets the marked nodes leave the scene, since later cases count the puzzle roots and expect
    // exactly one.
    host.step();
  }
}

TEST_F(FrontEnd, AGeneratedPuzzlePlaysToTheWin) {
  host.engine().setRequests(std::make_unique<NetRequestService>());
  front.pathToImage = pictureFile(*test::randomPicture(800, 600, "meadow", 5, true), "meadow");
  gen.cols = 4;
  gen.rows = 3;
  gen.useShadows = true;
  front.GeneratePuzzle();
  ASSERT_TRUE(stepUntil([&] { return game.enabled(); }));
  ASSERT_TRUE(game.puzzle);
  PuzzleController& p = *game.puzzle;
  ASSERT_EQ(p.pieces.size(), 12u);
  ASSERT_EQ(p.movedPieces.size(), 12u);

  // Twice the orthographic size is the view's height in world units, so this is screen pixels per
  // unit. With a size of 5 it gives 80, and a piece half a unit off needs a 40-pixel move. It is
  // read after the game has started, because starting may fit the camera to the puzzle.
  const float pixelsPerUnit = 800.0f / (2 * camera.orthographicSize);
  auto toScreen = [&](Vec3 w) {
    const Vec3 s = camera.worldToScreenPoint(w);
    return Vec2{s.x, s.y};
  };
  int drags = 0;
  // Joined groups may go home in one drag, so the loop runs on the loose list instead of a piece
  // count. The limit of 60, five drags per piece, stops it if pieces never settle.
  while (!p.movedPieces.empty() && drags < 60) {
    ++drags;
    const int id = p.movedPieces.back();
    // Aims at the centre of the bounds, because a piece's position is its pivot, the corner of its
    // square, where a touch could miss.
    Vec2 finger = toScreen(p.pieces[static_cast<std::size_t>(id)].worldBounds().center);
    host.touchDown(0, finger);
    host.step();
    // Another piece may lie on top and be picked up instead, so the steering below follows the
    // held piece and not id.
    PuzzlePiece* held = p.GetCurrentPiece();
    ASSERT_NE(held, nullptr) << "nothing picked up at piece " << id;
    // Steer the held piece (and any group it belongs to) onto its home place.
    for (int k = 0; k < 30; ++k) {
      // startPosition is local to the puzzle, which has been moved to centre it, so it must be
      // converted before comparing with a world position.
      const Vec3 home = p.node().transformPoint(held->startPosition);
      const Vec3 now = held->transform->position();
      const Vec2 off{home.x - now.x, home.y - now.y};
      // The distance is squared, so this stops within 0.001 units of home.
      if (off.sqrMagnitude() < 1e-6f) break;
      finger += off * pixelsPerUnit;
      host.touchMove(0, finger);
      host.step();
    }
    host.touchUp(0);
    host.step(40);  // the glide home
  }
  EXPECT_TRUE(p.movedPieces.empty());
  host.step(2);
  EXPECT_TRUE(game.IsGameFinished());
  for (const PuzzlePiece& piece : p.pieces) {
    const Vec3 home = p.node().transformPoint(piece.startPosition);
    // Checks the real positions too, since an empty loose list alone would not show that the
    // pieces came to rest at home.
    EXPECT_LT((piece.transform->position() - home).magnitude(), 1e-3f);
  }
}

}  // namespace
}  // namespace tess
