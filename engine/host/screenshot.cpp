/*
 * Renders a world's interface into an SDL surface in memory and hands the result out as raw pixels
 * or a PNG. The constructor builds a chain of surface, software renderer and SdlUiRenderer, and a
 * failure along the way leaves the last one null with a message in error. Every later call tests
 * that pointer first, so an invalid view ignores draws and reports zeros. The draw calls change
 * the surface, and Pixels and SavePng read whatever the last draw left there.
 */
#include "engine/host/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/sdl/renderer.h"

namespace engine {

namespace {
// Bounds the memory of a frame: at four bytes a pixel, 8192 x 8192 takes 268,435,456 bytes.
constexpr int kMaxSide = 8192;
}  // namespace

struct OffscreenView::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlUiRenderer> ui;
  std::string error;

  // Tears down in reverse order of creation: ui was given the renderer, and the renderer draws
  // into the surface, so neither may go while its user still exists.
  ~Impl() {
    ui.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
};

OffscreenView::OffscreenView(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(width), height_(height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    impl_->error = "offscreen size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is outside 1 to " + std::to_string(kMaxSide);
    return;
  }
  // The software renderer's native format; RGBA targets take SDL's slow
  // generic blits (three times the cost per frame).
  impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (impl_->surface) impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
  // Covers both failures: without a surface the renderer stays null too, and SDL_GetError tells of
  // the call that failed.
  if (!impl_->renderer) {
    impl_->error = std::string("offscreen renderer: ") + SDL_GetError();
    return;
  }
  impl_->ui = std::make_unique<SdlUiRenderer>(impl_->renderer);
  impl_->ui->SetOutputKept(true);  // a surface of its own
}

OffscreenView::~OffscreenView() = default;

// ui is made last, so a non-null ui means that the surface and the renderer exist as well.
bool OffscreenView::IsValid() const { return impl_->ui != nullptr; }

const std::string& OffscreenView::error() const { return impl_->error; }

void OffscreenView::Draw(World& world) { Draw(world, Time::timeNs()); }

void OffscreenView::Draw(World& world, std::int64_t time_ns) {
  if (!impl_->ui) return;
  // SDL may queue draw commands; the flush carries them out, so that Pixels and SavePng find the
  // finished frame in the surface.
  if (impl_->ui->Draw(world.root(), width_, height_, time_ns)) SDL_RenderFlush(impl_->renderer);
}

void OffscreenView::DrawFollowingModel(World& world, std::int64_t time_ns) {
  if (!impl_->ui) return;
  if (impl_->ui->Draw(world.root(), width_, height_, time_ns, false, world.model_version()))
    SDL_RenderFlush(impl_->renderer);
}

void OffscreenView::SetStaleHandler(std::function<void(const std::string&)> on_stale) {
  if (impl_->ui) impl_->ui->SetStaleHandler(std::move(on_stale));
}

void OffscreenView::Redraw(World& world, std::int64_t time_ns) {
  if (!impl_->ui) return;
  // The true argument forces the draw even when the frame equals the last one, hence the flush
  // without a test.
  impl_->ui->Draw(world.root(), width_, height_, time_ns, true);
  SDL_RenderFlush(impl_->renderer);
}

PixelImage OffscreenView::Pixels() const {
  PixelImage image;
  SDL_Surface* s = impl_->surface;
  if (!impl_->ui || !s) return image;
  image.width = s->w;
  image.height = s->h;
  // The cast comes first so that the product is computed in size_t rather than int.
  image.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
  SDL_LockSurface(s);
  // RGBA32 means the byte order R, G, B, A on any machine. Source rows are s->pitch bytes apart,
  // while the output rows are packed at w * 4.
  SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                    s->w * 4);
  SDL_UnlockSurface(s);
  return image;
}

int OffscreenView::DrawCalls() const { return impl_->ui ? impl_->ui->stats().draw_calls : 0; }

int OffscreenView::RedrawnPixels() const { return impl_->ui ? impl_->ui->stats().redrawn_pixels : 0; }

int OffscreenView::CulledDraws() const { return impl_->ui ? impl_->ui->stats().culled : 0; }

bool OffscreenView::LastDrew() const { return impl_->ui && impl_->ui->stats().drew; }

int OffscreenView::CachedTextures() const { return impl_->ui ? impl_->ui->stats().cached_textures : 0; }

void OffscreenView::SetPictureCache(std::string folder) {
  if (impl_->ui) impl_->ui->SetPictureCache(std::move(folder));
}

// Writes the surface as it stands and draws nothing itself; error may be null.
bool OffscreenView::SavePng(const std::string& path, std::string* error) const {
  if (!impl_->ui) {
    if (error) *error = impl_->error;
    return false;
  }
  if (IMG_SavePNG(impl_->surface, path.c_str()) != 0) {
    if (error) *error = "cannot write " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

bool RenderToPng(World& world, int width, int height, const std::string& path, std::string* error) {
  OffscreenView view(width, height);
  if (!view.IsValid()) {
    if (error) *error = "cannot draw " + path + ": " + view.error();
    return false;
  }
  view.Draw(world);
  return view.SavePng(path, error);
}

}  // namespace engine
