// "Make your own" as a player meets it on a phone and on a desktop: the chooser and its panels fit the
// screen, one panel shows at a time, the chooser can be left back to the puzzle, it remembers the last
// picture and grid, the same picture at the same size goes on where it was left, and the win panel leaves
// the finished picture in view.

#include "GameKit.h"

#include "app/GameSettings.h"
#include "app/PicturePicker.h"
#include "generation/PieceCount.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tess::test {
namespace {

class MakeYourOwn : public GameKit {
 protected:
  bool open(Size size = {360, 640}) {
    host.setScreenSize(size.width, size.height);
    engine().clock().setMillisecond(417);  // the scatter is seeded from the clock
    GameController::ResetSharedPointerPosition();
    return opened && engine().loadSceneNow(app::GameData::kMakeYourOwnScene) && picker() != nullptr;
  }
  app::PicturePicker* picker() { return scene().findComponent<app::PicturePicker>(); }
  /// Generate, and the puzzle starts.
  void generate() {
    tap("Generate Button");
    host.step();
  }
};

class MakeYourOwnOn : public MakeYourOwn, public ::testing::WithParamInterface<Size> {};

INSTANTIATE_TEST_SUITE_P(Screens, MakeYourOwnOn, ::testing::Values(Size{360, 640}, Size{640, 360}, Size{1280, 720}),
                         [](const auto& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

// The whole finished picture shows beside the win panel and below the buttons, also after the screen
// turns.
TEST_P(MakeYourOwnOn, TheWinPanelLeavesTheWholeFinishedPictureInView) {
  const Size size = GetParam();
  ASSERT_TRUE(open(size)) << errors();
  picker()->SetGrid(3, 2);
  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  ASSERT_TRUE(solve());
  host.step(3);
  ASSERT_TRUE(game()->IsGameFinished());
  ASSERT_TRUE(shown("Win Panel Box"));
  for (const Size now : {size, Size{size.height, size.width}}) {
    host.setScreenSize(now.width, now.height);
    host.step(2);
    expectPictureInView(now, {"Win Panel Box", "Pause Button", "Hint Button", "Pieces Left Label"});
  }
}

// Every panel, shown on its own, lies inside the screen with its buttons apart from each other; so do the
// buttons over the puzzle.
TEST_P(MakeYourOwnOn, TheChooserItsPanelsAndTheButtonsOverThePuzzleFitTheScreen) {
  const Size size = GetParam();
  ASSERT_TRUE(open(size)) << errors();
  expectPanelsFit({"Setup Panel", "Pause Panel", "Reset Panel", "Win Panel", "HUD"}, size);
}

// A dense phone screen, two pixels a point, upright and turned: the buttons take twice the pixels, and
// the pieces at start still lie below them, inside the screen.
TEST_F(MakeYourOwn, OnADenseScreenThePiecesStartBelowTheButtons) {
  for (const Size size : {Size{720, 1280}, Size{1280, 720}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    engine().screen().uiScale = 2;
    ASSERT_TRUE(open(size)) << errors();
    expectPanelsFit({"Setup Panel", "HUD"}, size);
    scene().find("Setup Panel")->setActive(true);
    generate();
    ASSERT_NE(puzzle(), nullptr) << errors();
    host.step(40);  // the scatter glides end
    const float below = rectOf("Pieces Left Label").y;
    Camera* cam = scene().mainCamera();
    for (const PuzzlePiece& piece : puzzle()->pieces) {
      const Box3 b = piece.worldBounds();
      const Vec3 lo = cam->worldToScreenPoint(b.min()), hi = cam->worldToScreenPoint(b.max());
      EXPECT_TRUE(lo.x >= 0 && lo.y >= 0 && hi.x <= static_cast<float>(size.width) && hi.y <= below)
          << piece.transform->name() << " from " << lo.x << ", " << lo.y << " to " << hi.x << ", " << hi.y
          << "; the buttons start at " << below;
    }
  }
}

TEST_F(MakeYourOwn, OnePanelShowsAtATimeAndTheChooserGoesBackToThePuzzleInPlay) {
  ASSERT_TRUE(open()) << errors();
  EXPECT_FALSE(shown("Setup Back Button")) << "nothing to go back to yet";
  EXPECT_FALSE(shown("Hint Button")) << "no puzzle's buttons before there is a puzzle";
  EXPECT_FALSE(shown("Timer Label"));

  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  PuzzleController* playing = puzzle();
  EXPECT_TRUE(shown("Hint Button"));
  const RectF pause = rectOf("Pause Button"), reset = rectOf("Reset Button");
  tap("New Button");
  ASSERT_TRUE(shown("Setup Panel"));
  EXPECT_TRUE(shown("Pause Button")) << "the puzzle in play keeps its buttons under the chooser";
  EXPECT_EQ(engine().time().timeScale(), 0) << "the clock stands still while the player chooses";
  // The buttons over the puzzle lie under the chooser: a tap there reaches the chooser only.
  for (const RectF& under : {pause, reset}) {
    host.touchDown(0, under.center());
    host.step();
    host.touchUp(0);
    host.step();
  }
  EXPECT_FALSE(shown("Pause Panel"));
  EXPECT_FALSE(shown("Reset Panel"));
  EXPECT_TRUE(shown("Setup Panel"));

  // Back (Escape) leaves the chooser to the puzzle, running, without a pause panel beneath.
  host.releaseKey(Key::Escape);
  host.step();
  EXPECT_FALSE(shown("Setup Panel"));
  EXPECT_FALSE(shown("Pause Panel"));
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_EQ(puzzle(), playing);

  // So does the chooser's Back button, also when the chooser was opened from the pause panel.
  tap("Pause Button");
  ASSERT_TRUE(shown("Pause Panel"));
  tap("Pause New Button");
  EXPECT_FALSE(shown("Pause Panel"));
  tap("Setup Back Button");
  EXPECT_FALSE(shown("Setup Panel"));
  EXPECT_FALSE(shown("Pause Panel"));
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_EQ(puzzle(), playing);

  // Back on the start-over question closes the question only.
  tap("Reset Button");
  ASSERT_TRUE(shown("Reset Panel"));
  host.releaseKey(Key::Escape);
  host.step();
  EXPECT_FALSE(shown("Reset Panel"));
  EXPECT_FALSE(shown("Pause Panel"));
}

// Starting over ends in a running game without a panel, never a game running under one; the clock stands
// still while the question is asked.
TEST_F(MakeYourOwn, StartingOverLeavesTheGameRunningWithoutAPanelAndTheQuestionHoldsTheClock) {
  ASSERT_TRUE(open()) << errors();
  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  host.step(30);
  auto clockStandsStill = [&] {
    const float before = game()->GetPlayTime();
    host.step(30);
    return game()->GetPlayTime() == before;
  };

  tap("Reset Button");
  ASSERT_TRUE(shown("Reset Panel"));
  EXPECT_EQ(engine().time().timeScale(), 0);
  EXPECT_TRUE(clockStandsStill()) << "while the question is up";
  tap("Reset No Button");
  EXPECT_FALSE(shown("Reset Panel"));
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_FALSE(clockStandsStill());

  tap("Reset Button");
  tap("Reset Yes Button");
  EXPECT_FALSE(shown("Reset Panel"));
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_FALSE(clockStandsStill());

  tap("Pause Button");
  ASSERT_TRUE(shown("Pause Panel"));
  tap("Pause Reset Button");
  EXPECT_FALSE(shown("Pause Panel")) << "the panel goes with the pause";
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_FALSE(clockStandsStill());
  tap("Pause Button");
  EXPECT_TRUE(shown("Pause Panel")) << "the next press pauses";
  EXPECT_EQ(engine().time().timeScale(), 0);
}

TEST_F(MakeYourOwn, TheLastPictureAndGridComeBackAndTheSamePictureAtTheSameSizeGoesOnWhereItWasLeft) {
  ASSERT_TRUE(open()) << errors();
  tap("Picture 2");
  picker()->SetGrid(3, 2);
  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  ASSERT_EQ(puzzle()->pieces.size(), 6u);
  const std::size_t before = puzzle()->movedPieces.size();
  for (int attempt = 0; attempt < 5 && puzzle()->movedPieces.size() == before; ++attempt) dragOnePieceHome();
  const std::size_t left = puzzle()->movedPieces.size();
  ASSERT_LT(left, before) << "a piece went home";

  // Within the session: another puzzle, then the same picture at the same size again; the chooser offers
  // to go on with the one in progress.
  tap("New Button");
  auto caption = [&] { return scene().find("Generate Button Label")->getComponent<UIText>()->text; };
  EXPECT_EQ(caption(), "Continue");
  picker()->SetGrid(3, 3);
  host.step();
  EXPECT_EQ(caption(), "Generate") << "another size is another puzzle";
  picker()->SetGrid(3, 2);
  tap("Picture 0");
  EXPECT_EQ(caption(), "Generate");
  generate();
  ASSERT_NE(puzzle(), nullptr);
  EXPECT_EQ(puzzle()->movedPieces.size(), 6u) << "another picture starts afresh";
  tap("New Button");
  tap("Picture 2");
  EXPECT_EQ(caption(), "Continue");
  generate();
  ASSERT_NE(puzzle(), nullptr);
  EXPECT_EQ(puzzle()->movedPieces.size(), left) << "the same picture goes on where it was left";

  // After a restart the chooser shows the last picture and grid, and Generate goes on again.
  tap("New Button");
  tap("Picture 0");
  picker()->SetGrid(3, 2);
  generate();
  host.quit();
  host.restartPrefs();
  ASSERT_TRUE(open()) << errors();
  EXPECT_EQ(picker()->chosen(), 0);
  auto* cols = scene().find("Columns Slider")->getComponent<UISlider>();
  auto* rows = scene().find("Rows Slider")->getComponent<UISlider>();
  EXPECT_EQ(cols->value(), 3);
  EXPECT_EQ(rows->value(), 2);
  EXPECT_EQ(scene().find("Columns Value")->getComponent<UIText>()->text, "3");
  tap("Picture 2");
  EXPECT_EQ(caption(), "Continue");
  generate();
  ASSERT_NE(puzzle(), nullptr);
  EXPECT_EQ(puzzle()->pieces.size(), 6u);
  EXPECT_EQ(puzzle()->movedPieces.size(), left) << "and after a restart";
}

// A picture whose file name holds '%' opens as it is named, from the command line as when dropped (both
// hand the chooser a plain path): "a%41.png" is not "aA.png", and a missing one is named as it is.
TEST_F(MakeYourOwn, PicturesWhoseNamesHoldPercentSignsOpenAsNamed) {
  const std::filesystem::path data = std::filesystem::path(TESSARINE_SOURCE_DIR) / "tests/platform/data";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tessarine-percent-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto place = [&](const std::filesystem::path& from, const char* name) {
    std::filesystem::copy_file(from, folder / name, std::filesystem::copy_options::overwrite_existing);
  };
  place(data / "pictures/50% off.png", "50% off.png");                                               // 33 x 21
  place(std::filesystem::path(TESSARINE_SOURCE_DIR) / "app/data/pictures/speaker.png", "a%41.png");  // 256 x 256
  place(data / "pictures/50% off.png", "aA.png");
  struct Case {
    const char* name;
    int width;
  };
  for (const Case c : {Case{"50% off.png", 33}, Case{"a%41.png", 256}}) {
    ASSERT_TRUE(open()) << errors();
    app::GameSettings settings;
    settings.picture = (folder / c.name).string();
    ASSERT_TRUE(settings.applyTo(scene()));
    const bool cut = host.stepUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the file is read on a thread of its own
          return puzzle() != nullptr;
        },
        3000);
    ASSERT_TRUE(cut) << c.name << ": " << picker()->sourceLabel->text;
    const TexturePtr picture = picker()->front->puzzleGenerator->GetSourceImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), c.width) << c.name;
    EXPECT_EQ(picker()->sourceLabel->text, c.name) << "shown as it is named";
  }
  const std::string missing = app::PicturePicker::toAddress((folder / "100% gone.png").string());
  EXPECT_EQ(
      app::PicturePicker::failureLine(missing, "The file " + (folder / "100% gone.png").string() + " does not exist"),
      "The file 100% gone.png does not exist");
  std::filesystem::remove_all(folder);
}

