#pragma once
// A decoder that reads an audio file a piece at a time, for clips that are
// decoded as they play instead of being held in memory.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ClipStream {
public:
  // Opens a WAV, OGG Vorbis, FLAC or MP3 file (mono or stereo, 1 to 384 kHz).
  // Null with "<path>: <reason>" in *error when it cannot.
  static std::unique_ptr<ClipStream> Open(const std::string& path, std::string* error);
  ~ClipStream();
  ClipStream(const ClipStream&) = delete;
  ClipStream& operator=(const ClipStream&) = delete;

  int SampleRate() const { return sample_rate_; }
  int Channels() const { return channels_; }
  // The length the file's header gives (an estimate for some formats;
  // Read is the truth).
  std::int64_t HeaderFrames() const { return header_frames_; }

  // Decodes up to `frames` frames into `out` (frames * Channels() floats);
  // returns the frames decoded, 0 at the end or on a decoding error.
  // Non-finite samples come out as 0.
  int Read(float* out, int frames);
  // Back to the first frame; false when the file cannot seek.
  bool Rewind();

private:
  struct File;
  explicit ClipStream(std::unique_ptr<File> file, int sample_rate, int channels, std::int64_t frames);
  std::unique_ptr<File> file_;
  int sample_rate_;
  int channels_;
  std::int64_t header_frames_;
};

}  // namespace engine
