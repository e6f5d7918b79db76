// Streamed clips: decoded as they play through a queue of OpenAL buffers,
// they must sound exactly like the same file held in memory, loop points
// included, and behave like any clip to the voice that plays them.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "tests/engine/audio/audio_test_support.h"
#include "tests/engine/audio/sound_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own, named after the process and the test so that
// concurrent runs don't share files. Whatever an earlier run left under that name is removed
// first.
class StreamedClipTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ct_stream_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteSweep(const std::string& file, int format, int channels, int rate, int frames) {
    return test::WriteSoundFile((dir_ / file).string(), format, channels, rate, test::Sweep(channels, rate, frames));
  }

  fs::path dir_;
};

// Renders `seconds` of one voice playing `clip`.
std::vector<float> RenderVoice(std::shared_ptr<const AudioClip> clip, bool loop, double seconds, int block) {
  std::string why;
  // A new mixer for each call lets two renderings start from the same state, which the
  // sample-by-sample comparison relies on.
  auto mixer = test::TryOpenAl(&why);
  // An empty result tells the caller that no device opened; it turns that into a skip.
  if (!mixer) return {};
  const VoiceId voice = mixer->CreateVoice();
  mixer->SetClip(voice, std::move(clip));
  mixer->SetLoop(voice, loop);
  mixer->Play(voice);
  return test::RenderSeconds(*mixer, seconds, block);
}

