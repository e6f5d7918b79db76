// SDL2, opened by its soname at its first use rather than linked: a run
// that never opens a window (--version, --help, a headless scenario without
// screenshots) never maps it nor the forty libraries it brings. With the
// library missing, every function fails as SDL's own do when they cannot
// start (null, -1, nothing) and SDL_GetError gives the reason, so the
// window reports "cannot start the video system: libSDL2-2.0.so.0 cannot
// be loaded: ...". The list is every SDL function the engine calls: one it
// starts to call is added here, or the program does not link.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/platform/forwarding.h"

// A row has five parts. The parameters and the arguments each stand in their own parentheses,
// because a bare comma would split them into further macro arguments; the arguments must repeat
// the parameter names in the same order. A void function leaves the last part empty, which makes a
// plain "return ;". A function without parameters is written (void), (). The rows may stand in any
// order, since indices and names are both made from this one list. Each row but the last needs its
// closing backslash, and a // comment inside the list would swallow the rows after it.
#define CT_SDL_FUNCTIONS(X)                                                                                            \
  X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), )                                                      \
  X(int, SDL_ConvertPixels,                                                                                            \
    (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format, void* dst,           \
     int dst_pitch),                                                                                                   \
    (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch), Missing(-1))                              \
  X(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 pixel_format, Uint32 flags),                    \
    (src, pixel_format, flags), Missing<SDL_Surface*>(nullptr))                                                        \
  X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat, (Uint32 flags, int width, int height, int depth, Uint32 format),     \
    (flags, width, height, depth, format), Missing<SDL_Surface*>(nullptr))                                             \
  X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,                                                                  \
    (void* pixels, int width, int height, int depth, int pitch, Uint32 format),                                        \
    (pixels, width, height, depth, pitch, format), Missing<SDL_Surface*>(nullptr))                                     \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags),         \
    Missing<SDL_Renderer*>(nullptr))                                                                                   \
  X(SDL_Renderer*, SDL_CreateSoftwareRenderer, (SDL_Surface * surface), (surface), Missing<SDL_Renderer*>(nullptr))    \
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),               \
    (renderer, format, access, w, h), Missing<SDL_Texture*>(nullptr))                                                  \
  X(SDL_Texture*, SDL_CreateTextureFromSurface, (SDL_Renderer * renderer, SDL_Surface * surface), (renderer, surface), \
    Missing<SDL_Texture*>(nullptr))                                                                                    \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),                      \
    (title, x, y, w, h, flags), Missing<SDL_Window*>(nullptr))                                                         \
  X(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), )                                                \
  X(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), )                                                    \
  X(void, SDL_DestroyWindow, (SDL_Window * window), (window), )                                                        \
  X(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), )                                                       \
  X(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), Missing<void*>(nullptr))                                 \
  X(const char*, SDL_GetCurrentAudioDriver, (void), (), nullptr)                                                       \
  X(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)                                                       \
  X(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), Missing(-1))                  \
  X(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), Missing(-1))            \
  X(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y), 0)                                                      \
  X(const char*, SDL_GetHint, (const char* name), (name), nullptr)                                                     \
  X(SDL_Keycode, SDL_GetKeyFromScancode, (SDL_Scancode scancode), (scancode), SDLK_UNKNOWN)                            \
  X(int, SDL_GetNumVideoDisplays, (void), (), Missing(-1))                                                             \
  X(int, SDL_GetPointDisplayIndex, (const SDL_Point* point), (point), Missing(-1))                                     \
  X(SDL_Texture*, SDL_GetRenderTarget, (SDL_Renderer * renderer), (renderer), Missing<SDL_Texture*>(nullptr))          \
  X(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo * info), (renderer, info), Missing(-1))       \
  X(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h), Missing(-1))          \
  X(SDL_Scancode, SDL_GetScancodeFromName, (const char* name), (name), SDL_SCANCODE_UNKNOWN)                           \
  X(Uint32, SDL_GetTicks, (void), (), 0)                                                                               \
  X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)                                                    \
  X(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), Missing(-1))                                      \
  X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo * info), (window, info), SDL_FALSE)             \
  X(void*, SDL_LoadFunction, (void* handle, const char* name), (handle, name), Missing<void*>(nullptr))                \
  X(void*, SDL_LoadObject, (const char* sofile), (sofile), Missing<void*>(nullptr))                                    \
  X(void, SDL_RaiseWindow, (SDL_Window * window), (window), )                                                          \
  X(void, SDL_RestoreWindow, (SDL_Window * window), (window), )                                                        \
  X(void, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered), )                       \
  X(void, SDL_UnloadObject, (void* handle), (handle), )                                                                \
  X(Uint32, SDL_GetWindowID, (SDL_Window * window), (window), 0)                                                       \
  X(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y), )                              \
  X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), )                                  \
  X(SDL_bool, SDL_HasColorKey, (SDL_Surface * surface), (surface), SDL_FALSE)                                          \
  X(SDL_bool, SDL_HasEvents, (Uint32 minType, Uint32 maxType), (minType, maxType), SDL_FALSE)                          \
  X(SDL_bool, SDL_HasIntersection, (const SDL_Rect* A, const SDL_Rect* B), (A, B), SDL_FALSE)                          \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags), Missing(-1))                                                      \
  X(SDL_bool, SDL_IntersectRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result), (A, B, result), SDL_FALSE)  \
  X(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev), )                                                       \
  X(int, SDL_LockSurface, (SDL_Surface * surface), (surface), Missing(-1))                                             \
  X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                            \
    (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained, int allowed_changes),   \
    (device, iscapture, desired, obtained, allowed_changes), Missing<SDL_AudioDeviceID>(0))                            \
  X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on), )                              \
  X(int, SDL_PeepEvents, (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType, Uint32 maxType),  \
    (events, numevents, action, minType, maxType), Missing(-1))                                                        \
  X(void, SDL_PumpEvents, (void), (), )                                                                                \
  X(int, SDL_PushEvent, (SDL_Event * event), (event), Missing(-1))                                                     \
  X(void, SDL_QuitSubSystem, (Uint32 flags), (flags), )                                                                \
  X(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size), Missing<SDL_RWops*>(nullptr))            \
  X(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode), Missing<SDL_RWops*>(nullptr))      \
  X(int, SDL_RWclose, (SDL_RWops * context), (context), Missing(-1))                                                   \
  X(Uint32, SDL_RegisterEvents, (int numevents), (numevents), 0)                                                       \
  X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), Missing(-1))                                          \
  X(int, SDL_RenderCopy,                                                                                               \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),                \
    (renderer, texture, srcrect, dstrect), Missing(-1))                                                                \
  X(int, SDL_RenderCopyExF,                                                                                            \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect, const SDL_FRect* dstrect,                \
     const double angle, const SDL_FPoint* center, const SDL_RendererFlip flip),                                       \
    (renderer, texture, srcrect, dstrect, angle, center, flip), Missing(-1))                                           \
  X(int, SDL_RenderCopyF,                                                                                              \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect, const SDL_FRect* dstrect),               \
    (renderer, texture, srcrect, dstrect), Missing(-1))                                                                \
  X(int, SDL_RenderFillRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), Missing(-1))           \
  X(int, SDL_RenderFillRectF, (SDL_Renderer * renderer, const SDL_FRect* rect), (renderer, rect), Missing(-1))         \
  X(int, SDL_RenderFillRects, (SDL_Renderer * renderer, const SDL_Rect* rects, int count), (renderer, rects, count),   \
    Missing(-1))                                                                                                       \
  X(int, SDL_RenderFlush, (SDL_Renderer * renderer), (renderer), Missing(-1))                                          \
  X(int, SDL_RenderGeometry,                                                                                           \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Vertex* vertices, int num_vertices, const int* indices, \
     int num_indices),                                                                                                 \
    (renderer, texture, vertices, num_vertices, indices, num_indices), Missing(-1))                                    \
  X(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), )                                                  \
  X(int, SDL_RenderReadPixels,                                                                                         \
    (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),                           \
    (renderer, rect, format, pixels, pitch), Missing(-1))                                                              \
  X(int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), Missing(-1))        \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)                            \
  X(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * renderer, SDL_BlendMode blendMode), (renderer, blendMode),        \
    Missing(-1))                                                                                                       \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),                        \
    (renderer, r, g, b, a), Missing(-1))                                                                               \
  X(int, SDL_SetRenderTarget, (SDL_Renderer * renderer, SDL_Texture * texture), (renderer, texture), Missing(-1))      \
  X(void, SDL_SetTextInputRect, (const SDL_Rect* rect), (rect), )                                                      \
  X(int, SDL_SetTextureAlphaMod, (SDL_Texture * texture, Uint8 alpha), (texture, alpha), Missing(-1))                  \
  X(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode), Missing(-1)) \
  X(int, SDL_SetTextureColorMod, (SDL_Texture * texture, Uint8 r, Uint8 g, Uint8 b), (texture, r, g, b), Missing(-1))  \
  X(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode), (texture, scaleMode), Missing(-1)) \
  X(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags), Missing(-1))                   \
  X(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface * icon), (window, icon), )                              \
  X(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y), )                                \
  X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h), )                                    \
  X(int, SDL_ShowSimpleMessageBox, (Uint32 flags, const char* title, const char* message, SDL_Window* window),         \
    (flags, title, message, window), Missing(-1))                                                                      \
  X(void, SDL_StartTextInput, (void), (), )                                                                            \
  X(void, SDL_StopTextInput, (void), (), )                                                                             \
  X(void, SDL_UnionRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result), (A, B, result), )                   \
  X(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev), )                                                     \
  X(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface), )                                                     \
  X(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),              \
    (texture, rect, pixels, pitch), Missing(-1))                                                                       \
  X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), Missing(-1))

