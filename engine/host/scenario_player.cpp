/*
 * Turns each parsed scenario event into its effect on a running world: input goes out through the
 * host's ScenarioHand, while the network, clock, web answers, mails and openers are set directly
 * on their services. An event that names an object is resolved by ResolveTarget and aimed by
 * AimAt, and the resulting note is traced before the hand is called. A failing event is logged
 * with its scenario line and sets failed_, which nothing here clears, so a later success cannot
 * hide it. In a replay HandOverOpenings comes before the first frame, Deliver then takes the
 * events in turn, and DeliverAfterQuit takes the lines past the quit.
 */
#include "engine/host/scenario_player.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/base/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/local_clock.h"
#include "engine/core/world.h"
#include "engine/base/log_text.h"
#include "engine/mail/mail_client.h"
#include "engine/net/web_replay.h"
#include "engine/net/web_transfers.h"
#include "engine/storage/files.h"
#include "engine/platform/application.h"
#include "engine/storage/preferences.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

// A recorded body is what one web request brought; far more is no body.
constexpr std::size_t kMaxAnswerBytes = 256u << 20;

// An object counts as within itself, and a null object is within nothing. This lets a hit on a
// button's child label count as a hit on the button.
bool Within(const SceneObject* object, const SceneObject& ancestor) {
  for (; object; object = object->parent())
    if (object == &ancestor) return true;
  return false;
}

// Whether `object` offers `control` and takes it now.
bool Open(SceneObject& object, Control control) {
  switch (control) {
    case Control::Button: {
      auto* b = object.GetComponent<Button>();
      return b && b->interactable() && b->isActiveAndEnabled();
    }
    case Control::Trigger: {
      auto* t = object.GetComponent<EventTrigger>();
      return t && t->isActiveAndEnabled();
    }
    case Control::Field: {
      auto* f = object.GetComponent<InputField>();
      return f && f->interactable() && f->isActiveAndEnabled();
    }
  }
  return false;
}

