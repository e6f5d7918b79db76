#include "engine/host/window/window_host.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/audio/sdl/sdl_audio_output.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/sdl/focus_ring.h"
#include "engine/ui/sdl/renderer.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr int kDefaultFps = 60;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

RendererChoice ChoiceFromEnvironment(RendererChoice configured) {
  if (configured != RendererChoice::Auto) return configured;
  const char* env = std::getenv("CATTRANSLATOR_RENDERER");
  if (!env || !*env) return configured;
  const std::string value = env;
  if (value == "software") return RendererChoice::Software;
  if (value == "accelerated") return RendererChoice::Accelerated;
  if (value != "auto")
    Log::Warning("CATTRANSLATOR_RENDERER=" + value + " is not software, accelerated or auto; using auto");
  return RendererChoice::Auto;
}

// The GL implementation behind an OpenGL renderer ("llvmpipe (LLVM ...)"),
// empty when it cannot be asked.
std::string GlRendererString() {
  using GetString = const unsigned char* (*)(unsigned);
  void* proc = SDL_GL_GetProcAddress("glGetString");
  if (!proc) return {};
  GetString get = nullptr;
  static_assert(sizeof(get) == sizeof(proc));
  std::memcpy(&get, &proc, sizeof(get));
  const unsigned char* text = get(kGlRenderer);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool IsSoftwareGl(const std::string& gl) {
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software Rasterizer") != std::string::npos || gl.find("SWR") != std::string::npos;
}

// The navigation keys by scancode.
std::optional<NavKey> NavKeyOf(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_TAB: return NavKey::Tab;
    case SDL_SCANCODE_SPACE: return NavKey::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return NavKey::Enter;
    case SDL_SCANCODE_UP: return NavKey::Up;
    case SDL_SCANCODE_DOWN: return NavKey::Down;
    case SDL_SCANCODE_LEFT: return NavKey::Left;
    case SDL_SCANCODE_RIGHT: return NavKey::Right;
    case SDL_SCANCODE_PAGEUP: return NavKey::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return NavKey::PageDown;
    case SDL_SCANCODE_HOME: return NavKey::Home;
    case SDL_SCANCODE_END: return NavKey::End;
    case SDL_SCANCODE_BACKSPACE: return NavKey::Backspace;
    default: return std::nullopt;
  }
}

// The usable area of every screen, in window coordinates.
std::vector<WindowBox> UsableAreas() {
  std::vector<WindowBox> out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

// The screen under the mouse pointer (0 when it cannot be told).
int ScreenUnderPointer() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const SDL_Point p{x, y};
  const int i = SDL_GetPointDisplayIndex(&p);
  return i < 0 ? 0 : i;
}

}  // namespace

struct WindowHost::Impl {
  bool video = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlUiRenderer> ui;
  std::string renderer_name;
  bool minimized = false;
  bool redraw = true;  // the next frame is drawn even if nothing changed
  std::optional<Rect> drawn_ring;  // the focus ring on screen
  std::int64_t presented = 0;
  std::int64_t events = 0;  // events read so far
  bool text_input = false;
  WindowBox windowed;  // the last size and position out of full screen
  enum class Pointer { None, Mouse, Finger } pointer = Pointer::None;
  SDL_FingerID finger = 0;
  Vec2 mouse{};  // window coordinates

  void CloseWindow() {
    ui.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
  }

  ~Impl() {
    CloseWindow();
    if (video) SDL_QuitSubSystem(kSubsystems);
  }

  // Window coordinates to canvas units, through the renderer's pixels
  // (which differ from window coordinates on high-density displays).
  Vec2 ToCanvas(Vec2 window_point) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    const Vec2 px{window_point.x * static_cast<float>(ow) / static_cast<float>(std::max(1, ww)),
                  window_point.y * static_cast<float>(oh) / static_cast<float>(std::max(1, wh))};
    return ScreenToCanvas(FitCanvas(ow, oh), px);
  }

  Vec2 FingerToWindow(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    return {x * static_cast<float>(ww), y * static_cast<float>(wh)};
  }
};

