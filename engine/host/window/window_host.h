#pragma once
// The window host: an SDL2 window in portrait that draws the world's user
// interface (a frame in which nothing visible changed is neither drawn nor
// presented) and turns mouse, touch, keys and window events into the
// engine's input.
//
//  - left mouse button and the first finger: presses, moves and releases
//    through a PointerRouter (canvas letterboxed into the window); the wheel
//    scrolls the scroll view under the mouse;
//  - right and middle buttons do nothing;
//  - Escape and the Android Back key: KeyCode::Escape (Back); Return,
//    Backspace and Space their keys; Tab, Shift+Tab, Space, Enter, the
//    arrows, Page Up/Down, Home, End and Backspace go to a KeyboardFocus
//    (see engine/ui/keyboard_focus.h), whose ring is drawn over the frame;
//    a held key's auto-repeat is dropped; typed text goes to the focused
//    input field (text input is on only while one is focused);
//  - F11: full screen on the window's screen, and back (the canvas stays
//    letterboxed);
//  - focus lost or the app sent to the background: world.SetPaused(true)
//    (a held press is cancelled); focus back or foreground: SetPaused(false);
//  - the window closed (SDL_QUIT), RequestQuit, Application::Quit or
//    should_quit: the loop ends after the frame.
// Only SDL's video and events subsystems are used, and its audio subsystem
// once StartAudio is called.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/rect_layout.h"
#include "engine/host/window/window_state.h"
#include "engine/ui/sprite.h"

namespace engine {

class FrameLoop;

class AudioMixer;
class Clock;
class KeyboardFocus;
class PointerRouter;
class SdlAudioOutput;
class SessionRecorder;
class World;

enum class RendererChoice {
  Auto,         // accelerated when a GPU drives it, else software
  Software,     // SDL's software renderer
  Accelerated,  // SDL's accelerated renderer, even on a software GL
};

struct WindowOptions {
  int width = 540;  // window coordinates; used without a state_file
  int height = 960;
  std::string title;  // empty: Application::ProductName()
  bool resizable = true;
  // A PNG for the window's icon; empty: none.
  std::string icon_path;
  // Where the window's size and position are kept between runs (see
  // window_state.h; DefaultWindowStateFile()): read at Open, written when a
  // run ends. Empty: the window opens centred at width x height and nothing
  // is kept.
  std::string state_file;
  // CATTRANSLATOR_RENDERER=software|accelerated|auto replaces Auto.
  RendererChoice renderer = RendererChoice::Auto;
  // Frames drawn per second at most, whatever rate the world steps at (the
  // app asks for 300 steps a second; drawing each would keep a core busy
  // for nothing a display can show). 0: draw every frame.
  int max_draw_rate = 60;
  // Where pictures drawn smaller than their files are kept at that size
  // between runs (SdlUiRenderer::SetPictureCache); empty: nowhere.
  std::string picture_cache;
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

  // Runs frames paced by a real clock (a PacedClock) at
  // Application::TargetFrameRate() (60 when unset) until quit. While the
  // picture is at rest (a draw changed nothing and no event came since), the
  // frames up to the next draw run back to back on one wake, each at its
  // own time; an event ends the wait. per_frame_input runs in every frame's input
  // step, after the window's events; should_quit is asked after each frame
  // is drawn. Returns 0, or 1 when the window is not open. The world must
  // outlive the host's later Capture and SaveScreenshot calls.
  int Run(World& world, std::function<void()> per_frame_input = {}, std::function<bool()> should_quit = {});
  // Runs in every frame's input step before the window's events are read
  // (a scenario queues its window events there, so they count in the same
  // frame: with a source, the events are read in every frame, a rest's
  // frames handed out back to back too). next_time tells when it next has
  // something (INT64_MAX: nothing), so the window does not sleep past it.
  void SetEventSource(std::function<void()> source, std::function<std::int64_t()> next_time = {}) {
    event_source_ = std::move(source);
    event_source_next_ = std::move(next_time);
  }
  // Told of every input the window passes to the app, a stall of its clock
  // and, once a frame, the frame's start (nullptr: nobody). Not owned.
  void SetRecorder(SessionRecorder* recorder) { recorder_ = recorder; }
  // Waits up to ns for an event in the window's queue (input, or the wake
  // of work posted from another thread while the window runs); true when
  // one is there. The window's clock waits in it at rest. A wait no longer
  // than a picture's period only sleeps and says false: what came meanwhile
  // is read by the next frame. 0 asks without waiting.
  static bool WaitForEvent(std::int64_t ns);
  // The same loop on any clock (tests use a virtual one).
  int RunWithClock(World& world, Clock& clock, std::function<void()> per_frame_input = {},
                   std::function<bool()> should_quit = {});
  // Ends the running loop after the current frame.
  void RequestQuit();
  // How the last run ended: "closed" (the window was closed), "terminated"
  // (the system asked: SIGTERM, SIGINT), "app" (Application::Quit); empty
  // when the caller ended it (should_quit, RequestQuit).
  const std::string& ended_by() const { return ended_by_; }

