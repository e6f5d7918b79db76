/*
 * Reads an X display as a separate client and runs openbox on it. GrabScreen() and
 * HasWindowManager() each open a connection of their own and close it before returning, so they
 * share no state. WindowManager starts its child process, then polls HasWindowManager() until the
 * announcement appears or the time runs out.
 */
#include "support/x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "support/x_server.h"

namespace testing_support {

engine::PixelImage GrabScreen(const std::string& display) {
  engine::PixelImage image;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return image;
  const Window root = DefaultRootWindow(x);
  XWindowAttributes attributes;
  XGetWindowAttributes(x, root, &attributes);
  if (XImage* shot = XGetImage(x, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
    image.width = attributes.width;
    image.height = attributes.height;
    // Widened before multiplying, so the byte count is not computed in int.
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
      for (int px = 0; px < image.width; ++px) {
        const unsigned long pixel = XGetPixel(shot, px, y);
        // Four bytes per pixel, row by row: at width 600, pixel (2, 1) starts at (600 + 2) * 4 =
        // 2408.
        const std::size_t i = (static_cast<std::size_t>(y) * image.width + px) * 4;
        // The shifts fit a layout with red in bits 16-23, green in 8-15 and blue in 0-7: 0x3366CC
        // gives 51, 102, 204.
        image.rgba[i] = static_cast<std::uint8_t>((pixel & shot->red_mask) >> 16);
        image.rgba[i + 1] = static_cast<std::uint8_t>((pixel & shot->green_mask) >> 8);
        image.rgba[i + 2] = static_cast<std::uint8_t>(pixel & shot->blue_mask);
        image.rgba[i + 3] = 255;
      }
    XDestroyImage(shot);
  }
  XCloseDisplay(x);
  return image;
}

bool HasWindowManager(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  bool named = false;
  // True asks only for an existing atom: None means no client has ever used the name, so nothing
  // can be announced.
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands 32-bit property items back as longs, hence the cast to Window.
    if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) == Success)
      named = type == XA_WINDOW && items == 1 && data && *reinterpret_cast<Window*>(data) != None;
    if (data) XFree(data);
  }
  XCloseDisplay(x);
  return named;
}

WindowManager::WindowManager(const std::string& display) {
  const std::string openbox = FindOnPath("openbox");
  if (openbox.empty()) {
    why_not_ = "openbox is not installed (tools/setup.sh installs it)";
    return;
  }
  ChildOptions options;
  options.environment = {"DISPLAY=" + display, "HOME=/nonexistent", "PATH=/usr/bin:/bin"};
  options.merge_stderr = true;
  child_ = std::make_unique<ChildProcess>(std::vector<std::string>{openbox, "--sm-disable"}, options);
  if (!child_->ok()) {
    why_not_ = "openbox did not start: " + child_->why_not();
    return;
  }
  // Announced once it manages the screen (a generous limit: a busy machine).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!HasWindowManager(display)) {
    if (std::chrono::steady_clock::now() > deadline) {
      // child_ is kept, so ok() is false but the destructor still stops the process.
      why_not_ = "openbox did not announce itself within 60 s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

WindowManager::~WindowManager() {
  // child_ is null when openbox was not found.
  if (child_ && child_->ok()) {
    child_->Signal(SIGTERM);
    child_->Wait(std::chrono::seconds(20));
  }
}

}  // namespace testing_support
