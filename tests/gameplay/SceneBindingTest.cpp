// What level scenes reach by name: the controllers' settings and the operations their buttons and
// toggles are bound to.
#include "LevelFixture.h"

#include "gameplay/ChoosePuzzleFromList.h"
#include "platform/ComponentRegistry.h"
#include "platform/UIButton.h"

namespace tess::test {
namespace {

// Turns a normalised anchor into screen pixels for a 1280 × 720 screen: {0.95, 0.05} gives {1216,
// 36}. The factors must match the host's screen size, or taps miss the buttons placed by the same
// anchor.
Vec2 tapPoint(Vec2 anchor) { return {anchor.x * 1280, anchor.y * 720}; }

// The rect gives the button an 80 × 80 area centred on the anchor, so a tap at tapPoint(anchor)
// hits its middle. The returned reference lets the caller bind onClick in the same statement.
UIButton& button(Scene& s, std::string name, Vec2 anchor) {
  SceneNode& n = s.createNode(std::move(name));
  n.addComponent<UIRect>().placeCentered(anchor, {80, 80});
  return n.addComponent<UIButton>();
}

TEST_F(LevelTest, TheLevelsButtonsAndTogglesDriveTheControllerByOperationName) {
  const Vec2 pauseAt{0.95f, 0.95f}, musicAt{0.05f, 0.95f}, menuAt{0.05f, 0.05f};
  // Must be set before startLevel, because buildLevel calls it last while the scene loads. By then
  // the panels and toggles exist, so the music toggle can be reached through the controller.
  setup.tweak = [&](Scene& s, GameController& g, PuzzleController&) {
    button(s, "PauseButton", pauseAt).onClick.bind(g, "Pause");
    button(s, "MenuButton", menuAt).onClick.bind(g, "LoadLevel", Argument{std::int32_t{0}});
    // The fixture makes its toggles without a rect, so this one needs an area before a tap can
    // find it.
    g.musicToggleUI->node().addComponent<UIRect>().placeCentered(musicAt, {80, 80});
    g.musicToggleUI->onValueChanged.bindWidgetValue(g, "SetMusicActive");
  };
  startLevel();
  // Press and release fall on separate frames, so the input code sees both.
  auto tap = [&](Vec2 anchor) {
    host.touchDown(0, tapPoint(anchor));
    host.step();
    host.touchUp(0);
    host.step();
  };

  tap(pauseAt);
  EXPECT_EQ(engine().time().timeScale(), 0);
  EXPECT_TRUE(node("PausePanel").activeSelf());
  // The second tap shows that the button still answers while the time scale is 0, and that Pause
  // also resumes.
  tap(pauseAt);
  EXPECT_EQ(engine().time().timeScale(), 1);

  tap(musicAt);
  EXPECT_FALSE(game().musicToggleUI->isOn());
  EXPECT_FALSE(musicPlayer()->isPlaying());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(prefs().getInt("MusicPlayer", -1), 0);

  // Kept last: it replaces the level with the menu, after which game() and musicPlayer() would
  // find no controller to dereference.
  tap(menuAt);
  EXPECT_EQ(host.scene().path(), "Menu");
  EXPECT_FALSE(host.log().containsPart(LogLevel::Error, ""));
}

TEST(GameplayRegistration, ScenesCanSetTheSettingsAndCallTheOperations) {
  const auto& registry = ComponentRegistry::instance();
  const ComponentTypeInfo* game = registry.find("GameController");
  const ComponentTypeInfo* camera = registry.find("CameraController");
  const ComponentTypeInfo* chooser = registry.find("ChoosePuzzleFromList");
  ASSERT_TRUE(game && camera && chooser);

  struct Op {
    const ComponentTypeInfo* type;
    const char* name;
    ArgKind argument;
  };
  // The argument kind is checked as well as the name, since a scene binding supplies a value of
  // that kind, such as the Int given to LoadLevel.
  for (const Op op :
       {Op{game, "Pause", ArgKind::None}, Op{game, "ResetPuzzle", ArgKind::None}, Op{game, "Restart", ArgKind::None},
        Op{game, "LoadLevel", ArgKind::Int}, Op{game, "SetMusicActive", ArgKind::Bool},
        Op{game, "SetSoundActive", ArgKind::Bool}, Op{camera, "ReturnCamera", ArgKind::Bool}}) {
    const OperationInfo* info = op.type->operation(op.name);
    ASSERT_NE(info, nullptr) << op.name;
    EXPECT_EQ(info->argument, op.argument) << op.name;
  }

  for (const char* field :
       {"gameCamera",    "puzzle",        "background",  "adjustBackground", "backgroundTransparency",
        "pauseUI",       "winUI",         "loseUI",      "hintCounterUI",    "timerCounterUI",
        "musicToggleUI", "soundToggleUI", "musicPlayer", "musicMain",        "musicWin",
        "musicLose",     "soundPlayer",   "soundGrab",   "soundDrop",        "soundAssemble",
        "hintLimit",     "invertRules"})
    EXPECT_NE(game->field(field), nullptr) << field;
  for (const char* field :
       {"zoomSpeed", "zoomLimits", "doubleClickZooming", "disableZooming", "panLimits", "disablePanning"})
    EXPECT_NE(camera->field(field), nullptr) << field;

  // Walks the description from list to element to struct members. The ASSERTs guard each pointer
  // and index used next, and a third member or a changed order would fail here.
  const FieldInfo* puzzles = chooser->field("puzzles");
  ASSERT_NE(puzzles, nullptr);
  ASSERT_EQ(puzzles->kind, FieldKind::List);
  ASSERT_EQ(puzzles->element->kind, FieldKind::Struct);
  EXPECT_EQ(puzzles->element->structName, "Puzzles");
  ASSERT_EQ(puzzles->element->members.size(), 2u);
  EXPECT_EQ(puzzles->element->members[0].name, "puzzle");
  EXPECT_EQ(puzzles->element->members[1].name, "background");
  for (const char* field : {"gameController", "activePuzzle", "puzzlePosition"})
    EXPECT_NE(chooser->field(field), nullptr) << field;
}

}  // namespace
}  // namespace tess::test
