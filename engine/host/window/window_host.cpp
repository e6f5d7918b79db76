#include "engine/host/window/window_host.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/audio/sdl/sdl_audio_output.h"
#include "engine/base/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/drawing_check.h"
#include "engine/host/frame_loop.h"
#include "engine/host/session_recorder.h"
#include "engine/host/window/window_host_impl.h"
#include "engine/host/window/window_manager.h"
#include "engine/platform/application.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/sdl/focus_ring.h"
#include "engine/ui/sdl/renderer.h"

// Opening the window is in window_open.cpp, its events in window_input.cpp,
// the events queued for tests and scenarios in window_synthesized_input.cpp.

namespace engine {
namespace {

constexpr int kDefaultFps = 60;
// The longest the window sleeps at rest with nothing scheduled.
constexpr std::int64_t kLongestRestNs = 1'000'000'000;
// Waits up to this long sleep rather than wait for input (WaitForEvent).
constexpr std::int64_t kShortestInputWaitNs = 1'000'000'000 / kDefaultFps + 1'000'000;

}  // namespace

WindowHost::WindowHost(WindowOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

WindowHost::~WindowHost() = default;

bool WindowHost::StartAudio(AudioMixer& mixer) {
  audio_ = std::make_unique<SdlAudioOutput>(mixer);
  if (!audio_->IsSilent()) return true;
  Log::Warning("No sound card: the app runs silent");
  return false;
}

bool WindowHost::IsOpen() const { return impl_->renderer != nullptr; }

std::string WindowHost::RendererName() const { return impl_->renderer_name; }

bool WindowHost::WaitForEvent(std::int64_t ns) {
  // A wait no longer than a picture's period (the rest between two draws
  // while the picture moves) sleeps instead: input that comes meanwhile is
  // read when it ends, in the frame drawn next, no later than a wait would
  // have it drawn. A wait in SDL takes several trips to the display server
  // each time; sixty a second cost more than the draws.
  // (A wait of nothing still asks: whether input is there.)
  if (ns > 0 && ns <= kShortestInputWaitNs) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    return false;
  }
  const auto ms = static_cast<int>(std::clamp<std::int64_t>((ns + 999'999) / 1'000'000, 0, 1000));
  return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

int WindowHost::Run(World& world, std::function<void()> per_frame_input, std::function<bool()> should_quit) {
  PacedClock::Source source;
  // At rest the clock waits in SDL, so a click or a key ends the wait.
  source.wait_for_input = WaitForEvent;
  PacedClock clock(
      [] {
        const int fps = Application::TargetFrameRate();
        return fps > 0 ? fps : kDefaultFps;
      },
      std::move(source));
  return RunWithClock(world, clock, std::move(per_frame_input), std::move(should_quit));
}

int WindowHost::RunWithClock(World& world, Clock& clock, std::function<void()> per_frame_input,
                             std::function<bool()> should_quit) {
  if (!IsOpen()) {
    Log::Error("window host: the window is not open");
    return 1;
  }
  world_ = &world;
  router_ = std::make_unique<PointerRouter>(world.root());
  keys_ = std::make_unique<KeyboardFocus>(world.root(), *router_);
  impl_->pointer = Impl::Pointer::None;
  quit_ = false;
  ended_by_.clear();
  FrameLoop loop(world, clock);
  // Work posted from another thread (a finished send, a decoded clip) ends
  // a rest at once: the wait is in SDL, so it wakes by an event.
  if (impl_->wake_event == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) impl_->wake_event = type;
  }
  if (const Uint32 type = impl_->wake_event; type != 0)
    MainThread::SetWakeHook([type] {
      SDL_Event wake{};
      wake.type = type;
      SDL_PushEvent(&wake);
    });
  // A little under the period, so a clock at exactly the draw rate draws
  // every frame.
  const std::int64_t draw_period =
      options_.max_draw_rate > 0 ? 1'000'000'000 / options_.max_draw_rate - 1'000'000 : 0;
  std::int64_t last_draw = -1;
  // While the picture moves, the rest until the next draw (-1: none). A
  // longer rest, with the model standing, is not resumed the same way: the
  // work that ended it may have changed the model.
  std::int64_t next_draw = -1;
  // What the frame on screen was drawn after: the events read and the
  // model's version (World::model_version). When a draw finds the picture
  // unchanged and no event came since the one before, the clock need not
  // wake for every frame (see PacedClock); when the model did not change
  // either, nothing can until the world's next wake (FrameLoop::NextWake:
  // a routine's or an SDK callback's deadline, a sound playing, a transfer
  // running) or the caret's next blink, unless input or posted work comes
  // first, and both end the wait. The frames of a rest come back to back
  // when it ends; the system's events are read, and the picture drawn, only
  // in the last of them, the frame at the wall's time.
  std::int64_t events_at_draw = -1;
  std::uint64_t version_at_draw = world.model_version();
  while (!quit_) {
    // Whether this frame's picture is drawn, known before the frame runs
    // (World::SetFrameShown): the draw rate allows one and the clock is
    // not handing out the frames of a rest. A scenario's frames are all
    // shown: its screenshots take the picture of whichever frame they fall in.
    bool due = false;
    loop.Step([&] {
      due = (last_draw < 0 || loop.now_ns() - last_draw >= draw_period) && !clock.CatchingUp();
      world.SetFrameShown(due || event_source_ != nullptr);
      if (recorder_) {
        if (loop.stall_ns() > 0) recorder_->Stall(loop.previous_ns(), loop.now_ns());
        recorder_->Frame();
      }
      if (event_source_) event_source_();
      const bool catching_up = clock.CatchingUp() && !event_source_;
      world.HoldPostedWork(catching_up);
      if (!catching_up) HandleEvents(world);
      if (per_frame_input) per_frame_input();
    });
    // After each frame, drawn or not, as the headless host does.
    keys_->Validate();
    UpdateTextInput();
    if (impl_->events != events_at_draw)
      clock.EndRest();
    else if (!due && next_draw >= 0)
      clock.RestUntil(next_draw);  // a wait that something nobody heard ended (a held key's repeat) goes on
    if (due) {
      const bool drew = !impl_->minimized && DrawFrame(world, true);
      last_draw = loop.now_ns();
      // A moving picture rests too, until its next draw: the display shows
      // no more than max_draw_rate pictures a second, so the frames between
      // two draws run back to back on the wake of the second, each at its
      // own time, instead of a wake each.
      next_draw = -1;
      if (impl_->events != events_at_draw || draw_period <= 0) {
        clock.EndRest();
      } else if (drew) {
        next_draw = last_draw + draw_period;
        clock.RestUntil(next_draw);
      } else {
        clock.RestUntil(RestEnd(loop, last_draw + draw_period, world.model_version() == version_at_draw));
      }
      events_at_draw = impl_->events;
      version_at_draw = world.model_version();
    }
    if (Application::QuitRequested() && !quit_) {
      quit_ = true;
      ended_by_ = "app";
    }
    if (should_quit && should_quit()) quit_ = true;
  }
  MainThread::SetWakeHook({});
  world.HoldPostedWork(false);
  SaveState();
  return 0;
}

void WindowHost::Impl::MakeUi(const std::string& picture_cache) {
  ui = std::make_unique<SdlUiRenderer>(renderer);
  ui->SetPictureCache(picture_cache);
  if (DrawingCheckRequested()) ui->SetStaleHandler(StaleScreenHandler("window"));
}

std::int64_t WindowHost::RestEnd(const FrameLoop& loop, std::int64_t next_draw, bool model_stood) const {
  // Events already queued (a caller's per-frame input pushed some) are
  // read by the next frames, not after a sleep.
  if (!model_stood || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return next_draw;
  const SdlUiRenderer::Stats stats = impl_->ui->stats();
  std::int64_t wake = std::min(loop.NextWake(), loop.now_ns() + kLongestRestNs);
  if (event_source_next_) wake = std::min(wake, event_source_next_());
  if (stats.next_blink_ns >= 0)
    wake = std::min(wake, stats.next_blink_ns);
  else if (!stats.timeless)
    wake = next_draw;  // a picture decoded while listing: the next draw lists it anew
  return std::max(next_draw, wake);
}

bool WindowHost::IsFullscreen() const {
  return impl_->window &&
         (impl_->filling_screen || (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0);
}

void WindowHost::SetFullscreen(bool on) {
  if (!impl_->window || on == IsFullscreen()) return;
  if (on) RememberWindowed();
  // Full screen is the window manager's to grant. With none, the request
  // would go unanswered while SDL drew for the screen's size into the
  // window's (the screen black but for a corner): the host fills the
  // display itself, borderless, and the canvas letterboxes in it.
  if (impl_->filling_screen || (on && !HasWindowManager(impl_->window))) {
    impl_->filling_screen = on;
    SDL_SetWindowBordered(impl_->window, on ? SDL_FALSE : SDL_TRUE);
    SDL_Rect screen{0, 0, 0, 0};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(impl_->window));
    if (on && SDL_GetDisplayBounds(display, &screen) == 0) {
      SetGeometry({screen.x, screen.y, screen.w, screen.h});
      SDL_RaiseWindow(impl_->window);
    } else if (!on && impl_->windowed.w > 0 && impl_->windowed.h > 0) {
      SetGeometry(impl_->windowed);
    }
    impl_->redraw = true;
    return;
  }
  // The desktop's own mode: no mode switch, the canvas letterboxed in it.
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("window: full screen refused: ") + SDL_GetError());
    return;
  }
  // Without a window manager to restore it, the window would keep the
  // screen's size.
  if (!on && impl_->windowed.w > 0 && impl_->windowed.h > 0) SetGeometry(impl_->windowed);
}

void WindowHost::BringToFront() {
  if (!impl_->window) return;
  if (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(impl_->window);
  SDL_RaiseWindow(impl_->window);
  Log::Info("window: brought to the front for a second copy of the app");
}

WindowBox WindowHost::Geometry() const {
  WindowBox box;
  if (!impl_->window) return box;
  SDL_GetWindowPosition(impl_->window, &box.x, &box.y);
  SDL_GetWindowSize(impl_->window, &box.w, &box.h);
  return box;
}

WindowBox WindowHost::WindowedGeometry() const { return impl_->windowed; }

void WindowHost::SetGeometry(const WindowBox& box) {
  if (!impl_->window || box.w <= 0 || box.h <= 0) return;
  SDL_SetWindowPosition(impl_->window, box.x, box.y);
  SDL_SetWindowSize(impl_->window, box.w, box.h);
}

void WindowHost::RememberWindowed() {
  if (!impl_->window) return;
  const Uint32 flags = SDL_GetWindowFlags(impl_->window);
  if (impl_->filling_screen || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
    return;
  impl_->windowed = Geometry();
}

void WindowHost::SaveState() {
  if (options_.state_file.empty() || !impl_->window) return;
  RememberWindowed();
  std::string error;
  if (impl_->windowed.w > 0 && impl_->windowed.h > 0 && !SaveWindowBox(options_.state_file, impl_->windowed, &error))
    Log::Warning("window: its size and place are not kept: " + error);
}

void WindowHost::RequestQuit() { quit_ = true; }

bool WindowHost::DrawFrame(World& world, bool present) {
  if (impl_->presented > 0) impl_->SetIconOnce();  // the first frame does not wait for it
  int ow = 1, oh = 1;
  SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh);
  std::optional<Rect> ring;
  if (keys_) {
    keys_->Validate();
    ring = keys_->RingRect();
  }
  const auto same_ring = [](const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h);
  };
  // A frame like the one on screen (the same draws, the focus ring where it
  // was) is neither drawn nor presented; a capture always draws (it reads
  // the frame back).
  const bool force = impl_->redraw || !present || !same_ring(ring, impl_->drawn_ring);
  // The software renderer draws into the window's own surface, which keeps
  // its pixels between presents. The ring is drawn over the whole frame:
  // with one showing, a change redraws the whole frame rather than its
  // rectangle (the ring would otherwise be blended twice outside it).
  impl_->ui->SetOutputKept(impl_->renderer_name == "software" && !ring);
  // While the model's version is the one the frame on screen was listed
  // at, that frame stands: the scene is not walked at all.
  const bool drew = impl_->ui->Draw(world.root(), ow, oh, Time::timeNs(), force, world.model_version());
  impl_->redraw = false;
  if (impl_->ui->stats().listed) ++impl_->listed;
  if (!drew) return false;
  if (ring) DrawFocusRing(impl_->renderer, FitCanvas(ow, oh), *ring);
  impl_->drawn_ring = ring;
  if (!present) return true;
  SDL_RenderPresent(impl_->renderer);
  ++impl_->presented;
  return true;
}

std::int64_t WindowHost::presented_frames() const { return impl_->presented; }

std::int64_t WindowHost::listed_frames() const { return impl_->listed; }

std::optional<PixelImage> WindowHost::Capture() {
  if (!IsOpen() || !world_) return std::nullopt;
  DrawFrame(*world_, false);
  PixelImage image;
  SDL_GetRendererOutputSize(impl_->renderer, &image.width, &image.height);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // The back buffer is undefined after presenting: read first.
  const int rc = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                                      image.width * 4);
  SDL_RenderPresent(impl_->renderer);
  ++impl_->presented;
  if (rc != 0) {
    Log::Warning(std::string("window: cannot read the frame back: ") + SDL_GetError());
    return std::nullopt;
  }
  return image;
}

bool WindowHost::SaveScreenshot(const std::string& path, std::string* error) {
  std::optional<PixelImage> image = Capture();
  if (!image) {
    if (error) *error = "cannot capture the window for " + path;
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->rgba.data(), image->width, image->height, 32,
                                                            image->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = "cannot capture the window for " + path + ": " + SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok && error) *error = "cannot write " + path + ": " + IMG_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

Vec2 WindowHost::CanvasToWindow(Vec2 canvas) const {
  if (!IsOpen()) return canvas;
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh);
  const Vec2 px = engine::CanvasToScreen(FitCanvas(ow, oh), canvas);
  return {px.x * static_cast<float>(ww) / static_cast<float>(std::max(1, ow)),
          px.y * static_cast<float>(wh) / static_cast<float>(std::max(1, oh))};
}

}  // namespace engine