  // Frames presented so far (a frame in which nothing visible changed
  // presents nothing).
  std::int64_t presented_frames() const;
  // Draws that walked the scene so far: a draw while the world's model
  // version is the one the frame on screen was listed at does not.
  std::int64_t listed_frames() const;

  // Draws the world of the current (or last) run as it stands, reads the
  // frame back before presenting it and returns it (nullopt: no window or
  // world, or the read failed).
  std::optional<PixelImage> Capture();
  // Capture written as a PNG.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

  // Plays the mixer through the sound card until the host is destroyed
  // (the mixer must outlive it). False, after a warning, when the card is
  // SDL's silent stand-in.
  bool StartAudio(AudioMixer& mixer);

  // The router of the current (or last) run; nullptr before the first.
  PointerRouter* router() { return router_.get(); }
  // The keyboard focus of the current (or last) run; nullptr before the
  // first.
  KeyboardFocus* keys() { return keys_.get(); }
  bool IsPaused() const { return paused_; }
  bool IsFullscreen() const;
  // Turns full screen on or off (what F11 does).
  void SetFullscreen(bool on);
  // Shows the window over the others, restored if it was minimized (a
  // second copy of the app asked for it).
  void BringToFront();
  // The window's position and size in window coordinates, as the system
  // reports them now.
  WindowBox Geometry() const;
  // The position and size the state file gets: the window's as last seen
  // out of full screen and unmaximized.
  WindowBox WindowedGeometry() const;
  // Moves and resizes the window as a user dragging it would (window
  // coordinates).
  void SetGeometry(const WindowBox& box);
  // Window coordinates of a canvas point at the window's present size.
  Vec2 CanvasToWindow(Vec2 canvas) const;

  // Queues real SDL events as the system would send them (for tests and
  // automation); they are handled in the next frame's input step. Window
  // coordinates; fingers in 0 to 1 of the window. False when SDL refused.
  // button: 1 left, 2 middle, 3 right.
  bool PushMouseButton(int x, int y, bool down, int button = 1);
  bool PushMouseMotion(int x, int y, bool button_held);
  // The system saying the window's pixels were uncovered (and may be lost).
  bool PushExpose();
  bool PushMouseWheel(int notches);
  bool PushFinger(float x, float y, std::int64_t finger, int phase);  // phase: 0 down, 1 motion, 2 up
  // An SDL key name ("Escape", "AC Back", "Return", "Backspace", "Space",
  // "Tab", "Up", "F11"): down then up. With `shift`, the Shift key is held.
  bool PushKey(std::string_view key_name, bool shift = false);
  // One edge of a key; `repeat` marks a held key's auto-repeat.
  bool PushKeyDown(std::string_view key_name, bool shift = false, bool repeat = false);
  bool PushKeyUp(std::string_view key_name);
  bool PushText(std::string_view utf8);
  bool PushFocus(bool gained);
  bool PushQuit();
  // The user closing the window: its close, then the quit that follows.
  bool PushClose();

private:
  struct Impl;
  void HandleEvents(World& world);
  // True when it drew (nothing visible changed and no redraw was due: false).
  bool DrawFrame(World& world, bool present);
  // The frame a rest after a draw that changed nothing lasts until: the
  // next draw, or, when the model stood since the draw before, the world's
  // next wake (at most a second on), the next scripted event or the
  // caret's next blink, whichever comes first.
  std::int64_t RestEnd(const FrameLoop& loop, std::int64_t next_draw, bool model_stood) const;
  void UpdateTextInput();
  void RememberWindowed();
  void SaveState();

  WindowOptions options_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<PointerRouter> router_;
  std::unique_ptr<SdlAudioOutput> audio_;
  std::function<void()> event_source_;
  std::function<std::int64_t()> event_source_next_;
  SessionRecorder* recorder_ = nullptr;
  std::unique_ptr<KeyboardFocus> keys_;
  World* world_ = nullptr;
  bool quit_ = false;
  std::string ended_by_;
  bool paused_ = false;
};

}  // namespace engine
