// The floor under the app's start-up: a bare SDL2 program that opens the
// window the app opens (540 x 960 unless `--size WxH` gives the size the
// app chose on the screen at hand; resizable, high-density aware, video and
// events only), picks its renderer the way the window host does, handles the
// pending events once, draws and presents one frame and exits.
//
// Renderer: CATTRANSLATOR_RENDERER=software|accelerated|auto (auto when
// unset). Automatic takes the accelerated renderer unless its GL is a CPU
// rasteriser (the window is then made anew for the software renderer), and
// the software renderer on the offscreen and dummy video drivers. The
// software renderer runs with SDL_FRAMEBUFFER_ACCELERATION=0.
//
// Prints the renderer's name with -v. Exit status 0, or 1 when the window
// or renderer could not be made.
//
// The idle floor for CPU figures: `--redraw S` goes on drawing and
// presenting that frame 60 times a second for S seconds (handling events
// between frames); `--wait S` instead waits for events for S seconds.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_width = 540;
int g_height = 960;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

enum class Choice { Auto, Software, Accelerated };

Choice ChoiceFromEnvironment() {
  const char* env = std::getenv("CATTRANSLATOR_RENDERER");
  const std::string value = env ? env : "";
  if (value == "software") return Choice::Software;
  if (value == "accelerated") return Choice::Accelerated;
  return Choice::Auto;
}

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

SDL_Window* MakeWindow() {
  return SDL_CreateWindow("Cat Translator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g_width, g_height,
                          SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
}

int Fail(const char* what) {
  std::fprintf(stderr, "bare_sdl: %s: %s\n", what, SDL_GetError());
  SDL_Quit();
  return 1;
}

void DrawFrame(SDL_Renderer* renderer) {
  SDL_SetRenderDrawColor(renderer, 250, 240, 220, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawColor(renderer, 90, 60, 140, 255);
  const SDL_Rect header{0, 0, g_width, g_height / 10};
  SDL_RenderFillRect(renderer, &header);
  SDL_RenderPresent(renderer);
}

// Redraws at 60 frames a second, or only waits for events, for `seconds`.
void Idle(SDL_Renderer* renderer, bool redraw, double seconds) {
  const Uint64 start = SDL_GetTicks64();
  const auto end = start + static_cast<Uint64>(seconds * 1000);
  SDL_Event e;
  for (Uint64 frame = 1;; ++frame) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= end) return;
    if (!redraw) {
      if (SDL_WaitEventTimeout(&e, static_cast<int>(end - now)))
        while (SDL_PollEvent(&e)) {
        }
      continue;
    }
    while (SDL_PollEvent(&e)) {
    }
    DrawFrame(renderer);
    const Uint64 due = start + frame * 1000 / 60;
    const Uint64 after = SDL_GetTicks64();
    if (due > after) SDL_Delay(static_cast<Uint32>(due - after));
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  double idle_seconds = 0;
  bool redraw = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) {
      verbose = true;
    } else if ((std::strcmp(argv[i], "--redraw") == 0 || std::strcmp(argv[i], "--wait") == 0) && i + 1 < argc) {
      redraw = std::strcmp(argv[i], "--redraw") == 0;
      idle_seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%dx%d", &g_width, &g_height) == 2 && g_width > 0 && g_height > 0) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: bare_sdl [-v] [--size WxH] [--redraw SECONDS | --wait SECONDS]\n");
      return 2;
    }
  }
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail("cannot start the video system");
  SDL_Window* window = MakeWindow();
  if (!window) return Fail("cannot open a window");

  Choice choice = ChoiceFromEnvironment();
  const char* video = SDL_GetCurrentVideoDriver();
  const std::string driver = video ? video : "";
  if (choice == Choice::Auto && (driver == "offscreen" || driver == "dummy")) choice = Choice::Software;
  SDL_Renderer* renderer = nullptr;
  if (choice != Choice::Software) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer && choice == Choice::Auto) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(renderer, &info);
      const std::string name = info.name ? info.name : "";
      if (name.rfind("opengl", 0) == 0 && IsSoftwareGl(GlRendererString())) {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        renderer = nullptr;
        window = MakeWindow();
        if (!window) return Fail("cannot open a window");
      }
    }
  }
  if (!renderer) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) return Fail("cannot make a renderer");

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  DrawFrame(renderer);
  if (idle_seconds > 0) Idle(renderer, redraw, idle_seconds);

  if (verbose) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("bare_sdl: driver %s, renderer %s\n", driver.c_str(), info.name ? info.name : "?");
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
