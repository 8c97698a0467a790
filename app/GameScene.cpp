/*
 * Builds the whole game scene in code and runs the picture chooser in front of it.
 * buildGameScene() creates the camera, controller, generator and panels, then wires button and
 * slider listeners to them. A choice is held by PicturePicker as either a bundled index or an
 * outside address; Generate() turns it into a picture, at once for a bundled one or through a
 * request that onFrame() polls. Both ways end in cut(), which hands the picture to the generation
 * front end. registerGameScene() makes the builder available to the engine under a name.
 */
#include "app/GameScene.h"

#include "gameplay/CameraController.h"
#include "gameplay/GameController.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneNode.h"
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/UISlider.h"
#include "platform/UIText.h"
#include "platform/UIToggle.h"
#include "platform/hosts/sdl/SdlHost.h"

#include <cmath>
#include <cstdlib>
#include <system_error>

namespace tess::app {

std::string toAddress(const std::string& s) {
  for (const char* scheme : {"http://", "https://", "file://"})
    if (s.rfind(scheme, 0) == 0) return s;
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(s, ec);
  // If the absolute path cannot be formed, the text goes in as given and the request is left to
  // report the failure.
  return "file://" + (ec ? s : abs.string());
}

// ---- The picker ------------------------------------------------------------------------------------

void PicturePicker::Choose(std::int32_t index) {
  // An index out of range, or one whose picture is null, leaves the current choice as it was.
  if (index < 0 || index >= static_cast<int>(pictures.size()) || !pictures[static_cast<std::size_t>(index)]) return;
  chosen_ = index;
  // The outside address takes precedence in refresh() and Generate(), so it must be cleared for
  // the bundled choice to count.
  external_.clear();
  refresh();
}

void PicturePicker::ChooseExternal(const std::string& pathOrAddress) {
  if (pathOrAddress.empty()) return;
  external_ = toAddress(pathOrAddress);
  // No frame has index -1, so refresh() removes the highlight from the bundled pictures.
  chosen_ = -1;
  refresh();
}

// Brings the highlights and the source line in step with the choice. It must be called after
// `chosen_` or `external_` changes, and it overwrites whatever message the source line held.
void PicturePicker::refresh() {
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i]) frames[i]->color = static_cast<int>(i) == chosen_ ? Rgba{1, 0.8f, 0.25f, 1} : Rgba{1, 1, 1, 0.12f};
  if (!sourceLabel) return;
  if (!external_.empty())
    sourceLabel->text = external_;
  else if (chosen_ >= 0 && chosen_ < static_cast<int>(titles.size()))
    sourceLabel->text = titles[static_cast<std::size_t>(chosen_)];
  else
    sourceLabel->text = "No picture: drop a file on the window or paste an address";
}

void PicturePicker::Generate() {
  if (!front) return;
  // A new puzzle starts running whatever state the last one was left in.
  engine().time().setTimeScale(1);
  for (auto* panel : {&setupPanel, &pausePanel, &winPanel, &resetPanel})
    if (*panel) (*panel)->setActive(false);
  // Dropping a request from an earlier Generate() keeps its late result from being cut over the
  // new puzzle.
  request_.reset();
  if (!external_.empty()) {
    // Fetched here rather than by the generator, so that its size is known before it is cut.
    request_ = engine().requests().getTexture(external_);
    // A request that is already done is handled now instead of a frame later; otherwise this
    // returns at once and the following frames poll it.
    onFrame();
  } else if (chosen_ >= 0 && chosen_ < static_cast<int>(pictures.size())) {
    cut(pictures[static_cast<std::size_t>(chosen_)]);
  }
}

// Divides the longer side by 10.24 and holds the result to 10 ... 1024. A 2048 x 1536 picture
// gives 200, so it is 10.24 units wide. The limits give up the fixed size at the extremes: a side
// of 50 pixels computes to 5, is raised to 10, and the picture is 5 units across.
std::int32_t PicturePicker::pixelsPerUnitFor(const TextureImage& picture) {
  const int side = picture.width() > picture.height() ? picture.width() : picture.height();
  const long ppu = std::lround(static_cast<double>(side) / 10.24);
  return static_cast<std::int32_t>(ppu < 10 ? 10 : (ppu > 1024 ? 1024 : ppu));
}

