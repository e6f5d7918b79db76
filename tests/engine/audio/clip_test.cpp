/*
 * Checks that LoadClip turns sound files on disk into clips, or gives a null clip and a reason,
 * and that MakeToneClip builds the tone asked for. The file tests share a fixture that owns a
 * temporary directory: a helper writes a sine or raw bytes there, and the returned path goes to
 * LoadClip and also forms the start of the expected error text. Damaged input is made by writing a
 * good file, reading its bytes back and altering them. Variants reuse one path per extension, so
 * each is loaded and checked before the next is written.
 */
#include "engine/audio/clip.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "support/child_process.h"
#include "tests/engine/audio/sound_files.h"

// libvorbis, as libsndfile 1.2 drives it, leaks its codec setup (about 6 KB)
// on some damaged Ogg headers; the fuzz case below hits that on purpose.
// Only frames inside libvorbis are excused, so our own leaks still show.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

namespace engine {
namespace {

namespace fs = std::filesystem;

class ClipFileTest : public ::testing::Test {
protected:
  // Writes frames of a 440 Hz sine (test::Sine).
  std::string WriteSine(const std::string& file, int format, int channels, int rate, int frames) {
    return test::WriteSoundFile((dir_ / file).string(), format, channels, rate, test::Sine(channels, rate, frames));
  }