// By hand below: what they say when the library is missing.
#define CT_SDL_BY_HAND(X) \
  X(, SDL_GetError, , , ) \
  X(, SDL_SetError, , , )

// The table of names and addresses needs all the functions, while the generated bodies are for the
// first list only, hence two lists and this sum of them. The two rows made by hand fill in just
// the name, which is enough because CT_FUNCTION_INDEX and CT_FUNCTION_NAME use nothing else of a
// row. They must stay out of the list given to CT_FORWARD: it would need their types, and would
// define SDL_GetError and SDL_SetError a second time beside the bodies below.
#define CT_SDL_ALL(X) CT_SDL_FUNCTIONS(X) CT_SDL_BY_HAND(X)
// Makes the enum, the names and the address slots, all from one list, so that an index fits all
// three: SDL_CloseAudioDevice is 0, SDL_ConvertPixels is 1, and SDL_SetError comes last at kCount
// - 1. The tables and Library() sit in an unnamed namespace, so other files can use the same macro
// without a clash; only the accessor is seen outside. It has to stand outside any namespace,
// because it defines engine::SdlSharedLibrary by its qualified name. The nullptr means SDL has no
// set-up step after opening. Nothing is opened here: that waits for Load().
CT_SHARED_LIBRARY(CT_SDL_ALL, "libSDL2-2.0.so.0", nullptr, SdlSharedLibrary)

