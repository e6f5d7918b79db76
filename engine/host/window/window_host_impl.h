#pragma once
// Inside engine/host/window only: the window host's SDL state, shared by
// its parts: window_host.cpp (the frame loop, drawing, the window's place),
// window_open.cpp (opening the window and choosing its renderer),
// window_input.cpp (the system's events turned into the engine's input)
// and window_synthesized_input.cpp (the events tests and scenarios queue).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/host/window/window_host.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/sdl/renderer.h"

namespace engine {

inline constexpr Uint32 kWindowSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

struct WindowHost::Impl {
  bool video = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlUiRenderer> ui;
  std::string renderer_name;
  bool minimized = false;
  bool redraw = true;  // the next frame is drawn even if nothing changed
  std::optional<Rect> drawn_ring;  // the focus ring on screen
  std::int64_t presented = 0;
  std::int64_t listed = 0;
  std::string icon_path;  // the icon still to be set (after the first present)
  std::int64_t events = 0;  // events read so far that reached the world or the host (HandleEvents)
  std::chrono::steady_clock::time_point pumped{};  // the system's queue last read
  // The event that work posted from another thread pushes to end a rest
  // (0: none registered); read and dropped like the poll sentinel.
  Uint32 wake_event = 0;
  bool text_input = false;
  bool close_asked = false;  // the window's close button (or the window manager)
  WindowBox windowed;  // the last size and position out of full screen
  // Full screen done by the host itself (no window manager to ask): the
  // window borderless over the whole display.
  bool filling_screen = false;
  enum class Pointer { None, Mouse, Finger } pointer = Pointer::None;
  SDL_FingerID finger = 0;
  Vec2 mouse{};  // window coordinates

  // The icon is read after the first frame is presented: that frame does
  // not wait for the picture library.
  void SetIconOnce();
  // A renderer for the window's own (at its opening, after a lost
  // device), with the picture cache and, under the drawing check, its
  // stale-screen handler.
  void MakeUi(const std::string& picture_cache);

  void CloseWindow() {
    ui.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
  }

  ~Impl() {
    CloseWindow();
    if (video) SDL_QuitSubSystem(kWindowSubsystems);
  }

  // Window coordinates to canvas units, through the renderer's pixels
  // (which differ from window coordinates on high-density displays).
  Vec2 ToCanvas(Vec2 window_point) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    const Vec2 px{window_point.x * static_cast<float>(ow) / static_cast<float>(std::max(1, ww)),
                  window_point.y * static_cast<float>(oh) / static_cast<float>(std::max(1, wh))};
    return ScreenToCanvas(FitCanvas(ow, oh), px);
  }

  Vec2 FingerToWindow(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    return {x * static_cast<float>(ww), y * static_cast<float>(wh)};
  }
};

}  // namespace engine
