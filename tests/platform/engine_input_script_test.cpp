// Scripted input for headless runs: the parser and its player.
#include "platform/UIButton.h"
#include "platform/UIImage.h"
#include "platform/UIRect.h"
#include "platform/hosts/headless/HeadlessHost.h"
#include "platform/hosts/headless/InputScript.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tess {
namespace {

using Kind = InputCommand::Kind;

// Checks scripted input in two stages: text is parsed into commands grouped by frame, then
// applyInputFrame feeds each frame's commands to a headless host before that frame is stepped.
// Parsing does not stop at a bad line: it records an error with the line number and keeps the good
// commands, so ok() has to be checked before a script is played.
TEST(InputScriptTest, ParsesEveryCommandInFrameOrder) {
  const InputScript s = InputScript::parse(
      "# a tap and a drag\n"
      "\n"
      "3 up 1   # lifted\n"
      "0 down 1 100 200.5\n"
      "1 move 1 -4 1e2\n"
      "0 mouse 10 20\r\n"
      "2 mousedown\n"
      "2 mouseup\n"
      "4 key escape\n"
      "4 key f2\n"
      "5 screenshot shots/board.png\n"
      "6 wait puzzle\n"
      "6 wait scene scenes/Menu\n"
      "6 wait home 12\n"
      "\t 9   end\n");
  ASSERT_TRUE(s.ok()) << s.errorText();
  // Fifteen lines less the comment and the blank one; end counts as a command too.
  ASSERT_EQ(s.commands().size(), 13u);
  EXPECT_EQ(s.endFrame(), 9);
  EXPECT_EQ(s.lastFrame(), 9);

  const auto f0 = s.commandsAt(0);
  ASSERT_EQ(f0.size(), 2u);  // script order within a frame
  EXPECT_EQ(f0[0].kind, Kind::TouchDown);
  EXPECT_EQ(f0[0].id, 1);
  EXPECT_EQ(f0[0].position, Vec2(100, 200.5f));
  // Comment and blank lines count, so the number matches what an editor shows.
  EXPECT_EQ(f0[0].line, 4);
  EXPECT_EQ(f0[1].kind, Kind::MouseMove);
  EXPECT_EQ(f0[1].position, Vec2(10, 20));

  // Exponents are accepted: 1e2 reads as 100.
  EXPECT_EQ(s.commandsAt(1)[0].position, Vec2(-4, 100));
  ASSERT_EQ(s.commandsAt(2).size(), 2u);
  EXPECT_EQ(s.commandsAt(2)[0].kind, Kind::MouseDown);
  EXPECT_EQ(s.commandsAt(2)[1].kind, Kind::MouseUp);
  EXPECT_EQ(s.commandsAt(3)[0].kind, Kind::TouchUp);
  EXPECT_EQ(s.commandsAt(4)[0].key, Key::Escape);
  EXPECT_EQ(s.commandsAt(4)[1].key, Key::F2);
  EXPECT_EQ(s.commandsAt(5)[0].file, "shots/board.png");
  ASSERT_EQ(s.commandsAt(6).size(), 3u);
  EXPECT_EQ(s.commandsAt(6)[0].kind, Kind::Wait);
  EXPECT_EQ(s.commandsAt(6)[0].state, "puzzle");
  EXPECT_EQ(s.commandsAt(6)[1].state, "scene scenes/Menu");
  EXPECT_EQ(s.commandsAt(6)[2].state, "home 12");
  EXPECT_TRUE(s.commandsAt(7).empty());
  // A frame beyond the script's end gives an empty list, not an error.
  EXPECT_TRUE(s.commandsAt(100).empty());
}

TEST(InputScriptTest, MalformedLinesAreReportedWithTheirLineNumber) {
  struct Case {
    const char* line;
    // Searched for as plain text, so the bar in "wait puzzle|still" is a literal character and not
    // an alternative.
    const char* part;  // expected in the message
  };
  const Case cases[] = {
      {"x down 1 2 3", "frame"},
      {"-1 mousedown", "negative"},
      {"3", "missing"},
      {"3 jump", "unknown command"},
      {"3 down 1 2", "down <id>"},
      {"3 down a 2 3", "finger"},
      {"3 move 1 2 y", "position"},
      {"3 up", "up <id>"},
      {"3 key tab", "unknown key"},
      {"3 mousedown now", "mousedown"},
      {"3 end 4", "end"},
      {"3 screenshot", "screenshot"},
      {"3 mouse 1,5 2", "position"},
      {"3 mouse nan 2", "position"},
      {"2.5 mouseup", "frame"},
      {"3 wait", "wait puzzle|still"},
      {"3 wait soon", "wait puzzle|still"},
      {"3 wait scene", "wait scene <path>"},
      {"3 wait puzzle won", "wait puzzle|still"},
      {"3 wait home", "wait home <pieces>"},
      {"3 wait home -1", "wait home <pieces>"},
      {"3 wait home 2x", "wait home <pieces>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The bad line is always the third, after a command and a comment, with a good command behind
    // it to show that parsing goes on.
    const InputScript s = InputScript::parse(std::string("0 mouse 1 1\n# note\n") + c.line + "\n1 mouseup\n");
    ASSERT_EQ(s.errors().size(), 1u);
    EXPECT_EQ(s.errors()[0].line, 3);
    EXPECT_NE(s.errors()[0].message.find(c.part), std::string::npos) << s.errors()[0].message;
    EXPECT_NE(s.errorText().find("line 3: "), std::string::npos);
    EXPECT_EQ(s.commands().size(), 2u);  // the good lines still count
  }
  const InputScript missing = InputScript::load("/nonexistent/demo.script");
  ASSERT_EQ(missing.errors().size(), 1u);
  EXPECT_EQ(missing.errors()[0].line, 0);
}

TEST(InputScriptTest, PlayingAScriptDrivesTheHost) {
  HeadlessHost host;
  host.setScreenSize(400, 300);
  SceneNode& n = host.scene().createNode("button");
  // The script's touch at (200, 100) must land on this rectangle, or no click is counted.
  n.addComponent<UIRect>().placeCentered({0, 0}, {100, 50}, {200, 100});
  n.addComponent<UIImage>();
  int clicks = 0;
  n.addComponent<UIButton>().onClick.addListener([&clicks](const Argument&) { ++clicks; });

  // What the game saw in one frame; first is the finger's position while there is a touch,
  // otherwise the mouse's.
  struct Seen {
    int touches;
    Vec2 first;
    bool escape;
  };
  std::vector<Seen> seen;
  const std::string path = (host.folder() / "tap.script").string();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before load() reads it.
  std::ofstream(path) << "1 down 0 200 100\n"
                         "2 up 0\n"
                         "4 mouse 30 40\n"
                         "4 key escape\n"
                         "5 screenshot ignored.png\n"
                         "6 end\n"
                         "7 down 3 1 1  # after the end: never played\n";
  const InputScript s = InputScript::load(path);
  ASSERT_TRUE(s.ok()) << s.errorText();
  int frame = 0;
  // Commands go in before the step, so seen[n] shows the input of script frame n. applyInputFrame
  // returns false at the end command, which stops the loop before frame 6 is stepped; the limit of
  // 100 only guards against a script that never ends.
  for (; frame < 100 && applyInputFrame(s, frame, host); ++frame) {
    host.step();
    const Input& in = host.engine().input();
    seen.push_back(
        {in.touchCount(), in.touchCount() ? in.touch(0).position : in.mousePosition(), in.keyReleased(Key::Escape)});
  }
  EXPECT_EQ(frame, 6);  // frames 0..5 ran
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].touches, 0);
  EXPECT_EQ(seen[1].touches, 1);
  EXPECT_EQ(seen[1].first, Vec2(200, 100));
  EXPECT_EQ(seen[2].touches, 1);  // the lifted finger is reported for its last frame
  EXPECT_EQ(seen[3].touches, 0);
  // Down in frame 1 and up in frame 2 over the button make exactly one click.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(seen[4].first, Vec2(30, 40));
  EXPECT_TRUE(seen[4].escape);
  // The release lasts a single frame: the key command of frame 4 must not show again in frame 5.
  EXPECT_FALSE(seen[5].escape);
}

}  // namespace
}  // namespace tess
