/*
 * Wraps a libsndfile handle as a forward reader: Open validates the file and its format, Read
 * decodes the next piece from the current position, and Rewind returns to the start. The position
 * lives in the handle, so Read and Rewind on one stream must not overlap.
 */
#include "engine/audio/clip_stream.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {
constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 384000;
}  // namespace

// Defined here so that the header needs no libsndfile types.
struct ClipStream::File {
  SNDFILE* handle = nullptr;
  ~File() {
    if (handle) sf_close(handle);
  }
};

ClipStream::ClipStream(std::unique_ptr<File> file, int sample_rate, int channels, std::int64_t frames)
    : file_(std::move(file)), sample_rate_(sample_rate), channels_(channels), header_frames_(frames) {}

// Defaulted here because unique_ptr needs the complete File type to delete it.
ClipStream::~ClipStream() = default;

std::unique_ptr<ClipStream> ClipStream::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::unique_ptr<ClipStream> {
    if (error) *error = path + ": " + reason;
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return fail(std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
  SF_INFO info{};
  // The owner exists before the file is opened, so every early return below closes the handle.
  auto file = std::make_unique<File>();
  file->handle = sf_open(path.c_str(), SFM_READ, &info);
  if (!file->handle) return fail(std::string("not a readable audio file (") + sf_strerror(nullptr) + ")");
  if (info.channels != 1 && info.channels != 2)
    return fail("unsupported channel count " + std::to_string(info.channels) + " (only mono and stereo)");
  if (info.samplerate < kMinFileRate || info.samplerate > kMaxFileRate)
    return fail("unsupported sample rate " + std::to_string(info.samplerate) + " Hz");
  // The constructor is private, which rules out make_unique. A negative header count becomes 0.
  return std::unique_ptr<ClipStream>(
      new ClipStream(std::move(file), info.samplerate, info.channels, info.frames > 0 ? info.frames : 0));
}

int ClipStream::Read(float* out, int frames) {
  if (frames <= 0) return 0;
  const sf_count_t got = sf_readf_float(file_->handle, out, frames);
  // The caller sees 0 for both the end and an error.
  if (got <= 0) return 0;
  // Float files may carry NaN or infinities, which would poison the whole mix.
  const std::size_t count = static_cast<std::size_t>(got) * static_cast<std::size_t>(channels_);
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(out[i])) out[i] = 0.0f;
  return static_cast<int>(got);
}

// sf_seek returns the new offset, or -1 on failure, so only 0 means success.
bool ClipStream::Rewind() { return sf_seek(file_->handle, 0, SEEK_SET) == 0; }

}  // namespace engine