// A parent's line comes before its children's, with two spaces per level: depth 2 puts four spaces
// after "tree ". Inactive objects are printed and descended into as well.
void DumpObject(const SceneObject& object, int depth) {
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

// The checks run in order: shown, centre on screen, topmost, willing to take it. Failing either of
// the first two leaves send false; failing a later one only sets the note, because the pointer
// still lands at that point and something else may take it.
PointerAim AimAt(World& world, SceneObject& target, Control control) {
  SceneObject& root = world.root();
  // Layout groups place their children in the late step; a control shown
  // earlier in this frame is aimed at where it will be drawn.
  ApplyLayouts(root);
  std::optional<UiNode> node;
  // Once the target is found, the walk stops descending, starting with the target's own children.
  // A target that the walk never visits leaves node empty, which is what "hidden" means below.
  WalkCanvas(root, false, [&](const UiNode& n) {
    if (n.object == &target) node = n;
    return node ? WalkStep::SkipChildren : WalkStep::Continue;
  });
  PointerAim aim;
  if (!node) {
    aim.note = " (hidden)";
    return aim;
  }
  // Bounds at x 100, y 200 with width 80 and height 40 give the point (140, 220).
  const Rect bounds = node->placement.Bounds();
  aim.point = {bounds.x + bounds.w / 2, bounds.y + bounds.h / 2};
  const Rect screen{0, 0, kCanvasWidth, kCanvasHeight};
  // Only the centre is tested, so a control that is partly visible but has its centre scrolled out
  // of view gets nothing.
  if (!node->clip.Contains(aim.point) || !screen.Contains(aim.point)) {
    aim.note = " (off screen)";
    return aim;
  }
  aim.send = true;
  SceneObject* hit = HitTest(root, aim.point);
  SceneObject* handler = PressHandler(hit);
  // The target may also be a part of a larger control: if the hit object and the target lead to
  // the same press handler, the press ends up where it would have anyway. The null test on handler
  // keeps two objects without a handler from passing as a match.
  const bool reached = hit && (Within(hit, target) || (handler && handler == PressHandler(&target)));
  if (!reached) {
    aim.note = hit ? " (covered by " + hit->Path() + ")" : " (blocked)";
    return aim;
  }
  // The handler is asked rather than the target, since it may be another object: aiming at a label
  // inside a disabled button is noted as blocked.
  if (!Open(handler ? *handler : target, control)) aim.note = " (blocked)";
  return aim;
}

// For "@Menu.rec" the dot is at index 5, so the type is "Menu" and the field "rec". Any other text
// is looked up as a path.
SceneObject* ResolveTarget(World& world, const std::string& target, std::string* error) {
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
  SceneObject* object = world.FindPath(target);
  if (!object && error) *error = "no object at " + target;
  return object;
}

// Coordinates are echoed as the scenario's own text, not parsed and formatted again, so their
// spelling in the trace is that of the file.
std::string RecordedInputTrace(const ScenarioEvent& e) {
  using Kind = ScenarioEvent::Kind;
  switch (e.kind) {
    case Kind::Pointer: return "input pointer " + e.target + " " + e.args.at(0) + " " + e.args.at(1);
    case Kind::Wheel: return "input wheel " + e.target + " " + e.args.at(0) + " " + e.args.at(1);
    case Kind::Text: return "input text " + QuoteForTrace(e.target);
    case Kind::KeyEvent: {
      std::string line = "input keyevent " + e.target + " " + e.args.at(0);
      if (e.args.size() > 1) line += " " + e.args[1];
      return line;
    }
    default: return "";
  }
}

// Without a mail client the line is ignored: unlike in Deliver, nothing is logged and failed_
// stays as it was.
void ScenarioPlayer::DeliverAfterQuit(const ScenarioEvent& event) {
  MailClient* mail = MailClient::Installed();
  if (event.kind != ScenarioEvent::Kind::Mail || !mail) return;
  mail->ReplayAtShutdown({event.target, event.args[0] == "sent", event.args.size() > 1 ? event.args[1] : std::string()});
}

// Only the "start" lines are taken, in event order, with an empty reason when the line gives none.
// The failed and late lines stay with Deliver, which sends them at their own time.
void HandOverOpenings(const Scenario& scenario) {
  if (!scenario.replay) return;
  std::vector<Application::OpenerEvent> starts;
  for (const ScenarioEvent& e : scenario.events)
    if (e.kind == ScenarioEvent::Kind::Opener && e.target == "start")
      starts.push_back({Application::OpenerEvent::Kind::Start, e.args[0], e.args[1], e.args.size() > 2 ? e.args[2] : ""});
  Application::ReplayOpeners(std::move(starts));
}

void DumpTree(World& world) {
  for (const auto& child : world.root().children()) DumpObject(*child, 0);
}

bool ScenarioPlayer::Deliver(const ScenarioEvent& event) {
  using Kind = ScenarioEvent::Kind;
  // Returns false so that a case can log, mark the run and leave in one statement.
  auto fail = [&](const std::string& what) {
    Log::Error("scenario line " + std::to_string(event.line) + ": " + what);
    failed_ = true;
    return false;
  };
  // Reports its own failure, so a caller that gets null only has to return false.
  auto target = [&]() -> SceneObject* {
    std::string error;
    SceneObject* object = ResolveTarget(world_, event.target, &error);
    if (!object) fail(error);
    return object;
  };
  switch (event.kind) {
    case Kind::Press:
    case Kind::Release:
    case Kind::Tap: {
      SceneObject* object = target();
      if (!object) return false;
      const char* verb = event.kind == Kind::Press ? "press " : event.kind == Kind::Release ? "release " : "tap ";
      // The control asked for affects only the note in the trace, not whether the pointer is sent.
      const PointerAim aim = AimAt(world_, *object, event.kind == Kind::Tap ? Control::Button : Control::Trigger);
      Log::Trace(std::string("input ") + verb + event.target + aim.note);
      // An unreachable target is not a failing event: the trace note is its only sign, and failed_
      // stays unset.
      if (!aim.send) return true;
      // A tap passes both tests and so sends down, then up, at the same point; a press or a
      // release passes just one.
      if (event.kind != Kind::Release) hand_.PointerDown(aim.point);
      if (event.kind != Kind::Press) hand_.PointerUp(aim.point);
      return true;
    }
    case Kind::Type: {
      // As a user types: a tap on the field to focus it, then the keys.
      SceneObject* object = target();
      if (!object) return false;
      const PointerAim aim = AimAt(world_, *object, Control::Field);
      Log::Trace("input type " + event.target + aim.note);
      if (!aim.send) return true;
      hand_.PointerDown(aim.point);
      hand_.PointerUp(aim.point);
      // The text is sent even if something covers the field, so it goes to whatever has the focus
      // after the tap.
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
      // Only "none" takes transfers down; "lan" and "carrier" change just the reachability set
      // above.
      WebTransfers::SetNetworkDown(event.target == "none");
      return true;
    case Kind::Latency: {
      const double seconds = std::strtod(event.args.at(0).c_str(), nullptr);
      Log::Trace("latency " + event.target + " " + event.args.at(0));
      // Rounds instead of truncating, so a decimal fraction that a double holds slightly too low
      // does not lose a nanosecond: "0.25" becomes 250000000.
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
      if (!InvokeOperation(*component, event.target.substr(dot + 1), event.args, &error)) return fail(error);
      return true;
    }
    case Kind::DumpPrefs:
      // With no store installed nothing is printed, and the event still succeeds.
      if (PreferenceStore* store = Preferences::Installed())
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
    case Kind::Pointer:
    case Kind::Wheel: {
      Log::Trace(RecordedInputTrace(event));
      // The two kinds store their numbers differently: a pointer has both coordinates in args, a
      // wheel has X in target and Y in args[0]. "wheel 540 960 -1" gives a = 540, b = 960 and -1
      // notches.
      const float a = std::strtof(event.kind == Kind::Pointer ? event.args[0].c_str() : event.target.c_str(), nullptr);
      const float b = std::strtof(event.kind == Kind::Pointer ? event.args[1].c_str() : event.args[0].c_str(), nullptr);
      if (event.kind == Kind::Wheel)
        hand_.Wheel({a, b}, std::strtof(event.args[1].c_str(), nullptr));
      else if (event.target == "down")
        hand_.PointerDown({a, b});
      else if (event.target == "up")
        hand_.PointerUp({a, b});
      else
        hand_.PointerMove({a, b});
      return true;
    }
    case Kind::Text:
      Log::Trace(RecordedInputTrace(event));
      hand_.TypeText(event.target);
      return true;
    case Kind::KeyEvent:
      Log::Trace(RecordedInputTrace(event));
      hand_.KeyEvent(*NavKeyFromName(event.target), event.args[0] == "down", event.args.size() > 1);
      return true;
    case Kind::Window:
      hand_.WindowSize(std::atoi(event.target.c_str()), std::atoi(event.args[0].c_str()));
      return true;
    case Kind::Stall:
      hand_.StallTo(event.until_ns);
      return true;
    case Kind::Answer: {
      if (!WebReplay::enabled()) return fail("an answer is served only in a replay (the file's \"replay\" line)");
      WebAnswer answer;
      const auto& a = event.args;
      if (a[0] == "error") {
        answer.result = WebResult::ConnectionError;
        answer.error = a[1];
      } else {
        answer.code = std::strtol(a[0].c_str(), nullptr, 10);
        // A code of 404 is a ProtocolError and 200 a Success; either way the status line, body and
        // headers are filled in.
        answer.result = answer.code >= 400 ? WebResult::ProtocolError : WebResult::Success;
        answer.status_line = a[1];
        // A "-" stands for no body, so no file is read and the body stays empty.
        if (a[2] != "-") {
          std::string why;
          std::error_code ec;
          const auto size = std::filesystem::file_size(a[2], ec);
          // The size is checked before reading so that an oversized file is never loaded; one of
          // exactly kMaxAnswerBytes still passes. If the size cannot be had, the check is skipped
          // and ReadFile decides.
          if (!ec && size > kMaxAnswerBytes) return fail("answer " + event.target + ": " + a[2] + " is too large");
          if (!ReadFile(a[2], answer.body, &why)) return fail("answer " + event.target + ": " + why);
        }
        // Each remaining word splits at its first colon, so a value may hold colons itself, and
        // one leading space is dropped: "Content-Type: text/html" gives the value "text/html".
        for (std::size_t i = 3; i < a.size(); ++i) {
          const auto colon = a[i].find(':');
          std::string value = a[i].substr(colon + 1);
          if (value.starts_with(" ")) value.erase(0, 1);
          answer.headers.emplace_back(a[i].substr(0, colon), std::move(value));
        }
      }
      WebReplay::Answer(event.target, std::move(answer));
      return true;
    }
    case Kind::Mail: {
      MailClient* mail = MailClient::Installed();
      MailOutcome outcome{event.target, event.args[0] == "sent", event.args.size() > 1 ? event.args[1] : std::string()};
      // An outcome that no mail takes fails the event.
      if (!mail || !mail->Replay(std::move(outcome))) return fail("no mail \"" + event.target + "\" waits for its outcome");
      return true;
    }
    case Kind::Mark:
      return true;
    case Kind::Opener: {
      if (!WebReplay::enabled()) return fail("an opener's outcome is replayed only in a replay (the file's \"replay\" line)");
      if (event.target == "start") return true;  // handed over before the first frame
      // These lines carry TARGET and REASON but no address, so the address is left empty.
      Application::ReplayOpenerEnd({event.target == "late" ? Application::OpenerEvent::Kind::Late
                                                           : Application::OpenerEvent::Kind::Failed,
                                    {}, event.args[0], event.args[1]});
      return true;
    }
    case Kind::Command: {
      const ScenarioCommand* command = FindScenarioCommand(event.target);
      // A command registered without a deliver handler fails just like one that is not registered.
      if (!command || !command->deliver) return fail("no command " + event.target + " in this build");
      std::string error;
      if (!command->deliver(event.args, &error)) return fail(event.target + ": " + error);
      return true;
    }
  }
  // Every kind returns from its own case, so this is reached only by a value outside the enum.
  return false;
}

}  // namespace engine
