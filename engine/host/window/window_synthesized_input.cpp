// Real SDL events queued as the system would send them, for tests and
// scenarios played in the window.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/host/window/window_host.h"
#include "engine/host/window/window_host_impl.h"

namespace engine {

namespace {
// Fills in zeroed SDL events and puts them in SDL's queue, where the event loop meets them like
// real input. The public methods return false without an open window, and also when an argument is
// not accepted or the event is not queued. This helper stamps the time; SDL_PushEvent returns 1
// only for a queued event, so one dropped by a filter counts as a failure too. Queuing does not
// update the mouse and keyboard state SDL tracks, so each event carries its own.
bool Push(SDL_Event& e) {
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

// Takes SDL's scancode names, such as "Return"; an unknown name queues nothing. The key symbol
// follows from the scancode through the current keyboard layout.
bool PushKeyEvent(SDL_Window* window, std::string_view key_name, bool down, bool shift, bool repeat) {
  if (!window) return false;
  const SDL_Scancode code = SDL_GetScancodeFromName(std::string(key_name).c_str());
  if (code == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  return Push(e);
}

}  // namespace

bool WindowHost::PushMouseButton(int x, int y, bool down, int button) {
  if (!IsOpen() || button < 1 || button > 3) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(impl_->window);
  e.button.button = static_cast<Uint8>(button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_RIGHT);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  // Two quick presses therefore arrive as two single clicks, not as a double click.
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return Push(e);
}

bool WindowHost::PushExpose() {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(impl_->window);
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  return Push(e);
}

bool WindowHost::PushMouseMotion(int x, int y, bool button_held) {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(impl_->window);
  // Only the left button can be reported as held. The relative motion stays zero, so readers have
  // to go by x and y.
  e.motion.state = button_held ? SDL_BUTTON_LMASK : 0;
  e.motion.x = x;
  e.motion.y = y;
  return Push(e);
}

bool WindowHost::PushMouseWheel(int notches) {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(impl_->window);
  e.wheel.y = notches;
  // Set alongside the whole count, so code reading either field sees the same turn.
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return Push(e);
}

// Phase 0 is down, 1 is motion and 2 is up. SDL gives touch positions as fractions of the window,
// 0 to 1, not as pixels; `finger` tells simultaneous touches apart.
bool WindowHost::PushFinger(float x, float y, std::int64_t finger, int phase) {
  if (!IsOpen() || phase < 0 || phase > 2) return false;
  SDL_Event e{};
  e.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = phase == 2 ? 0.0f : 1.0f;
  e.tfinger.windowID = SDL_GetWindowID(impl_->window);
  return Push(e);
}

bool WindowHost::PushKeyDown(std::string_view key_name, bool shift, bool repeat) {
  return IsOpen() && PushKeyEvent(impl_->window, key_name, true, shift, repeat);
}

bool WindowHost::PushKeyUp(std::string_view key_name) {
  return IsOpen() && PushKeyEvent(impl_->window, key_name, false, false, false);
}

// If the press is not queued, no release follows.
bool WindowHost::PushKey(std::string_view key_name, bool shift) {
  return PushKeyDown(key_name, shift) && PushKeyUp(key_name);
}

// Empty text queues nothing and returns true.
bool WindowHost::PushText(std::string_view utf8) {
  if (!IsOpen()) return false;
  // An event holds at most 31 bytes: split between code points.
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Steps back while the next chunk would start inside a character. With 30 ASCII letters and a
    // two-byte character, n goes from 31 to 30 and the character travels whole in a second event.
    std::size_t n = std::min<std::size_t>(utf8.size() - i, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    while (i + n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) --n;
    // Reached only by a run of continuation bytes, which is not valid UTF-8; going on would loop
    // forever. Chunks already pushed stay queued.
    if (n == 0) return false;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(impl_->window);
    // At most 31 bytes are copied, so the zeroed event supplies the terminator.
    std::memcpy(e.text.text, utf8.data() + i, n);
    if (!Push(e)) return false;
    i += n;
  }
  return true;
}

bool WindowHost::PushFocus(bool gained) {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(impl_->window);
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return Push(e);
}

bool WindowHost::PushClose() {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(impl_->window);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  // SDL follows the close of the last window with a quit event by itself, but not for a pushed
  // close, so both are queued here.
  return Push(e) && PushQuit();
}

bool WindowHost::PushQuit() {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_QUIT;
  return Push(e);
}

}  // namespace engine