// The command line's settings start the chooser with what they give; a side of the grid they leave out
// stays as the chooser remembers it.
TEST_F(MakeYourOwn, CommandLineSettingsKeepTheRememberedGridWhereTheyGiveNone) {
  ASSERT_TRUE(open()) << errors();
  tap("Picture 0");
  picker()->SetGrid(3, 2);
  generate();
  host.quit();
  host.restartPrefs();
  struct Case {
    int cols, rows;
    bool rotation;
    int wantCols, wantRows;
  };
  for (const Case c :
       {Case{0, 0, true, 3, 2}, Case{5, 0, false, 5, 2}, Case{0, 4, false, 3, 4}, Case{6, 5, true, 6, 5}}) {
    ASSERT_TRUE(open()) << errors();
    app::GameSettings settings;
    settings.cols = c.cols;
    settings.rows = c.rows;
    settings.rotation = c.rotation;
    ASSERT_TRUE(settings.applyTo(scene()));
    host.step();
    const PuzzleGenerator_Runtime* g = picker()->front->puzzleGenerator.get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cols, c.wantCols) << c.cols << " x " << c.rows;
    EXPECT_EQ(g->rows, c.wantRows) << c.cols << " x " << c.rows;
    EXPECT_EQ(g->randomizeRotation, c.rotation);
    EXPECT_EQ(scene().find("Columns Slider")->getComponent<UISlider>()->value(), c.wantCols);
    EXPECT_EQ(scene().find("Rows Value")->getComponent<UIText>()->text, std::to_string(c.wantRows));
  }
}

