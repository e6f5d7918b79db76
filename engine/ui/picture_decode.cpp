#include "engine/ui/picture_decode.h"

#include <condition_variable>
#include <cstdio>
#include <thread>

#include "engine/base/process_state.h"
#include "engine/core/worker_count.h"
#include "engine/ui/image_decoder.h"

namespace engine {

namespace {
bool wait_in_frame = false;

WorkerCount& TheWorkers() {
  static WorkerCount* workers = new WorkerCount;  // outlives any worker still ending at exit
  return *workers;
}

// The workers still running end by themselves (WaitForWorkers waits for them).
const ProcessState kPictureDecodeState{"picture decoding", [] { PictureDecode::WaitInFrame(false); }};
}  // namespace

// What the worker and the main thread share; the worker keeps it alive
// while it runs, so a decode over its limit may end after its owner.
struct PictureDecode::Shared {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  std::shared_ptr<const PixelImage> image;
  std::string error;
};

std::shared_ptr<PictureDecode> PictureDecode::Start(std::string bytes, std::chrono::milliseconds limit) {
  auto decode = std::make_shared<PictureDecode>();
  decode->shared_ = std::make_shared<Shared>();
  decode->limit_ = limit;
  decode->deadline_ = std::chrono::steady_clock::now() + limit;
  TheWorkers().Started();
  std::thread([shared = decode->shared_, bytes = std::move(bytes)] {
    std::string error;
    auto image = DecodeImage(bytes, &error);
    {
      std::lock_guard lock(shared->mutex);
      shared->image = std::move(image);
      shared->error = std::move(error);
      shared->done = true;
      shared->done_cv.notify_all();
    }
    TheWorkers().Ended();
  }).detach();
  return decode;
}

bool PictureDecode::Poll() {
  // The first outcome stands: a decode that ends after its refusal is not picked up.
  if (decided_) return true;
  std::unique_lock lock(shared_->mutex);
  if (wait_in_frame) shared_->done_cv.wait_until(lock, deadline_, [&] { return shared_->done; });
  // Looked at before the deadline, so a finished picture counts even when Poll is called late.
  if (shared_->done) {
    image_ = shared_->image;
    error_ = shared_->error;
  } else if (std::chrono::steady_clock::now() >= deadline_) {
    char seconds[32];
    // %g drops trailing zeros: a limit of 5000 ms reads "5", one of 1500 ms reads "1.5".
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit_.count()) / 1000.0);
    error_ = std::string("the picture took longer than ") + seconds + " s to decode";
  } else {
    return false;
  }
  decided_ = true;
  return true;
}

void PictureDecode::WaitInFrame(bool wait) { wait_in_frame = wait; }

bool PictureDecode::WaitForWorkers(std::chrono::milliseconds timeout) {
  return TheWorkers().WaitForNone(timeout);
}

}  // namespace engine
