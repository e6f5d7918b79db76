#pragma once
// Draws the user-interface model with an SDL2 renderer. For the hosts only
// (engine/host/); app code draws nothing itself.
//
// What is drawn, per active object in canvas order (layout_math.h):
//  - Image: its sprite (an asset PNG under the assets folder, or decoded
//    pixels) or a plain rectangle without one, tinted by its colour, cut by
//    its fill (horizontal from the left, vertical from the bottom, radial
//    clockwise from the top), optionally keeping the sprite's aspect;
//  - Text: UTF-8 with the assets' font (assets/fonts/*.ttf, a file whose
//    name has "bold" for bold text; DejaVu Sans when there is none), aligned
//    in the rectangle, wrapped at its width when `wrap`;
//  - Button: its object and subtree darker while pressed, greyed and at
//    half alpha when not interactable;
//  - Slider: the fill image cut horizontally by the value when its fill is
//    None; a handle at the value (a round knob when it has no image);
//  - ScrollRect: children clipped to its rectangle;
//  - InputField: its text, or the placeholder in half-transparent text
//    colour, in the style of a Text on the same object (whose own string is
//    then not drawn), with a blinking caret while focused.
// Scale and rotation of objects and their ancestors apply (clip rectangles
// ignore rotation). The canvas is letterboxed into the output; the bars are
// black and nothing is drawn outside the canvas.
#include <cstdint>
#include <memory>

struct SDL_Renderer;

namespace engine {

class GameObject;

class SdlUiRenderer {
public:
  // The renderer must outlive this object. Fonts and textures load on
  // first use and stay cached (text unused for a while is dropped).
  explicit SdlUiRenderer(SDL_Renderer* renderer);
  ~SdlUiRenderer();
  SdlUiRenderer(const SdlUiRenderer&) = delete;
  SdlUiRenderer& operator=(const SdlUiRenderer&) = delete;

  // Clears the output of output_w x output_h pixels and draws the canvas
  // below `root` into it. time_ns paces the caret blink. Never throws;
  // missing assets are logged once each.
  void Draw(GameObject& root, int output_w, int output_h, std::int64_t time_ns);

  struct Stats {
    int draw_calls = 0;      // last Draw
    int cached_textures = 0;  // sprites, pixels and text
  };
  Stats stats() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
