/*
 * Runs a world one frame at a time on times taken from a clock, and tells how long the host may
 * idle. PeekNext and Step share peeked_: a peeked time is held until Step uses it up.
 */
#include "engine/host/frame_loop.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/base/log.h"
#include "engine/mail/mail_client.h"
#include "engine/net/web_transfers.h"
#include "engine/platform/application.h"

namespace engine {

FrameLoop::FrameLoop(World& world, Clock& clock) : world_(world), clock_(clock) {}

std::int64_t FrameLoop::PeekNext() {
  // Asking the clock advances it and may sleep, so the answer is kept: peeking twice must not skip
  // a frame.
  if (peeked_ < 0) peeked_ = clock_.NextFrameTime();
  return peeked_;
}

void FrameLoop::Step(const std::function<void()>& input) {
  const std::int64_t t = PeekNext();
  peeked_ = -1;
  const std::int64_t delta = frame_ == 0 ? 0 : t - now_ns_;
  previous_ns_ = now_ns_;
  now_ns_ = t;
  world_.BeginFrame(frame_, now_ns_, delta);
  // Taken before input runs, so input code can read this frame's stall.
  stall_ns_ = clock_.TakeStall();
  if (stall_ns_ > 0) Log::Trace("stall " + FormatSeconds(stall_ns_));
  if (input) input();
  WebTransfers::Pump(now_ns_);
  if (MailClient* mail = MailClient::Installed()) mail->Pump(now_ns_);
  Application::ReapOpeners();
  world_.RunFrame();
  ++frame_;
}

std::int64_t FrameLoop::NextWake() const {
  // The current frame's time means no idling: the next frame is wanted at its normal pace.
  if (WebTransfers::InFlight() > 0) return now_ns_;
  if (AudioMixer* mixer = AudioSource::mixer(); mixer && !mixer->IsQuiet()) return now_ns_;
  // An opener's verdict is due in real time: look again soon.
  constexpr std::int64_t kOpenerPollNs = 100'000'000;
  const std::int64_t next = world_.NextDeadline();
  return Application::OpenerVerdictPending() ? std::min(next, now_ns_ + kOpenerPollNs) : next;
}

void FrameLoop::RunUntil(std::int64_t time_ns, const std::function<void()>& input) {
  while (PeekNext() <= time_ns) Step(input);
}

void FrameLoop::RunFrames(std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) Step();
}

}  // namespace engine
