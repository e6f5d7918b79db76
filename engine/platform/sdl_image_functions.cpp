// SDL2_image, opened at its first use (see optional_libraries.h). With the
// library missing the functions fail as SDL2_image's do, with the reason in
// SDL_GetError (which IMG_GetError is).
#include <SDL_image.h>

#include "engine/platform/forwarding.h"

#define CT_SDL_IMAGE_FUNCTIONS(X)                                                    \
  X(SDL_Surface*, IMG_Load, (const char* file), (file), Missing<SDL_Surface*>(nullptr)) \
  X(SDL_Surface*, IMG_LoadPNG_RW, (SDL_RWops * src), (src), Missing<SDL_Surface*>(nullptr)) \
  X(SDL_Surface*, IMG_LoadJPG_RW, (SDL_RWops * src), (src), Missing<SDL_Surface*>(nullptr)) \
  X(int, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file), Missing(-1))

// By hand below: they may own the stream they are given.
#define CT_SDL_IMAGE_BY_HAND(X) \
  X(, IMG_SavePNG_RW, , , )     \
  X(, IMG_SaveJPG_RW, , , )

#define CT_SDL_IMAGE_ALL(X) CT_SDL_IMAGE_FUNCTIONS(X) CT_SDL_IMAGE_BY_HAND(X)
CT_SHARED_LIBRARY(CT_SDL_IMAGE_ALL, "libSDL2_image-2.0.so.0", nullptr, SdlImageSharedLibrary)

namespace {

template <typename T>
T Missing(T value) {
  SDL_SetError("%s", Library().error().c_str());
  return value;
}

int SaveFailed(SDL_RWops* dst, int freedst) {
  if (freedst && dst) SDL_RWclose(dst);
  return Missing(-1);
}

}  // namespace

CT_SDL_IMAGE_FUNCTIONS(CT_FORWARD)

extern "C" int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
  if (!Library().Load()) return SaveFailed(dst, freedst);
  return CT_REAL(IMG_SavePNG_RW)(surface, dst, freedst);
}

extern "C" int IMG_SaveJPG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst, int quality) {
  if (!Library().Load()) return SaveFailed(dst, freedst);
  return CT_REAL(IMG_SaveJPG_RW)(surface, dst, freedst, quality);
}
