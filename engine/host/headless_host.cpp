#include "engine/host/headless_host.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "engine/audio/frame_renderer.h"
#include "engine/audio/mixer.h"
#include "engine/core/input.h"
#include "engine/core/local_clock.h"
#include "engine/host/frame_loop.h"
#include "engine/net/web_transfers.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/widgets.h"

namespace engine {

struct HeadlessHost::Impl {
  Impl(World& w, FrameStep step, AudioMixer* mixer)
      : world(w), clock(step.num, step.den), loop(w, clock), router(w.root()), keys(w.root(), router) {
    if (mixer) renderer = std::make_unique<FrameRenderer>(*mixer);
  }
  World& world;
  VirtualClock clock;
  FrameLoop loop;
  PointerRouter router;  // holds the input field that typed keys go to
  KeyboardFocus keys;
  std::set<std::string> keys_down;  // a second down without an up is a repeat
  std::unique_ptr<FrameRenderer> renderer;
  bool quit = false;
  bool failed = false;
};

HeadlessHost::HeadlessHost(World& world, FrameStep step, AudioMixer* mixer)
    : impl_(std::make_unique<Impl>(world, step, mixer)) {
  if (impl_->renderer) {
    // Each frame renders exactly its share of samples, up to the frame's
    // time: playback and the spectrum are deterministic.
    FrameRenderer* renderer = impl_->renderer.get();
    world.AddRenderStep([renderer, this] { renderer->RenderFor(now_ns()); });
  }
}

HeadlessHost::~HeadlessHost() = default;

std::int64_t HeadlessHost::now_ns() const { return impl_->loop.now_ns(); }
std::int64_t HeadlessHost::frames() const { return impl_->loop.frame(); }

GameObject* ResolveTarget(World& world, const std::string& target, std::string* error) {
  if (target.starts_with("@")) {
    const auto dot = target.find('.');
    const std::string type = target.substr(1, dot - 1);
    Component* component = world.FindComponent(type);
    if (!component) {
      if (error) *error = "no component " + type;
      return nullptr;
    }
    return FieldObject(*component, target.substr(dot + 1), error);
  }
  GameObject* object = world.FindPath(target);
  if (!object && error) *error = "no object at " + target;
  return object;
}

namespace {
void DumpObject(const GameObject& object, int depth) {
  std::string line = "tree " + std::string(static_cast<std::size_t>(depth) * 2, ' ') + object.name();
  line += object.activeSelf() ? "" : " (inactive)";
  for (const auto& c : object.components()) {
    line += " [";
    line += c->TypeName();
    line += "]";
  }
  Log::Trace(line);
  for (const auto& child : object.children()) DumpObject(*child, depth + 1);
}
}  // namespace

void DumpTree(World& world) {
  for (const auto& child : world.root().children()) DumpObject(*child, 0);
}

bool HeadlessHost::Deliver(const ScenarioEvent& event) {
  using Kind = ScenarioEvent::Kind;
  auto fail = [&](const std::string& what) {
    Log::Error("scenario line " + std::to_string(event.line) + ": " + what);
    impl_->failed = true;
    return false;
  };
  World& world = impl_->world;
  auto target = [&]() -> GameObject* {
    std::string error;
    GameObject* object = ResolveTarget(world, event.target, &error);
    if (!object) fail(error);
    return object;
  };
  switch (event.kind) {
    case Kind::Press:
    case Kind::Release: {
      GameObject* object = target();
      if (!object) return false;
      const bool down = event.kind == Kind::Press;
      auto* trigger = object->GetComponent<EventTrigger>();
      const bool open = trigger && trigger->isActiveAndEnabled();
      Log::Trace(std::string("input ") + (down ? "press " : "release ") + event.target + (open ? "" : " (blocked)"));
      if (auto* button = object->GetComponent<Button>()) button->pressed = down && open;
      if (open) down ? trigger->PointerDown() : trigger->PointerUp();
      return true;
    }
    case Kind::Tap: {
      GameObject* object = target();
      if (!object) return false;
      auto* button = object->GetComponent<Button>();
      const bool open = button && button->interactable && button->isActiveAndEnabled();
      Log::Trace("input tap " + event.target + (open ? "" : " (blocked)"));
      if (open) button->Click();
      return true;
    }
    case Kind::Back:
      Log::Trace("input back");
      Input::PressKey(KeyCode::Escape);
      return true;
    case Kind::Type: {
      GameObject* object = target();
      if (!object) return false;
      auto* field = object->GetComponent<InputField>();
      const bool open = field && field->interactable && field->isActiveAndEnabled();
      Log::Trace("input type " + event.target + (open ? "" : " (blocked)"));
      if (open) field->Type(event.args.at(0));
      return true;
    }
    case Kind::Key:
      DeliverKey(event.target, event.args.at(0) == "down");
      return true;
    case Kind::Network:
      Log::Trace("network " + event.target);
      Application::SetReachabilityOverride(ParseReachability(event.target));
      return true;
    case Kind::Latency: {
      const double seconds = std::strtod(event.args.at(0).c_str(), nullptr);
      Log::Trace("latency " + event.target + " " + event.args.at(0));
      WebTransfers::SetLatencyFor(event.target, std::llround(seconds * 1e9));
      return true;
    }
    case Kind::Pause:
    case Kind::Resume:
      Log::Trace(event.kind == Kind::Pause ? "app pause" : "app resume");
      if (event.kind == Kind::Pause) {
        // As a window losing the focus: a key hold ends without its click,
        // and keys held now are new presses when they next go down.
        impl_->keys.Cancel();
        impl_->keys_down.clear();
      }
      world.SetPaused(event.kind == Kind::Pause);
      return true;
    case Kind::Clock:
      Log::Trace("clock " + event.target);
      LocalClock::Set(*LocalClock::ParseIso(event.target));
      return true;
    case Kind::Call: {
      const auto dot = event.target.find('.');
      const std::string type = event.target.substr(0, dot);
      Component* component = world.FindComponent(type);
      if (!component) return fail("no component " + type);
      std::string error;
      if (!InvokeOperation(*component, event.target.substr(dot + 1), Args(event.args), &error)) return fail(error);
      return true;
    }
    case Kind::DumpPrefs:
      if (PreferenceStore* store = PlayerPrefs::Installed())
        for (const auto& [key, value] : store->Dump()) Log::Trace("pref " + EscapePrefKey(key) + " " + value);
      return true;
    case Kind::DumpTree:
      DumpTree(world);
      return true;
    case Kind::Screenshot: {
      if (!screenshotter_) return fail("screenshots need the drawing layer, which this build lacks");
      std::string error;
      if (!screenshotter_(event.target, &error)) return fail("screenshot " + event.target + ": " + error);
      Log::Trace("screenshot " + event.target);
      return true;
    }
    case Kind::Quit:
      impl_->quit = true;
      return true;
    case Kind::Command: {
      const ScenarioCommand* command = FindScenarioCommand(event.target);
      if (!command || !command->deliver) return fail("no command " + event.target + " in this build");
      std::string error;
      if (!command->deliver(event.args, &error)) return fail(event.target + ": " + error);
      return true;
    }
  }
  return false;
}

void HeadlessHost::DeliverKey(const std::string& name, bool down) {
  Log::Trace("input key " + name + (down ? " down" : " up"));
  auto& held = impl_->keys_down;
  if (!down) {
    if (held.erase(name) == 0) return;
    if (const std::optional<NavKey> key = NavKeyFromName(name)) impl_->keys.KeyUp(*key);
    return;
  }
  if (!held.insert(name).second) return;  // auto-repeat of a held key
  if (name == "Escape") {
    Input::PressKey(KeyCode::Escape);
  } else if (name == "Shift" || name == "F11") {
    // Shift is read with the next key; full screen is the window's.
  } else if (const std::optional<NavKey> key = NavKeyFromName(name)) {
    if (*key == NavKey::Enter) Input::PressKey(KeyCode::Return);
    if (*key == NavKey::Space) Input::PressKey(KeyCode::Space);
    if (*key == NavKey::Backspace) Input::PressKey(KeyCode::Backspace);
    const bool used = impl_->keys.KeyDown(*key, held.contains("Shift"));
    if (!used && *key == NavKey::Space) impl_->keys.TypeText(" ");
  } else {
    impl_->keys.TypeText(name);
  }
}

void HeadlessHost::RunUntil(std::int64_t time_ns) { impl_->loop.RunUntil(time_ns); }

int HeadlessHost::Run(const Scenario& scenario) {
  std::size_t next = 0;
  const auto& events = scenario.events;
  while (!impl_->quit && !Application::QuitRequested()) {
    const std::int64_t t = impl_->loop.PeekNext();
    impl_->loop.Step([&] {
      while (next < events.size() && events[next].time_ns <= t && !impl_->quit) Deliver(events[next++]);
    });
    if (next >= events.size()) break;
  }
  return impl_->failed ? 1 : 0;
}

}  // namespace engine
