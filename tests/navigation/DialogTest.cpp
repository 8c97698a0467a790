// The scripted dialog: text preparation, moving on by button, tap and delay, pausing, jumps and skips,
// the window's animations and the speakers' pictures.
#include "NavigationFixture.h"

#include "navigation/SimpleDialog.h"
#include "platform/UIAnimation.h"
#include "platform/UIImage.h"
#include "platform/UIText.h"

#include <memory>

namespace tess::test {
namespace {

using Message = SimpleDialog::DialogMessage;

// Builds one line of dialog. The default delay of −1 means that the message waits for the player,
// while 0 or more lets it move on by itself.
Message say(std::string text, float delay = -1, std::int32_t characterId = 0, bool inverted = false) {
  Message m;
  m.text = std::move(text);
  m.delay = delay;
  m.characterId = characterId;
  m.inverted = inverted;
  return m;
}

// Each call creates a distinct sprite, so the tests can tell speakers apart by comparing pointers.
SpritePtr picture(int size) { return Sprite::create(TextureImage::create(size, size), {0.5f, 0.5f}, 100); }

// The first point is where the button is placed, and the second lies away from it, so a tap there
// must miss the button.
const Vec2 kNextAt{0.9f, 0.1f}, kElsewhere{0.5f, 0.5f};

// Registers a scene whose builder reads the setup each time the scene is loaded. A test therefore
// fills in the setup first and then calls start; changing the setup later has no effect until
// start is called again, which builds a fresh dialog.
class Dialog : public NavigationTest {
 protected:
  struct Setup {
    std::vector<Message> messages{say("one"), say("two"), say("three")};
    bool nextButton = false;
    bool usePause = false;
    std::int32_t lineLengthLimit = 0;
    std::string windowClip;  // the window's own animation clip; empty: no animation component
    std::string defaultAnimation, invertedAnimation;
    std::vector<SpritePtr> characters;
    // Runs last in the builder, so it can override anything set up before it, such as bound
    // actions or references.
    std::function<void(Scene&, SimpleDialog&)> tweak;
  } setup;
  // Set by start and valid for that load of the scene. Starting again replaces it.
  SimpleDialog* dialog = nullptr;