// The switch for turned pieces sits with the picture and the grid, and is remembered with them; a command
// line without --rotate leaves it as the player set it.
TEST_F(MakeYourOwn, TheSwitchForTurnedPiecesIsKeptWithTheOtherChoices) {
  ASSERT_TRUE(open()) << errors();
  auto* toggle = scene().find("Turned Toggle")->getComponent<UIToggle>();
  const PuzzleGenerator_Runtime* g = picker()->front->puzzleGenerator.get();
  EXPECT_FALSE(toggle->isOn()) << "pieces start upright unless the player asks";
  EXPECT_FALSE(g->randomizeRotation);
  tap("Turned Toggle");
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(g->randomizeRotation);
  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  EXPECT_TRUE(puzzle()->randomizeRotation) << "the puzzle was cut with turned pieces";
  EXPECT_EQ(engine().prefs().getInt(app::PicturePicker::kLastRotateKey), 1);

  host.quit();
  host.restartPrefs();
  ASSERT_TRUE(open()) << errors();
  app::GameSettings settings;
  settings.cols = 4;
  ASSERT_TRUE(settings.applyTo(scene()));
  host.step();
  EXPECT_TRUE(scene().find("Turned Toggle")->getComponent<UIToggle>()->isOn()) << "remembered";
  EXPECT_TRUE(picker()->front->puzzleGenerator->randomizeRotation);
}