TEST_F(StreamedClipTest, ALoopingStreamPlayedPastItsLengthSoundsExactlyLikeTheClipInMemory) {
  struct Case {
    const char* name;
    int format;
    int channels;
    int rate;
    int block;  // output frames per Render
  };
  const Case cases[] = {
      {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 480},
      {"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, 4096},
      {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 512},
      {"short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1},  // shorter than one buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Block 1 marks the short case and is never rendered with: that case takes 1500 frames and
    // blocks of 333. The others last 0.7 s, for example 44100 * 7 / 10 = 30870 frames.
    const int frames = c.block == 1 ? 1500 : c.rate * 7 / 10;  // never a whole number of buffers
    const std::string path = WriteSweep(c.name, c.format, c.channels, c.rate, frames);
    std::string error;
    auto streamed = OpenStreamedClip(path, &error);
    auto held = LoadClip(path, &error);
    ASSERT_TRUE(streamed && held) << error;
    ASSERT_TRUE(streamed->IsStreamed());
    // A streamed clip exposes no samples, yet its length must be known as soon as it is opened.
    EXPECT_TRUE(streamed->Samples().empty());
    EXPECT_EQ(streamed->Frames(), held->Frames());
    EXPECT_EQ(streamed->Channels(), c.channels);
    EXPECT_EQ(streamed->Name(), held->Name());

    const double length = static_cast<double>(frames) / c.rate;
    // 2.6 * 0.7 s = 1.82 s passes the loop point twice; the short clip lasts about 0.034 s, so 0.2
    // s passes it five times.
    const double seconds = c.block == 1 ? 0.2 : 2.6 * length;  // several loop points
    const int block = c.block == 1 ? 333 : c.block;
    const std::vector<float> want = RenderVoice(held, true, seconds, block);
    if (want.empty()) GTEST_SKIP() << "OpenAL loopback device cannot open here";
    const std::vector<float> got = RenderVoice(streamed, true, seconds, block);
    ASSERT_EQ(got.size(), want.size());
    // The full size stands for "no difference". The search stops at the first mismatch, so a
    // failure names one place and not every sample after it.
    std::size_t first_difference = got.size();
    for (std::size_t i = 0; i < got.size() && first_difference == got.size(); ++i)
      if (std::abs(got[i] - want[i]) > 1e-6f) first_difference = i;
    EXPECT_EQ(first_difference, got.size()) << "first differs at output frame " << first_difference / kMixChannels;

    // And no gap at any loop point: never more than a few silent frames
    // in a row once it sounds (the sweep crosses zero, it never rests).
    int silent_run = 0, longest = 0;
    for (std::size_t i = 0; i < got.size(); i += kMixChannels) {
      silent_run = std::abs(got[i]) < 1e-4f ? silent_run + 1 : 0;
      longest = std::max(longest, silent_run);
    }
    EXPECT_LE(longest, 2);
  }
}

TEST_F(StreamedClipTest, AStreamedVoiceStopsAtItsEndRestartsOnPlayAndStopsOnStop) {
  // 44100 / 2 frames at 44100 Hz make a clip of 0.5 s, from which the times below follow.
  const std::string path = WriteSweep("once.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100 / 2);
  std::string error, why;
  auto clip = OpenStreamedClip(path, &error);
  ASSERT_TRUE(clip) << error;
  auto mixer = test::TryOpenAl(&why);
  if (!mixer) GTEST_SKIP() << why;
  const VoiceId voice = mixer->CreateVoice();
  mixer->SetClip(voice, clip);
  mixer->Play(voice);
  EXPECT_TRUE(mixer->IsPlaying(voice));
  // Stops 0.05 s short of the end, so the voice must still be playing.
  test::RenderSeconds(*mixer, 0.45);
  EXPECT_TRUE(mixer->IsPlaying(voice));
  const std::vector<float> tail = test::RenderSeconds(*mixer, 0.2);
  EXPECT_FALSE(mixer->IsPlaying(voice));
  // Of the 0.2 s in the tail only the clip's last 0.05 s may sound, give or take 5 ms. An earlier
  // end would mean lost audio, a later one repeated audio.
  EXPECT_NEAR(static_cast<double>(test::LastSoundingFrame(tail)) / kMixRate, 0.05, 0.005);

  // Played again it starts over; stopped, it falls silent at once.
  mixer->Play(voice);
  // 0.3 s is less than the clip's length, so a voice that truly restarted is still playing; one
  // that resumed at the end would have nothing left.
  const std::vector<float> again = test::RenderSeconds(*mixer, 0.3);
  EXPECT_TRUE(mixer->IsPlaying(voice));
  EXPECT_GT(test::Peak(again, 0), 0.3f);
  mixer->Stop(voice);
  EXPECT_FALSE(mixer->IsPlaying(voice));
  EXPECT_EQ(test::Peak(test::RenderSeconds(*mixer, 0.5), 0, kMixRate / 10), 0.0f);

  // Another clip on the voice, then the stream back: still whole.
  mixer->SetClip(voice, MakeToneClip("tone", 440, 0.1));
  mixer->SetClip(voice, clip);
  mixer->SetLoop(voice, true);
  mixer->Play(voice);
  // Four times the clip's length: still playing afterwards shows that looping works on a stream
  // put back after another clip.
  test::RenderSeconds(*mixer, 2.0);
  EXPECT_TRUE(mixer->IsPlaying(voice));
  mixer->DestroyVoice(voice);
  // Destroying the voice must give its source back, even in the middle of a stream.
  EXPECT_EQ(mixer->SourcesInUse(), 0);
}

TEST_F(StreamedClipTest, StreamedClipsAreRejectedLikeLoadedOnesAndNeverPlayAsOneShots) {
  std::string error;
  EXPECT_EQ(OpenStreamedClip((dir_ / "none.ogg").string(), &error), nullptr);
  // The message is the path followed by the reason, compared whole.
  EXPECT_EQ(error, (dir_ / "none.ogg").string() + ": no such file");
  const std::string junk = (dir_ / "junk.ogg").string();
  std::ofstream(junk) << "not audio at all";
  EXPECT_EQ(OpenStreamedClip(junk, &error), nullptr);
  // rfind from position 0 tests for a prefix, so further detail may follow the fixed text.
  EXPECT_EQ(error.rfind(junk + ": not a readable audio file", 0), 0u) << error;

  auto clip = OpenStreamedClip(WriteSweep("s.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800), &error);
  ASSERT_TRUE(clip) << error;
  std::string why;
  auto mixer = test::TryOpenAl(&why);
  if (!mixer) GTEST_SKIP() << why;
  const VoiceId voice = mixer->CreateVoice();
  mixer->PlayOneShot(voice, clip);
  // One source is the voice's own; a second would mean that the streamed clip had been started as
  // a one-shot.
  EXPECT_EQ(mixer->SourcesInUse(), 1);
}

}  // namespace
}  // namespace engine
