/*
 * Reads one property of the X root window to tell whether a window manager runs on the display.
 * The probe uses SDL's own display connection, loads three Xlib functions for the length of one
 * call, and answers true wherever the question does not apply or cannot be put.
 */
#include "engine/host/window/window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace engine {
namespace {

// The few Xlib calls the probe makes, from the copy SDL has loaded (the
// binary does not link Xlib itself).
struct Xlib {
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                    unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  void* library = nullptr;
  InternAtom intern_atom = nullptr;
  GetWindowProperty get_window_property = nullptr;
  Free free = nullptr;

  Xlib() {
    library = SDL_LoadObject("libX11.so.6");
    if (!library) return;
    intern_atom = reinterpret_cast<InternAtom>(SDL_LoadFunction(library, "XInternAtom"));
    get_window_property = reinterpret_cast<GetWindowProperty>(SDL_LoadFunction(library, "XGetWindowProperty"));
    free = reinterpret_cast<Free>(SDL_LoadFunction(library, "XFree"));
  }
  ~Xlib() {
    if (library) SDL_UnloadObject(library);
  }
  bool ok() const { return intern_atom && get_window_property && free; }
};

}  // namespace

bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL compares this version with its own before it fills `info`, so it is set ahead of the
  // query.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  const Xlib x;
  if (!x.ok()) return true;
  Display* display = info.info.x11.display;
  // True asks for the atom only if it exists, so the probe does not itself create the name it
  // looks for.
  const Atom check = x.intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;  // never named on this display: no manager ever set it
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Window root = DefaultRootWindow(display);
  // Offset 0 and length 1 ask for a single window id. A property of another type comes back with
  // no items and fails the checks.
  const bool named = x.get_window_property(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                           &after, &data) == Success &&
                     type == XA_WINDOW && items == 1 && data && *reinterpret_cast<Window*>(data) != None;
  // The memory is Xlib's; it is freed after `named` has been worked out from it.
  if (data) x.free(data);
  return named;
}

}  // namespace engine