  std::string WriteBytes(const std::string& file, const std::string& bytes) {
    const std::string path = (dir_ / file).string();
    // The stream is a temporary, so it is flushed and closed by the end of this statement, before
    // a caller opens the path. Opening it also truncates, so a shorter variant keeps no tail of a
    // longer one before it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace, so the bytes come back as stored; a file that
    // does not open gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testing_support::TempDir temp_;  // of this test alone
  // Initialised from temp_, so it must stay declared after it: members are built in declaration
  // order.
  fs::path dir_ = temp_.path();
};

TEST_F(ClipFileTest, DecodesWavAndOggWithTheirFormatAndTheFileStemAsName) {
  const struct {
    const char* file;
    int format;
    int channels;
    int rate;
    // Largest error allowed per sample: 16-bit PCM rounds by about 1/32768, float WAV stores the
    // value itself, and Vorbis is lossy.
    float tolerance;
  } cases[] = {
      {"beep-up.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1e-4f},
      {"music1.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 0.0f},
      {"1.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, 0.05f},
      {"dogcat.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 0.05f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Half a second at each rate, for example 22050 / 2 = 11025 frames. The rates are all even, so
    // the duration is exactly 0.5.
    const int frames = c.rate / 2;
    const std::string path = WriteSine(c.file, c.format, c.channels, c.rate, frames);
    std::string error;
    const auto clip = LoadClip(path, &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->Name(), fs::path(c.file).stem().string());
    EXPECT_EQ(clip->SampleRate(), c.rate);
    EXPECT_EQ(clip->Channels(), c.channels);
    // Vorbis reports its length only as an estimate; the clip has every
    // frame that decodes.
    EXPECT_EQ(clip->Frames(), frames);
    EXPECT_DOUBLE_EQ(clip->DurationSeconds(), 0.5);
    ASSERT_EQ(clip->Samples().size(), static_cast<std::size_t>(frames * c.channels));
    // Frame 1000, channel by channel, against the written sine.
    for (int ch = 0; ch < c.channels; ++ch) {
      // Each channel has its own amplitude, so swapped channels would fail: at 48000 Hz frame 1000
      // is 9.1667 cycles in, where the sine is 0.866, giving 0.433 on the left and 0.217 on the
      // right.
      const double want = 0.5 / (ch + 1) * std::sin(2 * test::kPi * 440 * 1000 / c.rate);
      EXPECT_NEAR(clip->Samples()[static_cast<std::size_t>(1000 * c.channels + ch)], want, c.tolerance + 1e-7);
    }
  }
}

TEST_F(ClipFileTest, BadFilesGiveAnErrorNamingTheFileAndTheReason) {
  const std::string good_ogg = ReadBytes(WriteSine("good.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 48000, 4800));
  // This path exists but is a directory, so it needs a different reason from a missing file.
  fs::create_directories(dir_ / "folder.wav");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir_ / "missing.ogg").string(), "no such file"},
      {(dir_ / "folder.wav").string(), "not a regular file"},
      {WriteBytes("empty.wav", ""), "not a readable audio file"},
      {WriteBytes("text.ogg", "this is not a sound\n"), "not a readable audio file"},
      {WriteBytes("header-only.ogg", good_ogg.substr(0, 60)), "not a readable audio file"},
      {WriteSine("quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, 48000, 100), "unsupported channel count 4"},
      {WriteSine("slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 200, 100), "unsupported sample rate 200 Hz"},
      {WriteSine("silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 0), "no audio frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(LoadClip(c.path, &error), nullptr);
    // A search limited to position 0 is a starts-with test: the message must begin with path and
    // reason, and may go on with more detail.
    EXPECT_EQ(error.rfind(c.path + ": " + c.reason, 0), 0u) << error;
  }
}

TEST_F(ClipFileTest, WithoutAnErrorStringTheFailureGoesToTheLog) {
  LogCapture log;
  const std::string path = (dir_ / "missing.wav").string();
  EXPECT_EQ(LoadClip(path, nullptr), nullptr);
  EXPECT_TRUE(log.Contains(Channel::Error, "cannot load audio clip " + path + ": no such file"));
}

TEST_F(ClipFileTest, NonFiniteSamplesInAFloatFileAreSilenced) {
  const std::string path = test::WriteSoundFile((dir_ / "nan.wav").string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000,
                                                {0.5f, NAN, INFINITY, -INFINITY, -0.5f});
  std::string error;
  const auto clip = LoadClip(path, &error);
  ASSERT_NE(clip, nullptr) << error;
  const std::vector<float> got(clip->Samples().begin(), clip->Samples().end());
  // NaN never equals itself, so this comparison passes only if it was replaced. Infinities become
  // 0 too, not full scale, and the finite samples keep their places.
  EXPECT_EQ(got, (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f, -0.5f}));
}

// Damaged files: every outcome is either a sane clip or a clear error.
TEST_F(ClipFileTest, MutatedAndTruncatedFilesNeverCrashTheDecoder) {
  // The two WAV files come first, because the loop below picks the extension by f < 2.
  const std::string originals[] = {
      ReadBytes(WriteSine("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410)),
      ReadBytes(WriteSine("b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4800)),
      ReadBytes(WriteSine("c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 12000)),
      ReadBytes(WriteSine("d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, 11025)),
  };
  // A fixed seed repeats the same run of random numbers each time, so a failing file and variant
  // can be found again.
  std::mt19937 random(1234);
  int loaded = 0;
  int rejected = 0;
  for (std::size_t f = 0; f < std::size(originals); ++f) {
    const std::string& original = originals[f];
    const std::string ext = f < 2 ? ".wav" : ".ogg";
    std::vector<std::string> variants;
    // Cuts at 1/40 to 39/40 of the length: a file of 4000 bytes would be tried at 100, 200 and so
    // on up to 3900 bytes.
    for (int cut = 1; cut < 40; ++cut) variants.push_back(original.substr(0, original.size() * static_cast<std::size_t>(cut) / 40));
    for (int m = 0; m < 150; ++m) {
      std::string bytes = original;
      const int edits = 1 + static_cast<int>(random() % 16);
      // Half the mutations hit the first 200 bytes, where the headers are.
      const std::size_t span = m % 2 ? std::min<std::size_t>(200, bytes.size()) : bytes.size();
      for (int e = 0; e < edits; ++e) bytes[random() % span] = static_cast<char>(random());
      variants.push_back(std::move(bytes));
    }
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const std::string path = WriteBytes("damaged" + ext, variants[v]);
      std::string error;
      const auto clip = LoadClip(path, &error);
      if (!clip) {
        ++rejected;
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        continue;
      }
      ++loaded;
      SCOPED_TRACE(testing::Message() << "file " << f << " variant " << v);
      // Damage may change the channel count or length in a header, so the clip is checked against
      // itself and not against the original.
      EXPECT_TRUE(clip->Channels() == 1 || clip->Channels() == 2);
      EXPECT_GT(clip->Frames(), 0);
      EXPECT_EQ(clip->Samples().size(), static_cast<std::size_t>(clip->Frames() * clip->Channels()));
      // ASSERT ends the test at the first bad sample, where EXPECT would report each one.
      for (float s : clip->Samples()) ASSERT_TRUE(std::isfinite(s));
    }
  }
  // Both outcomes occur, so the loop did exercise the decoder and its errors.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(rejected, 0);
}

TEST(ToneClipTest, HasTheRequestedLengthRateAndAmplitudeOnEveryChannel) {
  const auto clip = MakeToneClip("beep", 1000, 0.5, 0.25f, 44100, 2);
  EXPECT_EQ(clip->Name(), "beep");
  EXPECT_EQ(clip->Frames(), 22050);
  EXPECT_EQ(clip->Channels(), 2);
  float peak = 0;
  for (std::int64_t i = 0; i < clip->Frames(); ++i) {
    const auto left = clip->Samples()[static_cast<std::size_t>(2 * i)];
    ASSERT_EQ(left, clip->Samples()[static_cast<std::size_t>(2 * i + 1)]);
    peak = std::max(peak, std::abs(left));
  }
  // 1000 Hz at 44100 Hz puts the samples at phases 1/441 of a cycle apart, so one of them lies
  // well within 1e-4 of the crest.
  EXPECT_NEAR(peak, 0.25f, 1e-4f);
}

}  // namespace
}  // namespace engine