TEST_F(MakeYourOwn, TheCuttingStyleGoesRoundOnItsButtonAndIsKept) {
  ASSERT_TRUE(open()) << errors();
  auto* label = scene().find("Style Button Label")->getComponent<UIText>();
  const PuzzleGenerator_Runtime* g = picker()->front->puzzleGenerator.get();
  EXPECT_EQ(label->text, "Pieces: Classic") << "the knob every level has, unless the player asks";
  EXPECT_EQ(g->cutStyle, 0);
  for (const char* name : {"Varied", "Squares", "Classic", "Varied"}) {
    tap("Style Button");
    EXPECT_EQ(label->text, std::string("Pieces: ") + name);
  }
  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  EXPECT_EQ(g->GetCutStyle(), CutStyle::Varied) << "the puzzle was cut varied";
  EXPECT_EQ(engine().prefs().getString(app::PicturePicker::kLastStyleKey), "varied");

  host.quit();
  host.restartPrefs();
  ASSERT_TRUE(open()) << errors();
  host.step();
  EXPECT_EQ(scene().find("Style Button Label")->getComponent<UIText>()->text, "Pieces: Varied") << "remembered";
  EXPECT_EQ(picker()->front->puzzleGenerator->cutStyle, 1);
}

// A piece count sets a grid of the picture's shape, beyond the sliders' 35 where it needs, and is kept; a
// grid set by its sides afterwards is the player's own.
TEST_F(MakeYourOwn, APieceCountGivesAGridOfThePicturesShapeAndIsKept) {
  ASSERT_TRUE(open()) << errors();
  auto text = [&](const char* node) { return scene().find(node)->getComponent<UIText>()->text; };
  const PuzzleGenerator_Runtime* g = picker()->front->puzzleGenerator.get();
  tap("Picture 0");
  picker()->SetGrid(4, 3);
  host.step();
  EXPECT_EQ(text("Count Value"), "12");
  tap("Count More");
  EXPECT_EQ(text("Count Value"), "24");
  for (int i = 0; i < 6; ++i) tap("Count More");
  EXPECT_EQ(text("Count Value"), "1,000");
  EXPECT_EQ(picker()->pieceCount(), 1000);
  const TextureImage& hills = *picker()->pictures[0];
  const PieceCount want = PieceCount::GridFor(1000, hills.width(), hills.height(), g->SideLimit());
  EXPECT_EQ(g->cols, want.cols);
  EXPECT_EQ(g->rows, want.rows);
  EXPECT_GT(std::max(g->cols, g->rows), 35) << "the count goes beyond the sliders";
  EXPECT_EQ(scene().find("Columns Slider")->getComponent<UISlider>()->value(), std::min(g->cols, 35));
  EXPECT_EQ(text("Columns Value"), std::to_string(g->cols));

  // Another picture of another shape, upright: the grid follows it.
  picker()->pictures[1] = TextureImage::create(600, 900);
  picker()->pictures[1]->name = "upright";
  const TextureImage& mosaic = *picker()->pictures[1];
  tap("Picture 1");
  const PieceCount there = PieceCount::GridFor(1000, mosaic.width(), mosaic.height(), g->SideLimit());
  EXPECT_EQ(g->cols, there.cols);
  EXPECT_EQ(g->rows, there.rows);
  EXPECT_EQ(text("Count Value"), "1,000");

  // A side stepped: the player's own grid, counted as it is.
  tap("Rows Fewer");
  EXPECT_EQ(picker()->pieceCount(), 0);
  EXPECT_EQ(text("Count Value"), PieceCount::Text(g->cols * g->rows));
  tap("Count Fewer");
  EXPECT_EQ(text("Count Value"), "500");
  tap("Picture 0");
  const PieceCount back = PieceCount::GridFor(500, hills.width(), hills.height(), g->SideLimit());
  EXPECT_EQ(g->cols, back.cols);
  EXPECT_EQ(g->rows, back.rows);

  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  EXPECT_EQ(puzzle()->pieces.size(), static_cast<std::size_t>(g->cols * g->rows));
  const std::string name = puzzle()->node().name();
  EXPECT_EQ(name, picker()->ChosenPuzzleName());
  dragOnePieceHome();
  host.quit();
  host.restartPrefs();
  ASSERT_TRUE(open()) << errors();
  host.step();
  EXPECT_EQ(text("Count Value"), "500") << "remembered";
  EXPECT_EQ(picker()->ChosenPuzzleName(), name);
  EXPECT_EQ(text("Generate Button Label"), "Continue");
}