  Dialog() {
    addScene("Dialog", [this](Scene& s) {
      SceneNode& canvas = s.createNode("Canvas");
      SceneNode& panel = s.createNode("Backdrop", &canvas);
      // Panel, window and button begin hidden, so finding them active later proves that the dialog
      // showed them.
      panel.setActive(false);
      SceneNode& window = s.createNode("Window", &canvas);
      window.setActive(false);
      auto& text = s.createNode("Text", &window).addComponent<UIText>();
      auto& face = s.createNode("Face", &window).addComponent<UIImage>();
      auto& d = s.createNode("Script").addComponent<SimpleDialog>();
      d.messageWindow = &window;
      d.messageText = &text;
      d.messageCharacter = &face;
      d.backgroundPanel = &panel;
      // Without this branch the dialog has no button reference, which is what makes a tap anywhere
      // move it on.
      if (setup.nextButton) {
        UIButton& next = button(s, "Next", kNextAt, &canvas);
        next.node().setActive(false);
        next.onClick.bind(d, "NextMessage");
        d.nextButton = &next;
      }
      if (!setup.windowClip.empty()) window.addComponent<UIAnimation>().clip = setup.windowClip;
      d.defaultAnimation = setup.defaultAnimation;
      d.invertedAnimation = setup.invertedAnimation;
      d.usePause = setup.usePause;
      d.lineLengthLimit = setup.lineLengthLimit;
      d.messages = setup.messages;
      d.characters = setup.characters;
      if (setup.tweak) setup.tweak(s, d);
    });
  }
  void start() {
    ASSERT_TRUE(engine().loadSceneNow("Dialog"));
    // The dialog shows its first message during this step, so tests can check it as soon as start
    // returns.
    host.step();
    dialog = host.scene().find("Script")->getComponent<SimpleDialog>();
  }
  std::string shown() { return host.scene().find("Text")->getComponent<UIText>()->text; }
  bool active(const char* name) { return host.scene().find(name)->activeSelf(); }
  // Needs a window clip in the setup, because without one the window has no animation component to
  // read from.
  std::string clip() { return host.scene().find("Window")->getComponent<UIAnimation>()->clip; }
};

// A line holds one character less than the length passed in: 11 cuts after 10 characters, and a
// last line that is exactly full gets no break after it. Lengths 0 and 1 leave no room for a line,
// so they replace the tags and cut nothing. With length 4, "ab<br>cdef" counts a, b and the break
// as a full line of three, hence the doubled break before "cde".
TEST(DialogText, LineBreakTagsAndHardLineCuts) {
  struct Case {
    const char* text;
    std::int32_t lineLength;  // the scene's limit + 1
    const char* prepared;
  };
  for (const Case c : {
           Case{"AAAAAAAAAABBBBBBBBBB", 11, "AAAAAAAAAA\nBBBBBBBBBB"},
           Case{"AAAAAAAAAABBBBBBBBBBC", 11, "AAAAAAAAAA\nBBBBBBBBBB\nC"},
           Case{"AAAAAAAAA", 11, "AAAAAAAAA"},
           Case{"A<br>B", 1, "A\nB"},
           Case{"A<br>B<br><br>C", 0, "A\nB\n\nC"},
           Case{"ab<br>cdef", 4, "ab\n\ncde\nf"},  // the break from the tag counts as a character
           Case{"abcdefg", 2, "a\nb\nc\nd\ne\nf\ng"},
           Case{"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\n\xC3\xA9"},  // characters, not bytes
           Case{"", 5, ""},
       }) {
    EXPECT_EQ(SimpleDialog::prepareText(c.text, c.lineLength), c.prepared) << c.text << " / " << c.lineLength;
  }
}

TEST_F(Dialog, PreparesTheTextsOnceAndRaisesTheLimitInPlace) {
  setup.lineLengthLimit = 10;
  setup.messages = {say("AAAAAAAAAABBBBBBBBBBC"), say("x<br>y")};
  start();
  // The limit of 10 is stored as 11, the form that the text preparation expects, and lines are
  // still cut after 10 characters.
  EXPECT_EQ(dialog->lineLengthLimit, 11);
  EXPECT_EQ(shown(), "AAAAAAAAAA\nBBBBBBBBBB\nC");
  dialog->NextMessage();
  EXPECT_EQ(shown(), "x\ny");
  // The prepared text replaces the original in the message list. Preparing it a second time would
  // count the inserted breaks as characters and cut in other places.
  EXPECT_EQ(dialog->messages[0].text, "AAAAAAAAAA\nBBBBBBBBBB\nC");
}

TEST_F(Dialog, ShowsTheFirstMessageWithItsWindowButtonAndPanel) {
  setup.nextButton = true;
  start();
  EXPECT_EQ(dialog->currentMessageIndex(), 0);
  EXPECT_EQ(shown(), "one");
  EXPECT_TRUE(active("Window") && active("Next") && active("Backdrop"));
}

TEST_F(Dialog, WithoutAButtonATapAnywhereMovesOn) {
  start();
  host.step(30);
  EXPECT_EQ(shown(), "one");  // delay −1: it waits
  tap(kElsewhere);
  EXPECT_EQ(shown(), "two");
  host.touchDown(0, {100, 100});
  host.step(5);
  EXPECT_EQ(shown(), "two");  // a finger held down is no tap yet
  host.touchUp(0);
  host.step();
  EXPECT_EQ(shown(), "three");
  host.mouseMove({10, 10});  // a mouse click counts the same
  host.mouseDown();
  host.step();
  host.mouseUp();
  host.step();
  // Index 3 is one past the last of three messages, so the click has ended the dialog.
  EXPECT_EQ(dialog->currentMessageIndex(), 3);
}

// Press and release both arrive before a frame is run. They are still seen one after the other,
// the press in the first frame and the release in the second, so a fast tap is not lost.
TEST_F(Dialog, AQuickTapBetweenTwoFramesMovesOnOnce) {
  setup.messages = {say("one"), say("two"), say("three"), say("four")};
  start();
  host.touchDown(0, {300, 200});  // finger down and up before the game sees a frame
  host.touchUp(0);
  host.step();
  EXPECT_EQ(shown(), "one");  // seen down first
  host.step();
  EXPECT_EQ(shown(), "two");
  // Further frames without input must not count the same tap again.
  host.step(3);
  EXPECT_EQ(shown(), "two");

  host.mouseMove({300, 200});
  host.mouseDown();
  host.mouseUp();
  host.step(2);
  EXPECT_EQ(shown(), "three");
  host.step(3);
  EXPECT_EQ(shown(), "three");
}

TEST_F(Dialog, WithAButtonOnlyTheButtonMovesOn) {
  setup.nextButton = true;
  start();
  tap(kElsewhere);
  EXPECT_EQ(shown(), "one");
  tap(kNextAt);
  EXPECT_EQ(shown(), "two");
}

// With frames of 0.1 seconds, the 0.5 second message is still up after four more steps and gone
// after six. A delay of 0 moves on at the next frame, not within the one that shows it.
TEST_F(Dialog, DelayedMessagesMoveOnByThemselvesUnlessPaused) {
  setup.messages = {say("now", 0), say("later", 0.5f), say("wait")};
  host.setFrameDuration(0.1f);
  start();
  EXPECT_EQ(shown(), "now");
  host.step();
  EXPECT_EQ(shown(), "later");
  host.step(4);
  EXPECT_EQ(shown(), "later");
  host.step(2);
  EXPECT_EQ(shown(), "wait");
  host.step(20);
  EXPECT_EQ(shown(), "wait");

  // The second start loads the scene again with pausing on. Delays run on game time, so even the
  // delay of 0 never elapses.
  setup.usePause = true;
  start();
  host.step(20);
  EXPECT_EQ(shown(), "now");  // game time stands still
}

TEST_F(Dialog, APausingDialogHoldsTheGameUntilItEnds) {
  setup.usePause = true;
  setup.nextButton = true;
  start();
  EXPECT_EQ(engine().time().timeScale(), 0);
  const float frozen = engine().time().gameTime();
  // Taps must work while the time scale is 0, or a pausing dialog could not be left.
  tap(kNextAt);
  tap(kNextAt);
  EXPECT_EQ(shown(), "three");
  EXPECT_EQ(engine().time().timeScale(), 0);
  EXPECT_EQ(engine().time().gameTime(), frozen);

  // Past the last message: the game runs again, the window keeps the last words.
  tap(kNextAt);
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_TRUE(active("Window"));
  EXPECT_EQ(shown(), "three");
  EXPECT_FALSE(active("Next"));
  EXPECT_FALSE(active("Backdrop"));
  // Game time advances with a frame, so the restored time scale shows in it only after this step.
  host.step();
  EXPECT_GT(engine().time().gameTime(), frozen);
}

// Skipping differs from reading to the end: here the window is hidden and the button stays,
// whereas running past the last message keeps the window and hides the button.
TEST_F(Dialog, SkippingHidesTheWindowAndPanelKeepsTheButtonAndRunsTheGame) {
  setup.usePause = true;
  setup.nextButton = true;
  start();
  dialog->SkipDialog();
  EXPECT_EQ(engine().time().timeScale(), 1);
  EXPECT_FALSE(active("Window"));
  EXPECT_FALSE(active("Backdrop"));
  EXPECT_TRUE(active("Next"));
  EXPECT_EQ(dialog->currentMessageIndex(), 3);
  tap(kElsewhere);
  EXPECT_EQ(dialog->currentMessageIndex(), 3);
}

TEST_F(Dialog, JumpsRestartAndEndTheDialog) {
  setup.nextButton = true;
  setup.messages = {say("zero"), say("one"), say("two"), say("three")};
  // Message one's action jumps to three, as a branching script would.
  setup.tweak = [](Scene&, SimpleDialog& d) { d.messages[1].startAction.bind(d, "GoToMessage", Argument{3}); };
  start();
  dialog->NextMessage();
  // Moving to message one triggers its action, which jumps to three inside the same call. The text
  // of three must survive when the outer call returns.
  EXPECT_EQ(shown(), "three");
  EXPECT_EQ(dialog->currentMessageIndex(), 3);

  dialog->GoToMessage(9);  // past the end: the dialog ends
  EXPECT_FALSE(active("Next"));
  dialog->SkipDialog();
  ASSERT_FALSE(active("Window"));

  dialog->GoToMessage(0);  // back to the start, after it ended
  EXPECT_EQ(shown(), "zero");
  EXPECT_TRUE(active("Window"));
  // Jumping back after the end brings the window and the text back, but neither the button nor the
  // panel.
  EXPECT_FALSE(active("Next"));
  EXPECT_FALSE(active("Backdrop"));

  // A negative index is accepted without harm and leaves the first message showing.
  dialog->GoToMessage(-4);
  EXPECT_EQ(shown(), "zero");
}

TEST_F(Dialog, InvertedMessagesSwitchTheWindowsAnimationAndBack) {
  setup.windowClip = "idle";
  setup.invertedAnimation = "mirrored";
  // The two inverted messages in a row check that the mirrored clip stays in place, and the plain
  // one after them checks the way back.
  setup.messages = {say("a"), say("b", -1, 0, true), say("c", -1, 0, true), say("d")};
  start();
  EXPECT_EQ(dialog->defaultAnimation, "idle");  // taken from the window
  EXPECT_EQ(clip(), "idle");
  dialog->NextMessage();
  EXPECT_EQ(clip(), "mirrored");
  dialog->NextMessage();
  EXPECT_EQ(clip(), "mirrored");
  dialog->NextMessage();
  EXPECT_EQ(clip(), "idle");

  setup.defaultAnimation = "talk";  // the setting wins over the window's own clip
  setup.invertedAnimation = "";     // no mirrored clip: the clip stays
  start();
  EXPECT_EQ(clip(), "talk");
  dialog->NextMessage();
  EXPECT_EQ(clip(), "talk");
}

// An id is a position in the character list: 1 picks the second picture and 0 the first. Ids 7 and
// −1 lie outside the list of two, so the picture from the message before stays.
TEST_F(Dialog, SpeakersPicturesFollowTheirIdsAndUnknownIdsKeepThePicture) {
  setup.characters = {picture(2), picture(3)};
  setup.messages = {say("a", -1, 1), say("b", -1, 7), say("c", -1, -1), say("d", -1, 0)};
  start();
  auto face = [&] { return host.scene().find("Face")->getComponent<UIImage>()->sprite; };
  EXPECT_EQ(face(), setup.characters[1]);
  dialog->NextMessage();
  EXPECT_EQ(face(), setup.characters[1]);
  dialog->NextMessage();
  EXPECT_EQ(face(), setup.characters[1]);
  dialog->NextMessage();
  EXPECT_EQ(face(), setup.characters[0]);
}

TEST_F(Dialog, MissingWindowOrTextIsReportedAndTheGameGoesOn) {
  setup.tweak = [](Scene&, SimpleDialog& d) {
    d.messageWindow.reset();
    d.messageText.reset();
    d.messageCharacter.reset();
    d.backgroundPanel.reset();
  };
  // Zero delays carry the dialog through both messages without input, so reaching index 2 shows
  // that the absent window did not stop it.
  setup.messages = {say("a", 0), say("b", 0)};
  start();
  host.step(3);
  EXPECT_EQ(dialog->currentMessageIndex(), 2);
  EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, "message window"));
}

}  // namespace
}  // namespace tess::test