namespace {

// Hands its argument back as it is, so a row's Missing(-1) returns plain -1. Naming the type, as
// in Missing<SDL_Surface*>(nullptr), gives the result the function's own pointer type; left to
// deduction it would be std::nullptr_t. Likewise Missing<SDL_AudioDeviceID>(0) is a device id of 0
// and not an int. It may stand below the list that mentions it, since a macro's text is compiled
// only where it is expanded, but it must stay above the CT_FORWARD expansion.
template <typename T>
T Missing(T value) {
  return value;
}

}  // namespace

// Writes one extern "C" function for each row. SDL_GetTicks, for one, becomes a body that returns
// 0 when Load() fails and otherwise calls the address at kIndex_SDL_GetTicks, cast to the type
// SDL.h declares. Load() comes first in each body because the slots are null until the library is
// open. Even calls that need no window or device, such as SDL_UnionRect, therefore open the
// library when they come first. When it is missing, nothing is written through pointer parameters:
// after SDL_GetWindowSize, w and h hold what the caller put there, so they need starting values.
CT_SDL_FUNCTIONS(CT_FORWARD)

// While the library is missing, SDL_GetError says why (the text set since
// is dropped: nothing of SDL can have run).
extern "C" const char* SDL_GetError(void) {
  // Asking for the error also counts as a use: if no SDL function was called before, this call
  // tries to open the library. Once it is open, SDL keeps the error text itself and this only
  // passes it on. The cast in CT_REAL takes just the type from ::SDL_GetError, which names this
  // very function; the address called comes from the table, so the call does not come back here.
  if (Library().Load()) return CT_REAL(SDL_GetError)();
  // Reached only when Load() has failed, so there is a reason to give. This is how a caller that
  // sees null or -1 from a forwarded function and then asks SDL_GetError, as it would with SDL
  // linked in, gets the loading failure as its text.
  return Library().error_text();
}

// Cannot be a row of the list: CT_FORWARD repeats named arguments, and the ones behind "..." have
// no names to repeat. C++ has no way to pass them on to another variadic function either, and this
// goes through SDL's variadic SDL_SetError, so the text is formatted here and handed over
// finished.
extern "C" int SDL_SetError(const char* fmt, ...) {
  // The same -1 that SDL's own SDL_SetError returns, so "return SDL_SetError(...)" still reports a
  // failure. The message is dropped. Returning before va_start also means there is no va_list to
  // end on this path.
  if (!Library().Load()) return -1;
  // Room for 1023 bytes and the ending zero.
  char text[1024];
  va_list args;
  va_start(args, fmt);
  // vsnprintf cuts a longer message to fit and still ends it with a zero, so the buffer cannot
  // overflow; the returned length, which would tell of a cut, is not looked at.
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // The finished text goes in as an argument to "%s" and never as the format, because it may hold
  // percent signs of its own. SDL_SetError("%d%% of %s", 50, "a.png") gives the text "50% of
  // a.png"; used as a format, its "% o" would be read as a conversion and take an argument that
  // was not passed. The result is SDL's own return value.
  return CT_REAL(SDL_SetError)("%s", text);
}