// Beside each slider a − and a + step the grid one at a time, within its limits; a drag that begins off a
// slider's handle moves neither the slider nor the puzzle behind the chooser.
TEST_F(MakeYourOwn, StepsBesideTheSlidersAndDragsOnTheChooserLeaveThePuzzleBehindItStill) {
  ASSERT_TRUE(open()) << errors();
  struct Case {
    const char* button;
    int cols, rows, wantCols, wantRows;
  };
  for (const Case c :
       {Case{"Columns More", 4, 3, 5, 3}, Case{"Columns Fewer", 4, 3, 3, 3}, Case{"Rows More", 4, 3, 4, 4},
        Case{"Rows Fewer", 4, 2, 4, 2}, Case{"Columns More", 35, 3, 35, 3}}) {
    SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.cols) + " x " + std::to_string(c.rows));
    picker()->SetGrid(c.cols, c.rows);
    tap(c.button);
    const PuzzleGenerator_Runtime* g = picker()->front->puzzleGenerator.get();
    EXPECT_EQ(g->cols, c.wantCols);
    EXPECT_EQ(g->rows, c.wantRows);
    EXPECT_EQ(scene().find("Columns Slider")->getComponent<UISlider>()->value(), c.wantCols);
    EXPECT_EQ(scene().find("Rows Value")->getComponent<UIText>()->text, std::to_string(c.wantRows));
  }

  picker()->SetGrid(4, 3);
  generate();
  ASSERT_NE(puzzle(), nullptr) << errors();
  host.step(30);
  tap("New Button");
  ASSERT_TRUE(shown("Setup Panel"));
  SceneNode* camera = scene().mainCamera() ? &scene().mainCamera()->node() : nullptr;
  ASSERT_NE(camera, nullptr);
  const Vec3 before = camera->position();
  const RectF slider = rectOf("Columns Slider");
  const Vec2 from{slider.x + 20, slider.y - 4};  // just below the track
  host.touchDown(0, from);
  host.step();
  for (int k = 1; k <= 8; ++k) {
    host.touchMove(0, from + Vec2{12.0f * static_cast<float>(k), -6.0f * static_cast<float>(k)});
    host.step();
  }
  host.touchUp(0);
  host.step(2);
  EXPECT_LT(distance(camera->position(), before), 1e-4f) << "the puzzle behind the chooser stays put";
  EXPECT_EQ(picker()->front->puzzleGenerator->cols, 4);
}

