#pragma once
// Drawing the user interface with no display at all: SDL's software
// renderer into memory (no video driver, no X server).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/sprite.h"

namespace engine {

class World;

// Draws the world's user interface as it stands (no frame is run) at
// width x height pixels and writes it as a PNG. False with a message naming
// the file when the size is outside 1 to 8192 or the file cannot be written.
bool RenderToPng(World& world, int width, int height, const std::string& path, std::string* error);

// An in-memory frame of width x height pixels that draws a world's UI;
// keeps fonts and textures between draws.
class OffscreenView {
public:
  OffscreenView(int width, int height);
  ~OffscreenView();
  OffscreenView(const OffscreenView&) = delete;
  OffscreenView& operator=(const OffscreenView&) = delete;

  // False when the surface or renderer could not be made; see error().
  bool IsValid() const;
  const std::string& error() const;
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the world's UI; time_ns paces the caret blink (the frame's time
  // when omitted). A frame like the last one drawn is not drawn again (the
  // pixels are already that frame); Redraw draws it all the same.
  void Draw(World& world);
  void Draw(World& world, std::int64_t time_ns);
  void Redraw(World& world, std::int64_t time_ns);
  // Draws as the window does: while the world's model version is the one
  // the frame last listed was listed at, the scene is not walked at all.
  // With a stale handler (SetStaleHandler) such a frame is checked instead.
  void DrawFollowingModel(World& world, std::int64_t time_ns);
  // See SdlUiRenderer::SetStaleHandler.
  void SetStaleHandler(std::function<void(const std::string&)> on_stale);
  // The last drawn frame, RGBA, rows top to bottom (empty when not valid).
  PixelImage Pixels() const;
  bool SavePng(const std::string& path, std::string* error) const;
  // Draws of the last frame drawn, and those of it skipped as covered by an
  // opaque draw above them.
  int DrawCalls() const;
  int CulledDraws() const;
  // Whether the last Draw drew (false: nothing had changed), and the area
  // it drew in pixels (only what changed, when that is exact).
  bool LastDrew() const;
  int RedrawnPixels() const;
  // Textures held: pictures, decoded pixels and text.
  int CachedTextures() const;
  // See SdlUiRenderer::SetPictureCache.
  void SetPictureCache(std::string folder);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_;
  int height_;
};

}  // namespace engine
