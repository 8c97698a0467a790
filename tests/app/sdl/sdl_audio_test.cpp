// Sound through the mixer on SDL's silent device: a player's main voice and loop, overlapping one-shots,
// silence when a player is switched off, music streamed, and a clip that cannot be read.

#include "OffscreenKit.h"

#include "app/Assets.h"
#include "platform/AudioSource.h"
#include "platform/hosts/sdl/SdlAudio.h"

namespace tess {
namespace {

using namespace testkit;

// Makes a new clip object on each call, even for a name used before, with its length left unset
// until the clip is played.
AudioClipPtr clip(const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->path = app::Assets::at(TESSARINE_DATA_DIR).sound(name).string();
  return c;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  // A failed assertion or a skip here keeps the test body from running, so the tests use both
  // pointers without checking them.
  void SetUp() override {
    audio = o.host().audio();
    ASSERT_NE(audio, nullptr);
    if (!audio->deviceOpen()) GTEST_SKIP() << "SDL has no silent sound device here";
    player = &o.scene().createNode("player").addComponent<AudioSource>();
  }
  // Declared before the raw pointers, which point into its host and scene; googletest builds a new
  // fixture for each test, so no voice carries over.
  Offscreen o{200, 200, true};
  sdl::SdlAudio* audio = nullptr;
  AudioSource* player = nullptr;
};

TEST_F(SdlAudioTest, ALoopedClipKeepsPlayingAndAOnceClipEnds) {
  AudioClipPtr grab = clip("grab");  // 0.08 s
  player->clip = grab;
  player->loop = true;
  player->play();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(grab->length, 0.08f, 0.01f) << "the length is known once the clip is decoded";
  // Real time has to pass here: 300 ms is more than three lengths of the 0.08 s clip, so only a
  // loop can still be sounding.
  SDL_Delay(300);
  o.step();
  EXPECT_TRUE(player->isPlaying()) << "looped";

  player->loop = false;
  player->play();  // from the start, once
  // About five lengths of the clip, ample for a single pass to end.
  SDL_Delay(400);
  o.step();
  EXPECT_FALSE(player->isPlaying());
}

TEST_F(SdlAudioTest, OneShotsOverlapAndSwitchingThePlayerOffSilencesEverything) {
  player->clip = clip("music");
  player->loop = true;
  player->play();
  AudioClipPtr win = clip("win");
  // Both one-shots share one clip object, so the count of 3 (one main voice and two one-shots)
  // shows that voices are counted per play, not per clip.
  player->playOneShot(win);
  player->playOneShot(win);
  EXPECT_EQ(audio->voiceCount(*player), 3) << "music and two overlapping one-shots";
  EXPECT_TRUE(player->isPlaying()) << "a one-shot does not replace the music";

  // No frame is stepped before the checks, so the voices must be gone as soon as the call returns.
  player->setEnabled(false);
  EXPECT_EQ(audio->voiceCount(*player), 0);
  EXPECT_FALSE(player->isPlaying());
  player->play();
  EXPECT_EQ(audio->voiceCount(*player), 0) << "a switched-off player plays nothing it is asked";
}

TEST_F(SdlAudioTest, MusicIsStreamedOneAtATimeAndEffectsAreDecoded) {
  AudioClipPtr music = clip("music");
  player->clip = music;
  player->loop = true;
  player->play();
  EXPECT_TRUE(audio->streaming(*player)) << "the music is not decoded whole";
  EXPECT_GT(music->length, 10.0f) << "its length is known from the stream";
  // The same clip object now sounds in two ways at once: one streamed main voice and one decoded
  // one-shot make 2.
  player->playOneShot(music);
  EXPECT_EQ(audio->voiceCount(*player), 2) << "as a one-shot it is decoded and overlaps the stream";

  // Another player's music takes the stream over; a short clip as a main voice is decoded.
  auto& other = o.scene().createNode("other").addComponent<AudioSource>();
  other.clip = clip("music");
  other.play();
  EXPECT_TRUE(other.isPlaying());
  EXPECT_FALSE(audio->streaming(*player));
  player->clip = clip("win");
  player->play();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_FALSE(audio->streaming(*player));
  EXPECT_TRUE(audio->streaming(other)) << "an effect leaves the stream alone";
}

TEST_F(SdlAudioTest, AClipThatCannotBeReadIsReportedOnceAndPlaysNothing) {
  auto missing = std::make_shared<AudioClip>();
  missing->name = "missing";
  missing->path = (o.dir() / "no-such.wav").string();
  player->clip = missing;
  player->play();
  // The second request for the same clip object must fail without another warning.
  player->play();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(audio->voiceCount(*player), 0);
  int warnings = 0;
  // Each matching entry adds 1: a total of 0 would mean a silent failure, 2 a warning for every
  // play.
  for (const auto& e : o.engine().log().entries())
    warnings += e.level == LogLevel::Warning && e.text.find("Cannot load the sound missing") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace tess