// `front` is used unchecked here, so callers must have tested it, as Generate() and onFrame() do.
// The scale and the image have to be set before GeneratePuzzle(), which is called last.
void PicturePicker::cut(const TexturePtr& picture) {
  if (!picture) return;
  if (front->puzzleGenerator) front->puzzleGenerator->pixelsPerUnit = pixelsPerUnitFor(*picture);
  front->image = picture;
  front->GeneratePuzzle();
}

void PicturePicker::onFrame() {
  if (!request_ || !request_->isDone() || !front) return;
  // Taking the request out of the member first means its result is handled once, and `request_` is
  // already empty when cut() or ShowSetup() runs.
  const std::shared_ptr<TextureRequest> done = std::move(request_);
  // A request that ends without an error but yields no texture is treated as a failure too.
  TexturePtr picture = (done->networkError() || done->httpError()) ? nullptr : done->texture();
  if (!picture) {
    // The player gets the chooser back, with the reason, instead of an empty table.
    engine().log().warning("Cannot read " + external_ + ": " + done->errorText());
    // ShowSetup() refreshes the source line with the plain address, so the failure message has to
    // be written after it.
    ShowSetup();
    if (sourceLabel) sourceLabel->text = "Cannot read " + external_;
    return;
  }
  cut(picture);
}

// Closes the other panels before opening the chooser, so that two panels never lie over each
// other. The current choice is kept and shown again by refresh().
void PicturePicker::ShowSetup() {
  if (pausePanel) pausePanel->setActive(false);
  if (resetPanel) resetPanel->setActive(false);
  if (winPanel) winPanel->setActive(false);
  if (setupPanel) setupPanel->setActive(true);
  refresh();
}

void PicturePicker::ShowReset(bool show) {
  if (resetPanel) resetPanel->setActive(show);
}

void PicturePicker::onStart() {
  refresh();
  // By now the scene builder has filled in the panels and the front end, which Generate() needs.
  if (generateAtStart) Generate();
}

// ---- Building the scene ----------------------------------------------------------------------------

namespace {

const Rgba kPanel{0.09f, 0.1f, 0.13f, 0.94f};
const Rgba kButton{0.2f, 0.42f, 0.7f, 1};
const Rgba kText{0.95f, 0.95f, 0.97f, 1};

// Creates a node placed by an anchor in its parent, given as fractions from 0 to 1, plus an
// offset. An anchor of {1, 1} with offset {-80, -40} lies in from the top right corner.
SceneNode& uiNode(Scene& scene, SceneNode* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 offset = {}) {
  SceneNode& n = scene.createNode(name, parent);
  n.addComponent<UIRect>().placeCentered(anchor, size, offset);
  return n;
}

UIText& label(Scene& scene, SceneNode* parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 size,
              Vec2 offset = {}, float fontSize = 24, TextAlignment align = TextAlignment::Center) {
  SceneNode& n = uiNode(scene, parent, name, anchor, size, offset);
  auto& t = n.addComponent<UIText>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = kText;
  t.alignment = align;
  return t;
}

// The caption sits on a child node whose anchors run from 0 to 1 on both axes, so it spans the
// button whatever its size. The button component is returned so that the caller can add its click
// listener directly.
UIButton& button(Scene& scene, SceneNode* parent, const std::string& name, const std::string& text, Vec2 anchor,
                 Vec2 size, Vec2 offset = {}) {
  SceneNode& n = uiNode(scene, parent, name, anchor, size, offset);
  n.addComponent<UIImage>().color = kButton;
  auto& b = n.addComponent<UIButton>();
  SceneNode& l = scene.createNode(name + " Label", &n);
  auto& r = l.addComponent<UIRect>();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  auto& t = l.addComponent<UIText>();
  t.text = text;
  t.fontSize = 24;
  t.color = kText;
  return b;
}

// Makes two nodes: a root stretched over the whole screen and a box of the given size in its
// middle. The box is returned, for adding content; to show or hide the panel, callers must switch
// the box's parent, or the root would go on covering the screen.
SceneNode& panel(Scene& scene, const std::string& name, Vec2 size, bool fullScreenShade) {
  SceneNode& root = scene.createNode(name);
  auto& r = root.addComponent<UIRect>();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  // The shade takes the pointer, so nothing behind an open panel can be dragged.
  root.addComponent<UIImage>().color = fullScreenShade ? Rgba{0, 0, 0, 0.45f} : Rgba{0, 0, 0, 0};
  SceneNode& box = uiNode(scene, &root, name + " Box", {0.5f, 0.5f}, size);
  box.addComponent<UIImage>().color = kPanel;
  return box;
}

// Fills in the name and the path only; the sound file is not opened here, so a missing one goes
// unnoticed at this point.
AudioClipPtr clip(const Assets& assets, const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->path = assets.sound(name).string();
  return c;
}

}  // namespace

