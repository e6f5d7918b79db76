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
// Plain C, as a bare SDL2 program is: it maps SDL2 and what SDL2 needs and
// nothing of its own (no C++ runtime), so the figures measured against it
// are the app's own cost.
//
// The idle floor for CPU figures: `--redraw S` goes on drawing and
// presenting that frame 60 times a second for S seconds (handling events
// between frames); `--wait S` instead waits for events for S seconds.
#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int g_width = 540;
static int g_height = 960;
#define GL_RENDERER_NAME 0x1F01u /* GL_RENDERER */

enum Choice { kAuto, kSoftware, kAccelerated };

static enum Choice ChoiceFromEnvironment(void) {
  const char* value = getenv("CATTRANSLATOR_RENDERER");
  if (value && strcmp(value, "software") == 0) return kSoftware;
  if (value && strcmp(value, "accelerated") == 0) return kAccelerated;
  return kAuto;
}

/* The GL implementation's name, or "" when it cannot be asked. */
static const char* GlRendererString(void) {
  typedef const unsigned char* (*GetString)(unsigned);
  void* proc = SDL_GL_GetProcAddress("glGetString");
  GetString get = NULL;
  const unsigned char* text;
  if (!proc) return "";
  memcpy(&get, &proc, sizeof get);
  text = get(GL_RENDERER_NAME);
  return text ? (const char*)text : "";
}

static int IsSoftwareGl(const char* gl) {
  return strstr(gl, "llvmpipe") || strstr(gl, "softpipe") || strstr(gl, "Software Rasterizer") || strstr(gl, "SWR");
}

static SDL_Window* MakeWindow(void) {
  return SDL_CreateWindow("Cat Translator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, g_width, g_height,
                          SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
}

static int Fail(const char* what) {
  fprintf(stderr, "bare_sdl: %s: %s\n", what, SDL_GetError());
  SDL_Quit();
  return 1;
}

static void DrawFrame(SDL_Renderer* renderer) {
  const SDL_Rect header = {0, 0, g_width, g_height / 10};
  SDL_SetRenderDrawColor(renderer, 250, 240, 220, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawColor(renderer, 90, 60, 140, 255);
  SDL_RenderFillRect(renderer, &header);
  SDL_RenderPresent(renderer);
}

/* Redraws at 60 frames a second, or only waits for events, for `seconds`. */
static void Idle(SDL_Renderer* renderer, int redraw, double seconds) {
  const Uint64 start = SDL_GetTicks64();
  const Uint64 end = start + (Uint64)(seconds * 1000);
  SDL_Event e;
  Uint64 frame;
  for (frame = 1;; ++frame) {
    const Uint64 now = SDL_GetTicks64();
    Uint64 due, after;
    if (now >= end) return;
    if (!redraw) {
      if (SDL_WaitEventTimeout(&e, (int)(end - now)))
        while (SDL_PollEvent(&e)) {
        }
      continue;
    }
    while (SDL_PollEvent(&e)) {
    }
    DrawFrame(renderer);
    due = start + frame * 1000 / 60;
    after = SDL_GetTicks64();
    if (due > after) SDL_Delay((Uint32)(due - after));
  }
}

int main(int argc, char** argv) {
  int verbose = 0;
  double idle_seconds = 0;
  int redraw = 0;
  int i;
  SDL_Window* window;
  SDL_Renderer* renderer = NULL;
  enum Choice choice;
  const char* driver;
  SDL_Event e;
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-v") == 0) {
      verbose = 1;
    } else if ((strcmp(argv[i], "--redraw") == 0 || strcmp(argv[i], "--wait") == 0) && i + 1 < argc) {
      redraw = strcmp(argv[i], "--redraw") == 0;
      idle_seconds = atof(argv[++i]);
    } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               sscanf(argv[i + 1], "%dx%d", &g_width, &g_height) == 2 && g_width > 0 && g_height > 0) {
      ++i;
    } else {
      fprintf(stderr, "usage: bare_sdl [-v] [--size WxH] [--redraw SECONDS | --wait SECONDS]\n");
      return 2;
    }
  }
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail("cannot start the video system");
  window = MakeWindow();
  if (!window) return Fail("cannot open a window");

  choice = ChoiceFromEnvironment();
  driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = "";
  if (choice == kAuto && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) choice = kSoftware;
  if (choice != kSoftware) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer && choice == kAuto) {
      SDL_RendererInfo info;
      memset(&info, 0, sizeof info);
      SDL_GetRendererInfo(renderer, &info);
      if (info.name && strncmp(info.name, "opengl", 6) == 0 && IsSoftwareGl(GlRendererString())) {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        renderer = NULL;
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

  while (SDL_PollEvent(&e)) {
  }
  DrawFrame(renderer);
  if (idle_seconds > 0) Idle(renderer, redraw, idle_seconds);

  if (verbose) {
    SDL_RendererInfo info;
    memset(&info, 0, sizeof info);
    SDL_GetRendererInfo(renderer, &info);
    printf("bare_sdl: driver %s, renderer %s\n", driver, info.name ? info.name : "?");
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
