#pragma once
// Decoding a downloaded picture on a worker thread, so that a picture that
// is slow to decode never holds the frame loop, with a limit on the time it
// may take: a decode still running at its limit is refused ("took longer
// than N s to decode") and its result, when it comes, is dropped.
//
//   auto decode = engine::PictureDecode::Start(bytes);
//   while (!decode->Poll()) co_await engine::NextFrame();
//   if (decode->image()) Use(decode->image()); else Warn(decode->error());
//
// On the real clock Poll never waits. On the virtual clock (WaitInFrame
// true: headless runs and tests) Poll waits in real time until the decode
// is over or at its limit, so the frames come out the same however fast the
// machine is. Main thread only.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ui/sprite.h"

namespace engine {

class PictureDecode {
public:
  static constexpr std::chrono::milliseconds kDefaultLimit{5000};

  static std::shared_ptr<PictureDecode> Start(std::string bytes, std::chrono::milliseconds limit = kDefaultLimit);
  // Whether the outcome is known (decoded, refused or over the limit).
  bool Poll();
  // After Poll gave true: the pixels, or nullptr with error() saying why.
  const std::shared_ptr<const PixelImage>& image() const { return image_; }
  const std::string& error() const { return error_; }

  // Whether Poll waits for the outcome (the virtual clock) or not.
  static void WaitInFrame(bool wait);
  // Waits up to timeout (real time) until no worker runs, also those whose
  // decode went over its limit; true when none does. For the end of a run.
  static bool WaitForWorkers(std::chrono::milliseconds timeout);

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds limit_{};
  bool decided_ = false;
  std::shared_ptr<const PixelImage> image_;
  std::string error_;
};

}  // namespace engine
