#pragma once
// Inside engine/host/window only: whether a window manager looks after the
// window. Full screen is a request to it; with none (a bare X server) the
// host fills the screen itself.
#include <SDL.h>

namespace engine {

// False only on an X display where no window manager has announced itself
// (_NET_SUPPORTING_WM_CHECK on the root window names no window); true
// elsewhere, and when it cannot tell.
bool HasWindowManager(SDL_Window* window);

}  // namespace engine
