#pragma once
// The window host: an SDL2 window in portrait that draws the world's user
// interface every frame and turns mouse, touch, keys and window events into
// the engine's input.
//
//  - left mouse button and the first finger: presses, moves and releases
//    through a PointerRouter (canvas letterboxed into the window); the wheel
//    scrolls the scroll view under the mouse;
//  - Escape and the Android Back key: KeyCode::Escape (Back); Return,
//    Backspace and Space their keys; typed text goes to the focused input
//    field (text input is on only while one is focused);
//  - focus lost or the app sent to the background: world.SetPaused(true)
//    (a held press is cancelled); focus back or foreground: SetPaused(false);
//  - the window closed (SDL_QUIT), RequestQuit, Application::Quit or
//    should_quit: the loop ends after the frame.
// Only SDL's video and events subsystems are used.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/rect_transform.h"
#include "engine/ui/sprite.h"

namespace engine {

class Clock;
class PointerRouter;
class World;

enum class RendererChoice {
  Auto,         // accelerated when a GPU drives it, else software
  Software,     // SDL's software renderer
  Accelerated,  // SDL's accelerated renderer, even on a software GL
};

struct WindowOptions {
  int width = 540;  // window coordinates
  int height = 960;
  std::string title;  // empty: Application::ProductName()
  bool resizable = true;
  // CATTRANSLATOR_RENDERER=software|accelerated|auto replaces Auto.
  RendererChoice renderer = RendererChoice::Auto;
  // Frames drawn per second at most, whatever rate the world steps at (the
  // app asks for 300 steps a second; drawing each would keep a core busy
  // for nothing a display can show). 0: draw every frame.
  int max_draw_rate = 60;
};

class WindowHost {
public:
  explicit WindowHost(WindowOptions options = {});
  // Closes the window and releases the video subsystem.
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Initialises SDL video and events, opens the window and its renderer.
  // False with a message (no display, no renderer).
  bool Open(std::string* error);
  bool IsOpen() const;
  // "software", "opengl", ...; empty until open.
  std::string RendererName() const;

  // Runs frames paced by a real clock at Application::TargetFrameRate()
  // (60 when unset) until quit. per_frame_input runs in every frame's input
  // step, after the window's events; should_quit is asked after each frame
  // is drawn. Returns 0, or 1 when the window is not open. The world must
  // outlive the host's later Capture and SaveScreenshot calls.
  int Run(World& world, std::function<void()> per_frame_input = {}, std::function<bool()> should_quit = {});
  // The same loop on any clock (tests use a virtual one).
  int RunWithClock(World& world, Clock& clock, std::function<void()> per_frame_input = {},
                   std::function<bool()> should_quit = {});
  // Ends the running loop after the current frame.
  void RequestQuit();

  // Draws the world of the current (or last) run as it stands, reads the
  // frame back before presenting it and returns it (nullopt: no window or
  // world, or the read failed).
  std::optional<PixelImage> Capture();
  // Capture written as a PNG.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

  // The router of the current (or last) run; nullptr before the first.
  PointerRouter* router() { return router_.get(); }
  bool IsPaused() const { return paused_; }
  // Window coordinates of a canvas point at the window's present size.
  Vec2 CanvasToWindow(Vec2 canvas) const;

  // Queues real SDL events as the system would send them (for tests and
  // automation); they are handled in the next frame's input step. Window
  // coordinates; fingers in 0 to 1 of the window. False when SDL refused.
  bool PushMouseButton(int x, int y, bool down);
  bool PushMouseMotion(int x, int y, bool button_held);
  bool PushMouseWheel(int notches);
  bool PushFinger(float x, float y, std::int64_t finger, int phase);  // phase: 0 down, 1 motion, 2 up
  // An SDL key name: "Escape", "AC Back", "Return", "Backspace", "Space".
  bool PushKey(std::string_view key_name);
  bool PushText(std::string_view utf8);
  bool PushFocus(bool gained);
  bool PushQuit();

private:
  struct Impl;
  void HandleEvents(World& world);
  void DrawFrame(World& world, bool present);
  void UpdateTextInput();

  WindowOptions options_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<PointerRouter> router_;
  World* world_ = nullptr;
  bool quit_ = false;
  bool paused_ = false;
};

}  // namespace engine