// The order matters: listeners capture references to the controller, front end and picker, so
// these are created before the buttons. The references point into this scene's components and must
// not be used once those are gone.
void buildGameScene(Scene& scene, const Assets& assets, const GameSettings& settings) {
  Log& log = scene.engine().log();

  // Camera with pan and pinch-zoom.
  SceneNode& camNode = scene.createNode("Main Camera");
  camNode.setLocalPosition({0, 0, -10});
  auto& cam = camNode.addComponent<Camera>();
  cam.isMainCamera = true;
  cam.orthographic = true;
  cam.orthographicSize = 5;
  cam.backgroundColor = {0.16f, 0.19f, 0.24f, 1};
  camNode.addComponent<CameraController>();

  // The game controller waits, switched off, until the first puzzle is handed to it.
  SceneNode& gcNode = scene.createNode("GameController");
  // The node stays inactive while the component is added, disabled and given its clips, so it
  // never becomes active half set up.
  gcNode.setActive(false);
  auto& game = gcNode.addComponent<GameController>();
  game.setEnabled(false);
  game.musicMain = clip(assets, "music");
  game.musicWin = clip(assets, "win");
  game.soundGrab = clip(assets, "grab");
  game.soundDrop = clip(assets, "drop");
  game.soundAssemble = clip(assets, "assemble");
  // The node is active again, but the component on it remains disabled.
  gcNode.setActive(true);

  SceneNode& genNode = scene.createNode("PuzzleGenerator");
  auto& gen = genNode.addComponent<PuzzleGenerator_Runtime>();
  gen.subElement = sdl::loadPictureFile(assets.knob().string(), log);
  gen.useShadows = settings.shadows;
  gen.randomizeRotation = settings.rotation;
  gen.cols = settings.cols;
  gen.rows = settings.rows;

  SceneNode& frontNode = scene.createNode("RuntimeGeneration");
  auto& front = frontNode.addComponent<RuntimeGeneration>();
  front.puzzleGenerator = &gen;
  front.gameController = &game;
  auto& picker = frontNode.addComponent<PicturePicker>();
  picker.front = &front;
  picker.game = &game;
  // Titles and pictures are filled in step, so one index serves both. A picture that could not be
  // loaded still takes its place as null, which keeps later indices right.
  for (const auto& p : assets.pictures()) {
    picker.titles.push_back(p.title);
    picker.pictures.push_back(sdl::loadPictureFile(p.file.string(), log));
  }

  // Buttons along the top right while playing.
  SceneNode& hud = scene.createNode("HUD");
  {
    auto& r = hud.addComponent<UIRect>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
  }
  // The three buttons are 120 wide and their offsets lie 130 apart (-80, -210, -340), which leaves
  // gaps of 10.
  button(scene, &hud, "Pause Button", "Pause", {1, 1}, {120, 48}, {-80, -40})
      .onClick.addListener([&game](const Argument&) { game.Pause(); });
  button(scene, &hud, "Reset Button", "Reset", {1, 1}, {120, 48}, {-210, -40})
      .onClick.addListener([&picker](const Argument&) { picker.ShowReset(true); });
  button(scene, &hud, "New Button", "New", {1, 1}, {120, 48}, {-340, -40})
      .onClick.addListener([&picker](const Argument&) { picker.ShowSetup(); });

  // Pause panel: resume, reset, a new puzzle, music and sound switches.
  SceneNode& pauseBox = panel(scene, "Pause Panel", {420, 420}, true);
  label(scene, &pauseBox, "Paused Title", "Paused", {0.5f, 1}, {380, 60}, {0, -50}, 40);
  // Resume calls the same Pause() as the button along the top.
  button(scene, &pauseBox, "Resume Button", "Resume", {0.5f, 1}, {260, 52}, {0, -120})
      .onClick.addListener([&game](const Argument&) { game.Pause(); });
  // This one resets directly, while the Reset button along the top opens the confirmation first.
  button(scene, &pauseBox, "Pause Reset Button", "Start over", {0.5f, 1}, {260, 52}, {0, -185})
      .onClick.addListener([&game](const Argument&) { game.ResetPuzzle(); });
  button(scene, &pauseBox, "Pause New Button", "New puzzle", {0.5f, 1}, {260, 52}, {0, -250})
      .onClick.addListener([&picker](const Argument&) { picker.ShowSetup(); });
  SceneNode& music = uiNode(scene, &pauseBox, "Music Toggle", {0.5f, 0}, {36, 36}, {-120, 70});
  auto& musicToggle = music.addComponent<UIToggle>();
  musicToggle.onValueChanged.addListener([&game](const Argument& a) {
    // The argument may hold one of several types; anything but a bool is ignored.
    if (auto* on = std::get_if<bool>(&a)) game.SetMusicActive(*on);
  });
  label(scene, &pauseBox, "Music Label", "Music", {0.5f, 0}, {120, 36}, {-40, 70}, 24, TextAlignment::Left);
  SceneNode& sound = uiNode(scene, &pauseBox, "Sound Toggle", {0.5f, 0}, {36, 36}, {60, 70});
  auto& soundToggle = sound.addComponent<UIToggle>();
  soundToggle.onValueChanged.addListener([&game](const Argument& a) {
    if (auto* on = std::get_if<bool>(&a)) game.SetSoundActive(*on);
  });
  label(scene, &pauseBox, "Sound Label", "Sound", {0.5f, 0}, {120, 36}, {140, 70}, 24, TextAlignment::Left);
  game.musicToggleUI = &musicToggle;
  game.soundToggleUI = &soundToggle;
  // The controller gets the panel's root, not its box, so that shade and box are switched
  // together.
  game.pauseUI = pauseBox.parent();

  // Win panel.
  SceneNode& winBox = panel(scene, "Win Panel", {460, 260}, false);
  label(scene, &winBox, "Win Title", "Well done!", {0.5f, 1}, {420, 70}, {0, -60}, 48);
  button(scene, &winBox, "Again Button", "Play again", {0.5f, 0}, {190, 52}, {-105, 60})
      .onClick.addListener([&picker](const Argument&) { picker.Generate(); });
  button(scene, &winBox, "Win New Button", "New puzzle", {0.5f, 0}, {190, 52}, {105, 60})
      .onClick.addListener([&picker](const Argument&) { picker.ShowSetup(); });
  game.winUI = winBox.parent();

  // Start-over confirmation.
  SceneNode& resetBox = panel(scene, "Reset Panel", {420, 220}, true);
  label(scene, &resetBox, "Reset Title", "Start this puzzle over?", {0.5f, 1}, {380, 60}, {0, -55}, 30);
  button(scene, &resetBox, "Reset Yes Button", "Start over", {0.5f, 0}, {170, 52}, {-95, 55})
      .onClick.addListener([&picker, &game](const Argument&) {
        // The confirmation is closed before the reset, so it is not left lying over the restarted
        // puzzle.
        picker.ShowReset(false);
        game.ResetPuzzle();
      });
  button(scene, &resetBox, "Reset No Button", "Keep", {0.5f, 0}, {170, 52}, {95, 55})
      .onClick.addListener([&picker](const Argument&) { picker.ShowReset(false); });
  resetBox.parent()->setActive(false);

  // The picture chooser, on top of everything.
  SceneNode& setupBox = panel(scene, "Setup Panel", {780, 560}, true);
  label(scene, &setupBox, "Setup Title", "Make a puzzle", {0.5f, 1}, {600, 60}, {0, -45}, 40);
  for (std::size_t i = 0; i < picker.pictures.size(); ++i) {
    // Puts index 1 in the middle: three pictures land at -240, 0 and 240. A different number of
    // pictures would need another offset to stay centred.
    const float x = (static_cast<float>(i) - 1.0f) * 240.0f;
    SceneNode& frame = uiNode(scene, &setupBox, "Picture Frame " + std::to_string(i), {0.5f, 1}, {220, 166}, {x, -175});
    auto& frameImage = frame.addComponent<UIImage>();
    // Frames are added in picture order, because refresh() compares a frame's position with the
    // chosen index.
    picker.frames.push_back(&frameImage);
    SceneNode& thumb = uiNode(scene, &frame, "Picture " + std::to_string(i), {0.5f, 0.5f}, {208, 154});
    auto& img = thumb.addComponent<UIImage>();
    // A picture that is null gets a grey tile; its button still works, but Choose() turns the
    // index down.
    if (picker.pictures[i])
      img.sprite = Sprite::create(picker.pictures[i]);
    else
      img.color = {0.3f, 0.3f, 0.3f, 1};
    const auto index = static_cast<std::int32_t>(i);
    // The index is captured by value, since the local is gone by the time of a click.
    thumb.addComponent<UIButton>().onClick.addListener([&picker, index](const Argument&) { picker.Choose(index); });
  }
  picker.sourceLabel = &label(scene, &setupBox, "Source Label", "", {0.5f, 1}, {720, 34}, {0, -285}, 24);
  label(scene, &setupBox, "Source Hint", "or drop a picture file on the window, or paste an address (Ctrl+V)",
        {0.5f, 1}, {720, 28}, {0, -315}, 18);

  // Builds one row of caption, slider and number, and returns the number's label. The name also
  // decides which setter the slider drives: "Columns" goes to SetCols(), anything else to
  // SetRows().
  auto slider = [&](const std::string& name, const std::string& caption, float y, int value) -> UIText& {
    label(scene, &setupBox, name + " Caption", caption, {0.5f, 1}, {140, 40}, {-280, y}, 24, TextAlignment::Left);
    SceneNode& s = uiNode(scene, &setupBox, name + " Slider", {0.5f, 1}, {400, 36}, {0, y});
    auto& sl = s.addComponent<UISlider>();
    sl.minValue = 2;
    sl.maxValue = 35;
    sl.wholeNumbers = true;
    sl.initialValue = static_cast<float>(value);
    // Set without notifying, because the generator already received this value above.
    sl.setValueWithoutNotify(static_cast<float>(value));
    auto& shown = label(scene, &setupBox, name + " Value", std::to_string(value), {0.5f, 1}, {80, 40}, {260, y}, 28);
    if (name == "Columns")
      sl.onValueChanged.addListener([&front](const Argument& a) {
        if (auto* f = std::get_if<float>(&a)) front.SetCols(*f);
      });
    else
      sl.onValueChanged.addListener([&front](const Argument& a) {
        if (auto* f = std::get_if<float>(&a)) front.SetRows(*f);
      });
    return shown;
  };
  // The front end is given the labels that show the numbers, next to receiving the slider changes.
  front.cols = &slider("Columns", "Columns", -375, settings.cols);
  front.rows = &slider("Rows", "Rows", -430, settings.rows);
  button(scene, &setupBox, "Generate Button", "Generate", {0.5f, 0}, {240, 56}, {0, 50})
      .onClick.addListener([&picker](const Argument&) { picker.Generate(); });

  // The roots are stored, so hiding a panel also removes its shade. Generate() and ShowSetup()
  // skip panels that are unset, so these must be in place before the picker starts.
  picker.setupPanel = setupBox.parent();
  picker.pausePanel = pauseBox.parent();
  picker.winPanel = winBox.parent();
  picker.resetPanel = resetBox.parent();
  // With these two hidden and the reset panel hidden earlier, the chooser is the one panel open at
  // the start.
  pauseBox.parent()->setActive(false);
  winBox.parent()->setActive(false);

  if (!settings.picture.empty()) {
    // This only records the choice; the picture is fetched and cut when the picker's onStart()
    // sees the flag.
    picker.ChooseExternal(settings.picture);
    picker.generateAtStart = true;
  }
}

void registerGameScene(Engine& engine, Assets assets, GameSettings settings) {
  // The builder holds its own copies of the paths and settings, so it can run long after this
  // function has returned.
  engine.registerScene("game", [assets, settings](Scene& scene) { buildGameScene(scene, assets, settings); });
  engine.setBuildList({"game"});
}

}  // namespace tess::app