// Pieces that start turned still lie apart: each has a cell of its own in the scatter areas.
TEST_P(MakeYourOwnOn, TurnedPiecesLieApartWhenScattered) {
  ASSERT_TRUE(open(GetParam())) << errors();
  app::GameSettings settings;
  settings.cols = 4;
  settings.rows = 3;
  settings.rotation = true;
  ASSERT_TRUE(settings.applyTo(scene()));
  generate();
  host.step(60);  // the scatter glides end
  ASSERT_NE(puzzle(), nullptr) << errors();
  const PuzzleController& p = *puzzle();
  ASSERT_EQ(p.pieces.size(), 12u);
  float closest = 1e9f;
  for (std::size_t i = 0; i < p.pieces.size(); ++i)
    for (std::size_t j = i + 1; j < p.pieces.size(); ++j) {
      const Vec3 a = p.pieces[i].worldBounds().center, b = p.pieces[j].worldBounds().center;
      const float side = std::min(p.pieces[i].size.x, p.pieces[i].size.y);
      closest = std::min(closest, std::hypot(a.x - b.x, a.y - b.y) / side);
    }
  // Centres a cell apart are at least about one piece's side apart; two pieces in one cell lie on each other.
  EXPECT_GT(closest, 0.7f);
}

}  // namespace
}  // namespace tess::test
