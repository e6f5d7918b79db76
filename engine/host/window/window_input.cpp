// The system's events turned into the engine's input (see window_host.h
// for what each does), and text input following the focused field.
#include <SDL.h>

#include <chrono>
#include <optional>

#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/host/session_recorder.h"
#include "engine/host/window/window_host.h"
#include "engine/host/window/window_host_impl.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/sdl/renderer.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

// The navigation keys by scancode.
std::optional<NavKey> NavKeyOf(SDL_Scancode code) {
  // Scancodes name a key's place, so the result doesn't depend on the keyboard layout. Keys that
  // give nullopt reach neither the recorder nor the keyboard focus.
  switch (code) {
    case SDL_SCANCODE_TAB: return NavKey::Tab;
    case SDL_SCANCODE_SPACE: return NavKey::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return NavKey::Enter;
    case SDL_SCANCODE_UP: return NavKey::Up;
    case SDL_SCANCODE_DOWN: return NavKey::Down;
    case SDL_SCANCODE_LEFT: return NavKey::Left;
    case SDL_SCANCODE_RIGHT: return NavKey::Right;
    case SDL_SCANCODE_PAGEUP: return NavKey::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return NavKey::PageDown;
    case SDL_SCANCODE_HOME: return NavKey::Home;
    case SDL_SCANCODE_END: return NavKey::End;
    case SDL_SCANCODE_BACKSPACE: return NavKey::Backspace;
    default: return std::nullopt;
  }
}

}  // namespace

