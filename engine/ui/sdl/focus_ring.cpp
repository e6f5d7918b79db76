/*
 * Paints two nested frames around a control, over what is already drawn. The control's rectangle
 * is converted to pixels and grown by the gap and both tones. Each frame is then filled as four
 * bars.
 */
#include "engine/ui/sdl/focus_ring.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A frame of `width` pixels just inside `outer`.
void FillFrame(SDL_Renderer* renderer, const SDL_Rect& outer, int width) {
  // The side bars fit between the top and bottom ones, so none overlap.
  const SDL_Rect bars[4] = {
      {outer.x, outer.y, outer.w, width},
      {outer.x, outer.y + outer.h - width, outer.w, width},
      {outer.x, outer.y + width, width, outer.h - 2 * width},
      {outer.x + outer.w - width, outer.y + width, width, outer.h - 2 * width},
  };
  SDL_RenderFillRects(renderer, bars, 4);
}

}  // namespace

void DrawFocusRing(SDL_Renderer* renderer, const CanvasFit& fit, const Rect& control) {
  if (!renderer || control.w <= 0 || control.h <= 0) return;
  const int tone = std::max(1, static_cast<int>(std::lround(kFocusRingWidth * fit.scale)));
  const int gap = std::max(1, static_cast<int>(std::lround(kFocusRingGap * fit.scale)));
  const Rect px = CanvasToScreen(fit, control);
  // Rounding outwards keeps the ring off controls with fractional edges.
  const int x0 = static_cast<int>(std::floor(px.x)), y0 = static_cast<int>(std::floor(px.y));
  const int x1 = static_cast<int>(std::ceil(px.x + px.w)), y1 = static_cast<int>(std::ceil(px.y + px.h));
  // With tone 3 and gap 3, grow is 9: for x0 = 10, dark covers columns 1 to 3, white 4 to 6, and 7
  // to 9 stay free.
  const int grow = gap + 2 * tone;
  const SDL_Rect outer{x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow};
  const SDL_Rect inner{outer.x + tone, outer.y + tone, outer.w - 2 * tone, outer.h - 2 * tone};
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  // Dark outside, white inside: visible on the light cards and the dark
  // background alike.
  SDL_SetRenderDrawColor(renderer, 43, 33, 64, 255);
  FillFrame(renderer, outer, tone);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  FillFrame(renderer, inner, tone);
}

}  // namespace engine