WindowHost::WindowHost(WindowOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {}

WindowHost::~WindowHost() = default;

bool WindowHost::StartAudio(AudioMixer& mixer) {
  audio_ = std::make_unique<SdlAudioOutput>(mixer);
  if (!audio_->IsSilent()) return true;
  Log::Warning("No sound card: the app runs silent");
  return false;
}

bool WindowHost::IsOpen() const { return impl_->renderer != nullptr; }

std::string WindowHost::RendererName() const { return impl_->renderer_name; }

bool WindowHost::Open(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    impl_->CloseWindow();
    return false;
  };
  if (IsOpen()) return true;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive once, as fingers
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!impl_->video) {
    if (SDL_InitSubSystem(kSubsystems) != 0) return fail(std::string("cannot start the video system: ") + SDL_GetError());
    impl_->video = true;
  }
  {
    // With a stale or unreachable display SDL falls back to a driver that
    // draws nowhere, and the app would run on with nothing on screen. Such a
    // driver is used only when asked for by name.
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      const char* display = std::getenv("DISPLAY");
      std::string why = "the video system fell back to its \"" + driver + "\" driver, which shows nothing";
      if (display && *display) why += std::string(" (is the display ") + display + " reachable?)";
      why += "; set SDL_VIDEODRIVER=" + driver + " to run without a visible window on purpose";
      return fail(why);
    }
  }
  const std::string title = options_.title.empty() ? Application::ProductName() : options_.title;
  // High-density screens: the renderer's output is in real pixels, window
  // coordinates stay in points; drawing and hit tests go through the output.
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.resizable) flags |= SDL_WINDOW_RESIZABLE;
  WindowPlace place;
  place.box = {0, 0, std::max(1, options_.width), std::max(1, options_.height)};
  place.centred = true;
  if (!options_.state_file.empty())
    place = ChooseWindowPlace(LoadWindowBox(options_.state_file), UsableAreas(), ScreenUnderPointer());
  const int at_x = place.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(place.display)) : place.box.x;
  const int at_y = place.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(place.display)) : place.box.y;
  auto make_window = [&] {
    impl_->window = SDL_CreateWindow(title.c_str(), at_x, at_y, place.box.w, place.box.h, flags);
    if (impl_->window && !options_.icon_path.empty()) {
      if (SDL_Surface* icon = IMG_Load(options_.icon_path.c_str())) {
        SDL_SetWindowIcon(impl_->window, icon);
        SDL_FreeSurface(icon);
      } else {
        Log::Warning("window: no icon from " + options_.icon_path + ": " + IMG_GetError());
      }
    }
    return impl_->window != nullptr;
  };
  if (!make_window()) return fail(std::string("cannot open a window: ") + SDL_GetError());

  RendererChoice choice = ChoiceFromEnvironment(options_.renderer);
  const char* video = SDL_GetCurrentVideoDriver();
  const std::string driver = video ? video : "";
  // Nothing is shown on these drivers: a GL there is a software one at best.
  if (choice == RendererChoice::Auto && (driver == "offscreen" || driver == "dummy")) choice = RendererChoice::Software;
  if (choice != RendererChoice::Software) {
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    if (impl_->renderer && choice == RendererChoice::Auto) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(impl_->renderer, &info);
      const std::string name = info.name ? info.name : "";
      if (name.rfind("opengl", 0) == 0) {
        const std::string gl = GlRendererString();
        if (IsSoftwareGl(gl)) {
          // A GL rasterised on the CPU costs several times the software
          // renderer per frame; the window is made anew without GL.
          Log::Info("window: " + gl + " is not a GPU; drawing with the software renderer");
          impl_->CloseWindow();
          if (!make_window()) return fail(std::string("cannot open a window: ") + SDL_GetError());
        }
      }
    }
    if (!impl_->renderer && choice == RendererChoice::Accelerated)
      Log::Warning(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing with the software renderer");
  }
  if (!impl_->renderer) {
    // Without it the software renderer draws through a GL texture, which is
    // slow when GL itself is software.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl_->renderer) return fail(std::string("cannot make a renderer: ") + SDL_GetError());
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(impl_->renderer, &info);
  impl_->renderer_name = info.name ? info.name : "";
  impl_->ui = std::make_unique<SdlUiRenderer>(impl_->renderer);
  impl_->ui->SetPictureCache(options_.picture_cache);
  // Desktop SDL starts with text input on; it follows the focused field.
  SDL_StopTextInput();
  impl_->text_input = false;
  Application::SetOpenUrlEnabled(true);
  RememberWindowed();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh);
  std::string size = std::to_string(impl_->windowed.w) + " x " + std::to_string(impl_->windowed.h);
  if (ow != impl_->windowed.w || oh != impl_->windowed.h)
    size += " (" + std::to_string(ow) + " x " + std::to_string(oh) + " pixels)";
  Log::Info("window: " + size + ", renderer " + impl_->renderer_name);
  return true;
}

