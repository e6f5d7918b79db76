// Opening the window: its place, its icon and its renderer.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "engine/host/window/window_host.h"
#include "engine/host/window/window_host_impl.h"
#include "engine/platform/application.h"
#include "engine/ui/sdl/renderer.h"

namespace engine {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

RendererChoice ChoiceFromEnvironment(RendererChoice configured) {
  if (configured != RendererChoice::Auto) return configured;
  const char* env = std::getenv("CATTRANSLATOR_RENDERER");
  if (!env || !*env) return configured;
  const std::string value = env;
  if (value == "software") return RendererChoice::Software;
  if (value == "accelerated") return RendererChoice::Accelerated;
  if (value != "auto")
    Log::Warning("CATTRANSLATOR_RENDERER=" + value + " is not software, accelerated or auto; using auto");
  return RendererChoice::Auto;
}

// The GL implementation behind an OpenGL renderer ("llvmpipe (LLVM ...)"),
// empty when it cannot be asked.
std::string GlRendererString() {
  using GetString = const unsigned char* (*)(unsigned);
  void* proc = SDL_GL_GetProcAddress("glGetString");
  if (!proc) return {};
  GetString get = nullptr;
  static_assert(sizeof(get) == sizeof(proc));
  std::memcpy(&get, &proc, sizeof(get));
  const unsigned char* text = get(kGlRenderer);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool IsSoftwareGl(const std::string& gl) {
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software Rasterizer") != std::string::npos || gl.find("SWR") != std::string::npos;
}

// The usable area of every screen, in window coordinates.
std::vector<WindowBox> UsableAreas() {
  std::vector<WindowBox> out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

// The screen under the mouse pointer (0 when it cannot be told).
int ScreenUnderPointer() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const SDL_Point p{x, y};
  const int i = SDL_GetPointDisplayIndex(&p);
  return i < 0 ? 0 : i;
}

}  // namespace

void WindowHost::Impl::SetIconOnce() {
  if (icon_path.empty() || !window) return;
  const std::string path = std::exchange(icon_path, {});
  if (SDL_Surface* icon = IMG_Load(path.c_str())) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  } else {
    Log::Warning("window: no icon from " + path + ": " + IMG_GetError());
  }
}

bool WindowHost::Open(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    impl_->CloseWindow();
    return false;
  };
  if (IsOpen()) return true;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive once, as fingers
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!impl_->video) {
    if (SDL_InitSubSystem(kWindowSubsystems) != 0) return fail(std::string("cannot start the video system: ") + SDL_GetError());
    impl_->video = true;
  }
  {
    // With a stale or unreachable display SDL falls back to a driver that
    // draws nowhere, and the app would run on with nothing on screen. Such a
    // driver is used only when asked for by name.
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      const char* display = std::getenv("DISPLAY");
      std::string why = "the video system fell back to its \"" + driver + "\" driver, which shows nothing";
      if (display && *display) why += std::string(" (is the display ") + display + " reachable?)";
      why += "; set SDL_VIDEODRIVER=" + driver + " to run without a visible window on purpose";
      return fail(why);
    }
  }
  const std::string title = options_.title.empty() ? Application::ProductName() : options_.title;
  // High-density screens: the renderer's output is in real pixels, window
  // coordinates stay in points; drawing and hit tests go through the output.
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
  WindowPlace place;
  place.box = {0, 0, std::max(1, options_.width), std::max(1, options_.height)};
  place.centred = true;
  if (!options_.state_file.empty())
    place = ChooseWindowPlace(LoadWindowBox(options_.state_file), UsableAreas(), ScreenUnderPointer());
  const int at_x = place.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(place.display)) : place.box.x;
  const int at_y = place.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(place.display)) : place.box.y;
  auto make_window = [&] {
    impl_->window = SDL_CreateWindow(title.c_str(), at_x, at_y, place.box.w, place.box.h, flags);
    if (impl_->window) impl_->icon_path = options_.icon_path;
    return impl_->window != nullptr;
  };
  if (!make_window()) return fail(std::string("cannot open a window: ") + SDL_GetError());

  RendererChoice choice = ChoiceFromEnvironment(options_.renderer);
  const char* video = SDL_GetCurrentVideoDriver();
  const std::string driver = video ? video : "";
  // Nothing is shown on these drivers: a GL there is a software one at best.
  if (choice == RendererChoice::Auto && (driver == "offscreen" || driver == "dummy")) choice = RendererChoice::Software;
  if (choice != RendererChoice::Software) {
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    if (impl_->renderer && choice == RendererChoice::Auto) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(impl_->renderer, &info);
      const std::string name = info.name ? info.name : "";
      if (name.rfind("opengl", 0) == 0) {
        const std::string gl = GlRendererString();
        if (IsSoftwareGl(gl)) {
          // A GL rasterised on the CPU costs several times the software
          // renderer per frame; the window is made anew without GL.
          Log::Info("window: " + gl + " is not a GPU; drawing with the software renderer");
          impl_->CloseWindow();
          if (!make_window()) return fail(std::string("cannot open a window: ") + SDL_GetError());
        }
      }
    }
    if (!impl_->renderer && choice == RendererChoice::Accelerated)
      Log::Warning(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing with the software renderer");
  }
  if (!impl_->renderer) {
    // Without it the software renderer draws through a GL texture, which is
    // slow when GL itself is software.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl_->renderer) return fail(std::string("cannot make a renderer: ") + SDL_GetError());
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(impl_->renderer, &info);
  impl_->renderer_name = info.name ? info.name : "";
  impl_->MakeUi(options_.picture_cache);
  // Desktop SDL starts with text input on; it follows the focused field.
  SDL_StopTextInput();
  impl_->text_input = false;
  Application::SetOpenUrlEnabled(true);
  RememberWindowed();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh);
  std::string size = std::to_string(impl_->windowed.w) + " x " + std::to_string(impl_->windowed.h);
  if (ow != impl_->windowed.w || oh != impl_->windowed.h)
    size += " (" + std::to_string(ow) + " x " + std::to_string(oh) + " pixels)";
  Log::Info("window: " + size + ", renderer " + impl_->renderer_name);
  return true;
}

}  // namespace engine
