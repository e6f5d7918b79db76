#include "engine/host/scenario_player.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/local_clock.h"
#include "engine/core/world.h"
#include "engine/net/web_transfers.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

bool Within(const GameObject* object, const GameObject& ancestor) {
  for (; object; object = object->parent())
    if (object == &ancestor) return true;
  return false;
}

// Whether `object` offers `control` and takes it now.
bool Open(GameObject& object, Control control) {
  switch (control) {
    case Control::Button: {
      auto* b = object.GetComponent<Button>();
      return b && b->interactable && b->isActiveAndEnabled();
    }
    case Control::Trigger: {
      auto* t = object.GetComponent<EventTrigger>();
      return t && t->isActiveAndEnabled();
    }
    case Control::Field: {
      auto* f = object.GetComponent<InputField>();
      return f && f->interactable && f->isActiveAndEnabled();
    }
  }
  return false;
}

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

PointerAim AimAt(World& world, GameObject& target, Control control) {
  GameObject& root = world.root();
  // Layout groups place their children in the late step; a control shown
  // earlier in this frame is aimed at where it will be drawn.
  ApplyLayouts(root);
  std::optional<UiNode> node;
  WalkCanvas(root, false, [&](const UiNode& n) {
    if (n.object == &target) node = n;
    return node ? WalkStep::SkipChildren : WalkStep::Continue;
  });
  PointerAim aim;
  if (!node) {
    aim.note = " (hidden)";
    return aim;
  }
  const Rect bounds = node->placement.Bounds();
  aim.point = {bounds.x + bounds.w / 2, bounds.y + bounds.h / 2};
  const Rect screen{0, 0, kCanvasWidth, kCanvasHeight};
  if (!node->clip.Contains(aim.point) || !screen.Contains(aim.point)) {
    aim.note = " (off screen)";
    return aim;
  }
  aim.send = true;
  GameObject* hit = HitTest(root, aim.point);
  GameObject* handler = PressHandler(hit);
  const bool reached = hit && (Within(hit, target) || (handler && handler == PressHandler(&target)));
  if (!reached) {
    aim.note = hit ? " (covered by " + hit->Path() + ")" : " (blocked)";
    return aim;
  }
  if (!Open(handler ? *handler : target, control)) aim.note = " (blocked)";
  return aim;
}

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

void DumpTree(World& world) {
  for (const auto& child : world.root().children()) DumpObject(*child, 0);
}

bool ScenarioPlayer::Deliver(const ScenarioEvent& event) {
  using Kind = ScenarioEvent::Kind;
  auto fail = [&](const std::string& what) {
    Log::Error("scenario line " + std::to_string(event.line) + ": " + what);
    failed_ = true;
    return false;
  };
  auto target = [&]() -> GameObject* {
    std::string error;
    GameObject* object = ResolveTarget(world_, event.target, &error);
    if (!object) fail(error);
    return object;
  };
  switch (event.kind) {
    case Kind::Press:
    case Kind::Release:
    case Kind::Tap: {
      GameObject* object = target();
      if (!object) return false;
      const char* verb = event.kind == Kind::Press ? "press " : event.kind == Kind::Release ? "release " : "tap ";
      const PointerAim aim = AimAt(world_, *object, event.kind == Kind::Tap ? Control::Button : Control::Trigger);
      Log::Trace(std::string("input ") + verb + event.target + aim.note);
      if (!aim.send) return true;
      if (event.kind != Kind::Release) hand_.PointerDown(aim.point);
      if (event.kind != Kind::Press) hand_.PointerUp(aim.point);
      return true;
    }
    case Kind::Type: {
      // As a user types: a tap on the field to focus it, then the keys.
      GameObject* object = target();
      if (!object) return false;
      const PointerAim aim = AimAt(world_, *object, Control::Field);
      Log::Trace("input type " + event.target + aim.note);
      if (!aim.send) return true;
      hand_.PointerDown(aim.point);
      hand_.PointerUp(aim.point);
      hand_.TypeText(event.args.at(0));
      return true;
    }
    case Kind::Back:
      Log::Trace("input back");
      hand_.Back();
      return true;
    case Kind::Key: {
      const bool down = event.args.at(0) == "down";
      Log::Trace("input key " + event.target + (down ? " down" : " up"));
      hand_.Key(event.target, down);
      return true;
    }
    case Kind::Network:
      Log::Trace("network " + event.target);
      Application::SetReachabilityOverride(ParseReachability(event.target));
      WebTransfers::SetNetworkDown(event.target == "none");
      return true;
    case Kind::Latency: {
      const double seconds = std::strtod(event.args.at(0).c_str(), nullptr);
      Log::Trace("latency " + event.target + " " + event.args.at(0));
      WebTransfers::SetLatencyFor(event.target, std::llround(seconds * 1e9));
      return true;
    }
    case Kind::Clock:
      Log::Trace("clock " + event.target);
      LocalClock::Set(*LocalClock::ParseIso(event.target));
      return true;
    case Kind::Pause:
    case Kind::Resume:
      Log::Trace(event.kind == Kind::Pause ? "app pause" : "app resume");
      hand_.SetPaused(event.kind == Kind::Pause);
      return true;
    case Kind::Call: {
      const auto dot = event.target.find('.');
      const std::string type = event.target.substr(0, dot);
      Component* component = world_.FindComponent(type);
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
      DumpTree(world_);
      return true;
    case Kind::Screenshot: {
      std::string error;
      if (!hand_.Screenshot(event.target, &error)) return fail("screenshot " + event.target + ": " + error);
      Log::Trace("screenshot " + event.target);
      return true;
    }
    case Kind::Quit:
      hand_.Quit();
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

}  // namespace engine