int WindowHost::Run(World& world, std::function<void()> per_frame_input, std::function<bool()> should_quit) {
  PacedClock::Source source;
  // At rest the clock waits in SDL, so a click or a key ends the wait.
  source.wait_for_input = [](std::int64_t ns) {
    const auto ms = static_cast<int>(std::min<std::int64_t>((ns + 999'999) / 1'000'000, 1000));
    return SDL_WaitEventTimeout(nullptr, ms) == 1;
  };
  PacedClock clock(
      [] {
        const int fps = Application::TargetFrameRate();
        return fps > 0 ? fps : kDefaultFps;
      },
      std::move(source));
  return RunWithClock(world, clock, std::move(per_frame_input), std::move(should_quit));
}

int WindowHost::RunWithClock(World& world, Clock& clock, std::function<void()> per_frame_input,
                             std::function<bool()> should_quit) {
  if (!IsOpen()) {
    Log::Error("window host: the window is not open");
    return 1;
  }
  world_ = &world;
  router_ = std::make_unique<PointerRouter>(world.root());
  keys_ = std::make_unique<KeyboardFocus>(world.root(), *router_);
  impl_->pointer = Impl::Pointer::None;
  quit_ = false;
  FrameLoop loop(world, clock);
  // A little under the period, so a clock at exactly the draw rate draws
  // every frame.
  const std::int64_t draw_period =
      options_.max_draw_rate > 0 ? 1'000'000'000 / options_.max_draw_rate - 1'000'000 : 0;
  std::int64_t last_draw = -1;
  // Events read up to the last draw: none since, and that draw changed
  // nothing on screen, is a picture at rest; the clock then wakes once per
  // draw rather than once per frame (see PacedClock).
  std::int64_t events_at_draw = -1;
  while (!quit_) {
    loop.Step([&] {
      if (event_source_) event_source_();
      HandleEvents(world);
      if (per_frame_input) per_frame_input();
    });
    UpdateTextInput();
    const bool due = last_draw < 0 || loop.now_ns() - last_draw >= draw_period;
    if (impl_->events != events_at_draw) clock.EndRest();
    if (due) {
      const bool drew = !impl_->minimized && DrawFrame(world, true);
      last_draw = loop.now_ns();
      if (!drew && impl_->events == events_at_draw && draw_period > 0)
        clock.RestUntil(last_draw + draw_period);
      else
        clock.EndRest();
      events_at_draw = impl_->events;
    }
    Application::ReapOpeners();
    if (Application::QuitRequested()) quit_ = true;
    if (should_quit && should_quit()) quit_ = true;
  }
  SaveState();
  return 0;
}

bool WindowHost::IsFullscreen() const {
  return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowHost::SetFullscreen(bool on) {
  if (!impl_->window || on == IsFullscreen()) return;
  if (on) RememberWindowed();
  // The desktop's own mode: no mode switch, the canvas letterboxed in it.
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("window: full screen refused: ") + SDL_GetError());
    return;
  }
  // Without a window manager to restore it, the window would keep the
  // screen's size.
  if (!on && impl_->windowed.w > 0 && impl_->windowed.h > 0) SetGeometry(impl_->windowed);
}

WindowBox WindowHost::Geometry() const {
  WindowBox box;
  if (!impl_->window) return box;
  SDL_GetWindowPosition(impl_->window, &box.x, &box.y);
  SDL_GetWindowSize(impl_->window, &box.w, &box.h);
  return box;
}

WindowBox WindowHost::WindowedGeometry() const { return impl_->windowed; }

void WindowHost::SetGeometry(const WindowBox& box) {
  if (!impl_->window || box.w <= 0 || box.h <= 0) return;
  SDL_SetWindowPosition(impl_->window, box.x, box.y);
  SDL_SetWindowSize(impl_->window, box.w, box.h);
}

void WindowHost::RememberWindowed() {
  if (!impl_->window) return;
  const Uint32 flags = SDL_GetWindowFlags(impl_->window);
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
  impl_->windowed = Geometry();
}

void WindowHost::SaveState() {
  if (options_.state_file.empty() || !impl_->window) return;
  RememberWindowed();
  std::string error;
  if (impl_->windowed.w > 0 && impl_->windowed.h > 0 && !SaveWindowBox(options_.state_file, impl_->windowed, &error))
    Log::Warning("window: its size and place are not kept: " + error);
}

void WindowHost::RequestQuit() { quit_ = true; }

void WindowHost::HandleEvents(World& world) {
  PointerRouter& router = *router_;
  auto set_paused = [&](bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
      router.Cancel();
      keys_->Cancel();
      impl_->pointer = Impl::Pointer::None;
    }
    world.SetPaused(paused);
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ++impl_->events;
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        quit_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        set_paused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        set_paused(false);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            set_paused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            set_paused(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            impl_->minimized = true;
            break;
          case SDL_WINDOWEVENT_MOVED:
            RememberWindowed();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            RememberWindowed();
            impl_->redraw = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            impl_->minimized = false;
            impl_->redraw = true;  // the system may have lost what the window showed
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        impl_->mouse = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        const Vec2 p = impl_->ToCanvas(impl_->mouse);
        if (e.type == SDL_MOUSEBUTTONDOWN && impl_->pointer == Impl::Pointer::None && !keys_->IsHolding()) {
          impl_->pointer = Impl::Pointer::Mouse;
          keys_->PointerUsed();
          router.Down(p);
        } else if (e.type == SDL_MOUSEBUTTONUP && impl_->pointer == Impl::Pointer::Mouse) {
          impl_->pointer = Impl::Pointer::None;
          router.Up(p);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        impl_->mouse = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        if (impl_->pointer == Impl::Pointer::Mouse) router.Move(impl_->ToCanvas(impl_->mouse));
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float notches = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        router.Wheel(impl_->ToCanvas(impl_->mouse), notches);
        break;
      }
      case SDL_FINGERDOWN:
        if (impl_->pointer != Impl::Pointer::None || keys_->IsHolding()) break;
        impl_->pointer = Impl::Pointer::Finger;
        keys_->PointerUsed();
        impl_->finger = e.tfinger.fingerId;
        router.Down(impl_->ToCanvas(impl_->FingerToWindow(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERMOTION:
        if (impl_->pointer == Impl::Pointer::Finger && e.tfinger.fingerId == impl_->finger)
          router.Move(impl_->ToCanvas(impl_->FingerToWindow(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERUP:
        if (impl_->pointer == Impl::Pointer::Finger && e.tfinger.fingerId == impl_->finger) {
          impl_->pointer = Impl::Pointer::None;
          router.Up(impl_->ToCanvas(impl_->FingerToWindow(e.tfinger.x, e.tfinger.y)));
        }
        break;
      case SDL_KEYDOWN: {
        // A held key repeats: not a new press.
        if (e.key.repeat) break;
        const SDL_Scancode code = e.key.keysym.scancode;
        if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK || e.key.keysym.sym == SDLK_AC_BACK) {
          Input::PressKey(KeyCode::Escape);
          break;
        }
        if (code == SDL_SCANCODE_F11) {
          SetFullscreen(!IsFullscreen());
          break;
        }
        if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) Input::PressKey(KeyCode::Return);
        if (code == SDL_SCANCODE_BACKSPACE) Input::PressKey(KeyCode::Backspace);
        if (code == SDL_SCANCODE_SPACE) Input::PressKey(KeyCode::Space);
        if (const std::optional<NavKey> key = NavKeyOf(code))
          keys_->KeyDown(*key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
        break;
      }
      case SDL_KEYUP:
        if (const std::optional<NavKey> key = NavKeyOf(e.key.keysym.scancode)) keys_->KeyUp(*key);
        break;
      case SDL_TEXTINPUT:
        router.TypeText(e.text.text);
        break;
      case SDL_RENDER_DEVICE_RESET:
      case SDL_RENDER_TARGETS_RESET:
        // Every texture (or the pictures scaled on the device) is gone; the
        // caches are refilled.
        impl_->ui = std::make_unique<SdlUiRenderer>(impl_->renderer);
        impl_->ui->SetPictureCache(options_.picture_cache);
        impl_->redraw = true;
        break;
      default:
        break;
    }
  }
}

void WindowHost::UpdateTextInput() {
  InputField* field = router_ ? router_->focused() : nullptr;
  if (field && !impl_->text_input) {
    const Rect r = WorldRect(field->gameObject());
    const Vec2 a = CanvasToWindow({r.x, r.y}), b = CanvasToWindow({r.x + r.w, r.y + r.h});
    SDL_Rect area{static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x - a.x),
                  static_cast<int>(b.y - a.y)};
    SDL_SetTextInputRect(&area);
    SDL_StartTextInput();
    impl_->text_input = true;
  } else if (!field && impl_->text_input) {
    SDL_StopTextInput();
    impl_->text_input = false;
  }
}

bool WindowHost::DrawFrame(World& world, bool present) {
  int ow = 1, oh = 1;
  SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh);
  std::optional<Rect> ring;
  if (keys_) {
    keys_->Validate();
    ring = keys_->RingRect();
  }
  const auto same_ring = [](const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h);
  };
  // A frame like the one on screen (the same draws, the focus ring where it
  // was) is neither drawn nor presented; a capture always draws (it reads
  // the frame back).
  const bool force = impl_->redraw || !present || !same_ring(ring, impl_->drawn_ring);
  // The software renderer draws into the window's own surface, which keeps
  // its pixels between presents. The ring is drawn over the whole frame:
  // with one showing, a change redraws the whole frame rather than its
  // rectangle (the ring would otherwise be blended twice outside it).
  impl_->ui->SetOutputKept(impl_->renderer_name == "software" && !ring);
  const bool drew = impl_->ui->Draw(world.root(), ow, oh, Time::timeNs(), force);
  impl_->redraw = false;
  if (!drew) return false;
  if (ring) DrawFocusRing(impl_->renderer, FitCanvas(ow, oh), *ring);
  impl_->drawn_ring = ring;
  if (!present) return true;
  SDL_RenderPresent(impl_->renderer);
  ++impl_->presented;
  return true;
}

std::int64_t WindowHost::presented_frames() const { return impl_->presented; }

std::optional<PixelImage> WindowHost::Capture() {
  if (!IsOpen() || !world_) return std::nullopt;
  DrawFrame(*world_, false);
  PixelImage image;
  SDL_GetRendererOutputSize(impl_->renderer, &image.width, &image.height);
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // The back buffer is undefined after presenting: read first.
  const int rc = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                                      image.width * 4);
  SDL_RenderPresent(impl_->renderer);
  ++impl_->presented;
  if (rc != 0) {
    Log::Warning(std::string("window: cannot read the frame back: ") + SDL_GetError());
    return std::nullopt;
  }
  return image;
}

bool WindowHost::SaveScreenshot(const std::string& path, std::string* error) {
  std::optional<PixelImage> image = Capture();
  if (!image) {
    if (error) *error = "cannot capture the window for " + path;
    return false;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->rgba.data(), image->width, image->height, 32,
                                                            image->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = "cannot capture the window for " + path + ": " + SDL_GetError();
    return false;
  }
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok && error) *error = "cannot write " + path + ": " + IMG_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

Vec2 WindowHost::CanvasToWindow(Vec2 canvas) const {
  if (!IsOpen()) return canvas;
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh);
  const Vec2 px = engine::CanvasToScreen(FitCanvas(ow, oh), canvas);
  return {px.x * static_cast<float>(ww) / static_cast<float>(std::max(1, ow)),
          px.y * static_cast<float>(wh) / static_cast<float>(std::max(1, oh))};
}

namespace {
bool Push(SDL_Event& e) {
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}
}  // namespace

bool WindowHost::PushMouseButton(int x, int y, bool down, int button) {
  if (!IsOpen() || button < 1 || button > 3) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(impl_->window);
  e.button.button = static_cast<Uint8>(button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_RIGHT);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return Push(e);
}

bool WindowHost::PushMouseMotion(int x, int y, bool button_held) {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(impl_->window);
  e.motion.state = button_held ? SDL_BUTTON_LMASK : 0;
  e.motion.x = x;
  e.motion.y = y;
  return Push(e);
}

bool WindowHost::PushMouseWheel(int notches) {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(impl_->window);
  e.wheel.y = notches;
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return Push(e);
}

bool WindowHost::PushFinger(float x, float y, std::int64_t finger, int phase) {
  if (!IsOpen() || phase < 0 || phase > 2) return false;
  SDL_Event e{};
  e.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = phase == 2 ? 0.0f : 1.0f;
  e.tfinger.windowID = SDL_GetWindowID(impl_->window);
  return Push(e);
}

namespace {
bool PushKeyEvent(SDL_Window* window, std::string_view key_name, bool down, bool shift, bool repeat) {
  if (!window) return false;
  const SDL_Scancode code = SDL_GetScancodeFromName(std::string(key_name).c_str());
  if (code == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  return Push(e);
}
}  // namespace

bool WindowHost::PushKeyDown(std::string_view key_name, bool shift, bool repeat) {
  return IsOpen() && PushKeyEvent(impl_->window, key_name, true, shift, repeat);
}

bool WindowHost::PushKeyUp(std::string_view key_name) {
  return IsOpen() && PushKeyEvent(impl_->window, key_name, false, false, false);
}

bool WindowHost::PushKey(std::string_view key_name, bool shift) {
  return PushKeyDown(key_name, shift) && PushKeyUp(key_name);
}

bool WindowHost::PushText(std::string_view utf8) {
  if (!IsOpen()) return false;
  // An event holds at most 31 bytes: split between code points.
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t n = std::min<std::size_t>(utf8.size() - i, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    while (i + n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) --n;
    if (n == 0) return false;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(impl_->window);
    std::memcpy(e.text.text, utf8.data() + i, n);
    if (!Push(e)) return false;
    i += n;
  }
  return true;
}

bool WindowHost::PushFocus(bool gained) {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(impl_->window);
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return Push(e);
}

bool WindowHost::PushQuit() {
  if (!IsOpen()) return false;
  SDL_Event e{};
  e.type = SDL_QUIT;
  return Push(e);
}

}  // namespace engine
