// SDL2_ttf with FreeType and HarfBuzz, opened at its first use (see
// optional_libraries.h): a start whose texts all come from the picture
// cache never maps them. With the library missing, TTF_Init fails with the
// reason in SDL_GetError (which TTF_GetError is) and no font opens.
#include <SDL_ttf.h>

#include "engine/platform/forwarding.h"

#define CT_SDL_TTF_FUNCTIONS(X)                                                                              \
  X(int, TTF_Init, (void), (), Missing(-1))                                                                  \
  X(void, TTF_Quit, (void), (), )                                                                            \
  X(TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize), Missing<TTF_Font*>(nullptr))    \
  X(void, TTF_CloseFont, (TTF_Font * font), (font), )                                                        \
  X(void, TTF_SetFontStyle, (TTF_Font * font, int style), (font, style), )                                   \
  X(void, TTF_SetFontWrappedAlign, (TTF_Font * font, int align), (font, align), )                            \
  X(int, TTF_FontHeight, (const TTF_Font* font), (font), 0)                                                  \
  X(int, TTF_FontLineSkip, (const TTF_Font* font), (font), 0)                                                \
  X(int, TTF_SizeUTF8, (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h), Missing(-1)) \
  X(int, TTF_MeasureUTF8, (TTF_Font * font, const char* text, int measure_width, int* extent, int* count),   \
    (font, text, measure_width, extent, count), Missing(-1))                                                 \
  X(SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,                                                            \
    (TTF_Font * font, const char* text, SDL_Color fg, Uint32 wrap_length), (font, text, fg, wrap_length),    \
    Missing<SDL_Surface*>(nullptr))

CT_SHARED_LIBRARY(CT_SDL_TTF_FUNCTIONS, "libSDL2_ttf-2.0.so.0", nullptr, SdlTtfSharedLibrary)

namespace {

template <typename T>
T Missing(T value) {
  SDL_SetError("%s", Library().error().c_str());
  return value;
}

}  // namespace

CT_SDL_TTF_FUNCTIONS(CT_FORWARD)
