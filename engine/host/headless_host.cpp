#include "engine/host/headless_host.h"

#include <memory>
#include <optional>
#include <set>

#include "engine/audio/frame_renderer.h"
#include "engine/audio/mixer.h"
#include "engine/core/input.h"
#include "engine/host/drawing_check.h"
#include "engine/host/frame_loop.h"
#include "engine/host/screenshot.h"
#include "engine/platform/application.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/pointer_input.h"

namespace engine {

struct HeadlessHost::Impl final : ScenarioHand {
  Impl(World& w, FrameStep step, AudioMixer* mixer, HeadlessOptions o)
      : world(w),
        options(std::move(o)),
        clock(step.num, step.den),
        loop(w, clock),
        router(w.root()),
        keys(w.root(), router),
        player(w, *this) {
    if (mixer) renderer = std::make_unique<FrameRenderer>(*mixer);
    if (DrawingCheckRequested()) {
      checked = std::make_unique<OffscreenView>(options.screenshot_width, options.screenshot_height);
      checked->SetStaleHandler(StaleScreenHandler("headless"));
    }
  }

  // One frame; then, as in the window, the keyboard focus is checked (a
  // focus whose control went away in the frame ends in it) and, under the
  // drawing check, the frame drawn as the window draws it.
  void Step(const std::function<void()>& input = {}) {
    loop.Step(input);
    keys.Validate();
    if (checked) checked->DrawFollowingModel(world, loop.now_ns());
  }

  // As the window's pointer: a press takes the keyboard focus away.
  void PointerDown(Vec2 point) override {
    keys.PointerUsed();
    router.Down(point);
  }
  void PointerUp(Vec2 point) override { router.Up(point); }
  void PointerMove(Vec2 point) override { router.Move(point); }
  void Wheel(Vec2 point, float notches) override { router.Wheel(point, notches); }
  void KeyEvent(NavKey key, bool down, bool shift) override {
    if (!down) {
      keys.KeyUp(key);
      return;
    }
    if (key == NavKey::Enter) Input::PressKey(KeyCode::Return);
    if (key == NavKey::Backspace) Input::PressKey(KeyCode::Backspace);
    if (key == NavKey::Space) Input::PressKey(KeyCode::Space);
    keys.KeyDown(key, shift);
  }
  void WindowSize(int width, int height) override {
    options.screenshot_width = width;
    options.screenshot_height = height;
  }
  void StallTo(std::int64_t time_ns) override { clock.StallTo(time_ns); }
  void TypeText(const std::string& utf8) override { router.TypeText(utf8); }
  void Back() override { Input::PressKey(KeyCode::Escape); }
  void Key(const std::string& name, bool down) override;
  void SetPaused(bool paused) override {
    if (paused) {
      // As a window losing the focus: a press or a key hold ends without
      // its click, and keys held now are new presses when they next go down.
      router.Cancel();
      keys.Cancel();
      keys_down.clear();
    }
    world.SetPaused(paused);
  }
  bool Screenshot(const std::string& path, std::string* error) override {
    const std::string file =
        options.screenshot_dir.empty() || path.starts_with("/") ? path : options.screenshot_dir + "/" + path;
    return RenderToPng(world, options.screenshot_width, options.screenshot_height, file, error);
  }
  void Quit() override { quit = true; }

  World& world;
  HeadlessOptions options;
  VirtualClock clock;
  FrameLoop loop;
  PointerRouter router;  // holds the input field that typed keys go to
  KeyboardFocus keys;
  std::set<std::string> keys_down;  // a second down without an up is a repeat
  ScenarioPlayer player;
  std::unique_ptr<FrameRenderer> renderer;
  std::unique_ptr<OffscreenView> checked;  // the drawing check's frames
  bool quit = false;
};

void HeadlessHost::Impl::Key(const std::string& name, bool down) {
  if (!down) {
    if (keys_down.erase(name) == 0) return;
    if (const std::optional<NavKey> key = NavKeyFromName(name)) keys.KeyUp(*key);
    return;
  }
  if (!keys_down.insert(name).second) return;  // auto-repeat of a held key
  if (name == "Escape") {
    Input::PressKey(KeyCode::Escape);
  } else if (name == "Shift" || name == "F11") {
    // Shift is read with the next key; full screen is the window's.
  } else if (const std::optional<NavKey> key = NavKeyFromName(name)) {
    if (*key == NavKey::Enter) Input::PressKey(KeyCode::Return);
    if (*key == NavKey::Space) Input::PressKey(KeyCode::Space);
    if (*key == NavKey::Backspace) Input::PressKey(KeyCode::Backspace);
    const bool used = keys.KeyDown(*key, keys_down.contains("Shift"));
    if (!used && *key == NavKey::Space) keys.TypeText(" ");
  } else {
    keys.TypeText(name);
  }
}

HeadlessHost::HeadlessHost(World& world, FrameStep step, AudioMixer* mixer, HeadlessOptions options)
    : impl_(std::make_unique<Impl>(world, step, mixer, std::move(options))) {
  if (impl_->renderer) {
    // Each frame renders exactly its share of samples, up to the frame's
    // time: playback and the spectrum are deterministic.
    FrameRenderer* renderer = impl_->renderer.get();
    world.AddRenderStep([renderer, this] { renderer->RenderFor(now_ns()); });
  }
}

HeadlessHost::~HeadlessHost() = default;

PointerRouter& HeadlessHost::router() { return impl_->router; }
std::int64_t HeadlessHost::now_ns() const { return impl_->loop.now_ns(); }
std::int64_t HeadlessHost::frames() const { return impl_->loop.frame(); }

bool HeadlessHost::Deliver(const ScenarioEvent& event) { return impl_->player.Deliver(event); }

void HeadlessHost::RunUntil(std::int64_t time_ns) {
  while (impl_->loop.PeekNext() <= time_ns) impl_->Step();
}

int HeadlessHost::Run(const Scenario& scenario) {
  HandOverOpenings(scenario);
  std::size_t next = 0;
  const auto& events = scenario.events;
  while (!impl_->quit && !Application::QuitRequested()) {
    const std::int64_t t = impl_->loop.PeekNext();
    impl_->Step([&] {
      while (next < events.size() && events[next].time_ns <= t && !impl_->quit) Deliver(events[next++]);
    });
    if (next >= events.size()) break;
  }
  if (impl_->quit || Application::QuitRequested())
    while (next < events.size()) impl_->player.DeliverAfterQuit(events[next++]);
  return impl_->player.failed() ? 1 : 0;
}

}  // namespace engine
