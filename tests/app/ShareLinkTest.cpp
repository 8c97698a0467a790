// A puzzle of "Make your own" handed on by link: the link opens the same pieces in the same places on
// another device, a link that describes no puzzle opens the chooser with the reason, a picture no other
// device can fetch says why it has no link; and the switch for a vibration as a piece snaps home.

#include "GameKit.h"

#include "app/GameSettings.h"
#include "app/PicturePicker.h"
#include "generation/PuzzleDescription.h"
#include "generation/PuzzleGenerator_Runtime.h"
#include "generation/RuntimeGeneration.h"
#include "platform/VibrationSwitch.h"
#include "platform/services/NetRequestService.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tess::test {
namespace {

/// Serves one level picture on the loopback address while it lives.
class PictureServer {
 public:
  PictureServer() {
    std::ifstream in(std::string(TESSARINE_SOURCE_DIR) + "/app/data/levels/level-002.jpg", std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    server_.Get("/pictures/field.jpg",
                [this](const httplib::Request&, httplib::Response& res) { res.set_content(bytes_, "image/jpeg"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PictureServer() {
    server_.stop();
    serving_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/pictures/field.jpg"; }
  bool ok() const { return port_ > 0 && !bytes_.empty(); }

 private:
  std::string bytes_;
  httplib::Server server_;
  int port_ = -1;
  std::thread serving_;
};

/// What a player sees of a puzzle: each piece's picture and where it lies, and how it is turned.
struct Table {
  std::vector<std::vector<Rgba8>> shapes;
  std::vector<Vec3> places;
  std::vector<float> turns;
};

class ShareLink : public GameKit {
 protected:
  ShareLink() { engine().setRequests(std::make_unique<NetRequestService>()); }

  app::PicturePicker* picker() { return scene().findComponent<app::PicturePicker>(); }
  /// "Make your own" opened as the game opens it, with the command line's `settings` where given;
  /// `acrossFrames`: a piece cut a frame, as where there is one thread.
  bool openChooser(Size size, int millisecond, const app::GameSettings* settings = nullptr, bool acrossFrames = false) {
    host.setScreenSize(size.width, size.height);
    engine().clock().setMillisecond(millisecond);
    GameController::ResetSharedPointerPosition();
    if (!opened || !engine().loadSceneNow(app::GameData::kMakeYourOwnScene) || !picker()) return false;
    PuzzleGenerator_Runtime& generator = *picker()->front->puzzleGenerator;
    generator.cutAcrossFrames = acrossFrames;
    generator.cutFrameBudget = 0;
    if (settings && !settings->applyTo(scene())) return false;
    host.step();  // the chooser is up, as a player finds it
    return true;
  }
  /// Steps until a puzzle is in play and its scatter has come to rest.
  bool waitForPuzzle() {
    // The picture is fetched and read on threads of their own.
    const bool cut = host.stepUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return picker()->HasPuzzleInPlay();
        },
        2000);
    host.step(120);
    return cut;
  }
  Table table() {
    Table t;
    for (const PuzzleElement& e : picker()->front->puzzleGenerator->grid())
      t.shapes.push_back(e.texture ? e.texture->pixels32() : std::vector<Rgba8>{});
    for (const PuzzlePiece& p : puzzle()->pieces) {
      t.places.push_back(p.transform->position());
      t.turns.push_back(p.transform->rotation().eulerAngles().z);
    }
    return t;
  }
};

TEST_F(ShareLink, ALinkOpensTheSamePiecesInTheSamePlacesOnAnotherDevice) {
  PictureServer server;
  ASSERT_TRUE(server.ok());
  struct Case {
    Size size;
    bool acrossFrames;
  };
  for (const auto& [size, acrossFrames] : {Case{{360, 640}, false}, Case{{1280, 720}, true}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                 (acrossFrames ? ", cut over frames" : ""));
    // Made and shared here: turned pieces of the varied cut, the seed the clock's.
    ASSERT_TRUE(openChooser(size, 417, nullptr, acrossFrames)) << errors();
    picker()->ChooseExternal(server.address());
    picker()->SetGrid(5, 4);
    picker()->SetRotation(true);
    picker()->SetCutStyle(static_cast<std::int32_t>(CutStyle::Varied));
    picker()->Generate();
    ASSERT_TRUE(waitForPuzzle()) << errors();
    const Table made = table();
    tap("Pause Button");
    tap("Share Button");
    ASSERT_EQ(host.device().shares.size(), 1u);
    const std::string link = host.device().shares.back();
    host.device().shares.clear();
    EXPECT_EQ(link.rfind("tessarine://share#puzzle=1;", 0), 0u) << link;
    EXPECT_TRUE(shown("Share Note"));
    EXPECT_EQ(scene().find("Share Note Text")->getComponent<UIText>()->text, app::PicturePicker::kCopiedNote);
    host.step(300);  // five seconds: the note goes
    EXPECT_FALSE(shown("Share Note"));

    // Opened on another device: nothing kept (the puzzle left here keeps its progress as it goes), another
    // millisecond on its clock.
    ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
    engine().prefs().deleteAll();
    app::GameSettings opening;
    opening.link = link;
    ASSERT_TRUE(openChooser(size, 903, &opening, acrossFrames)) << errors();
    ASSERT_TRUE(waitForPuzzle()) << errors();
    const Table there = table();
    ASSERT_EQ(there.shapes.size(), 20u);
    ASSERT_EQ(there.shapes.size(), made.shapes.size());
    for (std::size_t i = 0; i < made.shapes.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i));
      EXPECT_TRUE(there.shapes[i] == made.shapes[i]) << "the piece is cut alike";
      EXPECT_NEAR(there.places[i].x, made.places[i].x, 1e-4f);
      EXPECT_NEAR(there.places[i].y, made.places[i].y, 1e-4f);
      EXPECT_NEAR(there.turns[i], made.turns[i], 1e-3f);
    }
    // The link shares itself again as it came.
    tap("Pause Button");
    tap("Share Button");
    ASSERT_EQ(host.device().shares.size(), 1u);
    EXPECT_EQ(host.device().shares.back(), link);
    host.device().shares.clear();
    ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
    engine().prefs().deleteAll();
  }
}

TEST_F(ShareLink, ALinkThatDescribesNoPuzzleOpensTheChooserWithTheReason) {
  struct Case {
    std::string link, shown;
  };
  const std::vector<Case> cases{
      {"https://play.example/#puzzle=1;picture=file:///etc/passwd;cols=4;rows=4;seed=1;",
       "The link's picture is not a web address (http or https)"},
      {"https://play.example/#puzzle=1;picture=https://h/p.png;cols=151;rows=4;seed=1;",
       "The link's cols must be 2 to 150"},
      {"https://play.example/#" + std::string(3000, 'x'), "The link is too long"},
      {"tessarine://share#puzzle=1;\x01\xff;", "The link holds something no puzzle has: \x01\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    app::GameSettings opening;
    opening.link = c.link;
    ASSERT_TRUE(openChooser({360, 640}, 5, &opening)) << errors();
    host.step(3);
    EXPECT_TRUE(shown("Setup Panel"));
    EXPECT_FALSE(picker()->HasPuzzleInPlay());
    EXPECT_EQ(scene().find("Source Label")->getComponent<UIText>()->text, c.shown);
    EXPECT_TRUE(host.log().containsPart(LogLevel::Warning, "A share link")) << errors();
    // And once the game runs, as a pasted link: the chooser again, the puzzle in play left as it is.
    picker()->SetGrid(2, 2);
    tap("Generate Button");
    host.step(3);
    ASSERT_TRUE(picker()->HasPuzzleInPlay()) << errors();
    PuzzleController* before = puzzle();
    picker()->OpenLink(c.link);
    host.step(3);
    EXPECT_TRUE(shown("Setup Panel"));
    EXPECT_EQ(puzzle(), before);
    EXPECT_EQ(scene().find("Source Label")->getComponent<UIText>()->text, c.shown);
  }
}

TEST_F(ShareLink, APictureNoOtherDeviceCanFetchSaysWhyItHasNoLink) {
  const std::string photo = std::string(TESSARINE_SOURCE_DIR) + "/app/data/levels/level-001.jpg";
  for (const bool fromDevice : {false, true}) {
    ASSERT_TRUE(openChooser({640, 360}, 5)) << errors();
    picker()->SetGrid(2, 2);
    if (fromDevice) picker()->ChooseExternal(photo);
    picker()->Generate();
    ASSERT_TRUE(waitForPuzzle()) << errors();
    tap("Pause Button");
    tap("Share Button");
    EXPECT_TRUE(host.device().shares.empty());
    EXPECT_TRUE(shown("Share Note"));
    EXPECT_EQ(scene().find("Share Note Text")->getComponent<UIText>()->text,
              fromDevice ? app::PicturePicker::kPhotoNote : app::PicturePicker::kNoAddressNote);
  }
}

TEST_F(ShareLink, TheVibrationSwitchIsOffAtFirstAndThenEverySnapHomeBuzzesOnce) {
  // Off at first: a piece snaps home and the device stays still.
  ASSERT_TRUE(openChooser({360, 640}, 5)) << errors();
  picker()->SetGrid(3, 2);
  picker()->Generate();
  ASSERT_TRUE(waitForPuzzle()) << errors();
  const std::size_t away = puzzle()->movedPieces.size();
  ASSERT_TRUE(dragOnePieceHome());
  ASSERT_EQ(puzzle()->movedPieces.size(), away - 1) << "the piece is home";
  EXPECT_TRUE(host.device().vibrations.empty());

  // Switched on in the menu, beside music and sound, and kept.
  ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
  host.step(2);
  auto* toggle = scene().find("Vibration Toggle")->getComponent<UIToggle>();
  EXPECT_FALSE(toggle->isOn());
  tap("Vibration Toggle");
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(engine().prefs().getInt(std::string(VibrationSwitch::kKey), 0), 1);
  ASSERT_TRUE(engine().loadSceneNow("scenes/Menu"));
  host.step(2);
  EXPECT_TRUE(scene().find("Vibration Toggle")->getComponent<UIToggle>()->isOn());

  // The same puzzle goes on: each piece snapping home asks for one short vibration.
  ASSERT_TRUE(openChooser({360, 640}, 5)) << errors();
  picker()->Generate();
  ASSERT_TRUE(waitForPuzzle()) << errors();
  for (int snapped = 1; snapped <= 2; ++snapped) {
    const std::size_t left = puzzle()->movedPieces.size();
    ASSERT_TRUE(dragOnePieceHome());
    ASSERT_EQ(puzzle()->movedPieces.size(), left - 1);
    EXPECT_EQ(host.device().vibrations,
              std::vector<std::int32_t>(static_cast<std::size_t>(snapped), VibrationSwitch::kSnapMilliseconds));
  }
}

}  // namespace
}  // namespace tess::test