void WindowHost::HandleEvents(World& world) {
  PointerRouter& router = *router_;
  auto move_pointer = [&](Vec2 p) {
    if (recorder_) recorder_->PointerMove(p);
    router.Move(p);
  };
  auto set_paused = [&](bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (recorder_) recorder_->Paused(paused);
    if (paused) {
      router.Cancel();
      keys_->Cancel();
      impl_->pointer = Impl::Pointer::None;
    }
    world.SetPaused(paused);
  };
  // The system's queue is read at most once a millisecond: a resting clock
  // hands out its frames back to back, microseconds apart, and asking the X
  // server for each would find nothing new (a wait that input ends reads it
  // anyway). Events already queued, such as those tests and scenarios push,
  // are taken every frame.
  const auto now = std::chrono::steady_clock::now();
  if (now - impl_->pumped >= std::chrono::milliseconds(1)) {
    impl_->pumped = now;
    SDL_PumpEvents();
  }
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == SDL_POLLSENTINEL || (impl_->wake_event != 0 && e.type == impl_->wake_event)) continue;
    // Whether the event reached the world or the host's state. One that
    // changed nothing (a held key's repeats and the text they type with no
    // field focused, the pointer moving with no button down) leaves a rest
    // as it is: a key held for seconds would otherwise keep the clock
    // waking for every frame.
    bool heard = true;
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        // The window's close comes first when the user closed it; alone,
        // the system asked (SIGTERM, SIGINT, the session ending).
        if (!quit_) ended_by_ = impl_->close_asked && e.type == SDL_QUIT ? "closed" : "terminated";
        quit_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        set_paused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        set_paused(false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            set_paused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            set_paused(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            impl_->minimized = true;
            break;
          case SDL_WINDOWEVENT_CLOSE:
            impl_->close_asked = true;
            break;
          case SDL_WINDOWEVENT_MOVED:
            RememberWindowed();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (recorder_) recorder_->WindowSize(e.window.data1, e.window.data2);
            RememberWindowed();
            impl_->redraw = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            impl_->minimized = false;
            impl_->redraw = true;  // the system may have lost what the window showed
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        impl_->mouse = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        const Vec2 p = impl_->ToCanvas(impl_->mouse);
        if (e.type == SDL_MOUSEBUTTONDOWN && impl_->pointer == Impl::Pointer::None && !keys_->IsHolding()) {
          impl_->pointer = Impl::Pointer::Mouse;
          if (recorder_) recorder_->PointerDown(p);
          keys_->PointerUsed();
          router.Down(p);
        } else if (e.type == SDL_MOUSEBUTTONUP && impl_->pointer == Impl::Pointer::Mouse) {
          impl_->pointer = Impl::Pointer::None;
          if (recorder_) recorder_->PointerUp(p);
          router.Up(p);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        impl_->mouse = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        if (impl_->pointer == Impl::Pointer::Mouse)
          move_pointer(impl_->ToCanvas(impl_->mouse));
        else
          heard = false;  // where a wheel turns; nothing is drawn for it
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float notches = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        const Vec2 p = impl_->ToCanvas(impl_->mouse);
        if (recorder_) recorder_->Wheel(p, notches);
        router.Wheel(p, notches);
        break;
      }
      case SDL_FINGERDOWN:
        if (impl_->pointer != Impl::Pointer::None || keys_->IsHolding()) break;
        impl_->pointer = Impl::Pointer::Finger;
        impl_->finger = e.tfinger.fingerId;
        {
          const Vec2 p = impl_->ToCanvas(impl_->FingerToWindow(e.tfinger.x, e.tfinger.y));
          if (recorder_) recorder_->PointerDown(p);
          keys_->PointerUsed();
          router.Down(p);
        }
        break;
      case SDL_FINGERMOTION:
        if (impl_->pointer == Impl::Pointer::Finger && e.tfinger.fingerId == impl_->finger)
          move_pointer(impl_->ToCanvas(impl_->FingerToWindow(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERUP:
        if (impl_->pointer == Impl::Pointer::Finger && e.tfinger.fingerId == impl_->finger) {
          impl_->pointer = Impl::Pointer::None;
          const Vec2 p = impl_->ToCanvas(impl_->FingerToWindow(e.tfinger.x, e.tfinger.y));
          if (recorder_) recorder_->PointerUp(p);
          router.Up(p);
        }
        break;
      case SDL_KEYDOWN: {
        // A held key repeats: not a new press.
        if (e.key.repeat) {
          heard = false;
          break;
        }
        const SDL_Scancode code = e.key.keysym.scancode;
        if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK || e.key.keysym.sym == SDLK_AC_BACK) {
          if (recorder_) recorder_->Back();
          Input::PressKey(KeyCode::Escape);
          break;
        }
        if (code == SDL_SCANCODE_F11) {
          SetFullscreen(!IsFullscreen());
          break;
        }
        const std::optional<NavKey> key = NavKeyOf(code);
        if (key && recorder_) recorder_->KeyEvent(*key, true, (e.key.keysym.mod & KMOD_SHIFT) != 0);
        if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) Input::PressKey(KeyCode::Return);
        if (code == SDL_SCANCODE_BACKSPACE) Input::PressKey(KeyCode::Backspace);
        if (code == SDL_SCANCODE_SPACE) Input::PressKey(KeyCode::Space);
        if (key) keys_->KeyDown(*key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
        break;
      }
      case SDL_KEYUP:
        if (const std::optional<NavKey> key = NavKeyOf(e.key.keysym.scancode)) {
          if (recorder_) recorder_->KeyEvent(*key, false, false);
          keys_->KeyUp(*key);
        }
        break;
      case SDL_TEXTINPUT:
        if (recorder_) recorder_->Text(e.text.text);
        heard = router.TypeText(e.text.text);
        break;
      case SDL_RENDER_DEVICE_RESET:
      case SDL_RENDER_TARGETS_RESET:
        // Every texture (or the pictures scaled on the device) is gone; the
        // caches are refilled.
        impl_->MakeUi(options_.picture_cache);
        impl_->redraw = true;
        break;
      default:
        break;
    }
    if (heard) ++impl_->events;
  }
}

void WindowHost::UpdateTextInput() {
  InputField* field = router_ ? router_->focused() : nullptr;
  if (field && !impl_->text_input) {
    const Rect r = WorldRect(field->sceneObject());
    const Vec2 a = CanvasToWindow({r.x, r.y}), b = CanvasToWindow({r.x + r.w, r.y + r.h});
    SDL_Rect area{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x - a.x),
                  static_cast<int>(b.y - a.y)};
    SDL_SetTextInputRect(&area);
    SDL_StartTextInput();
    impl_->text_input = true;
  } else if (!field && impl_->text_input) {
    SDL_StopTextInput();
    impl_->text_input = false;
  }
}

}  // namespace engine
