// The floor under the app's idle window: a bare SDL2 loop that opens the
// app's window (540 x 960, software renderer) and redraws and presents a
// plain frame 60 times a second, sleeping between frames, for the seconds
// given (default 20). tools/bench_idle.sh measures its CPU beside the app's.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare_loop: cannot start the video system: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Cat Translator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                        SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare_loop: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
  const auto start = Clock::now();
  auto next = start;
  bool quit = false;
  while (!quit && Clock::now() - start < std::chrono::duration<double>(seconds)) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;
    SDL_SetRenderDrawColor(renderer, 250, 240, 220, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 90, 60, 140, 255);
    const SDL_Rect header{0, 0, 540, 96};
    SDL_RenderFillRect(renderer, &header);
    SDL_RenderPresent(renderer);
    next += period;
    std::this_thread::sleep_until(next);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
