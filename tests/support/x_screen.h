#pragma once
// What an X server of the test's own shows, read back from the server
// itself (every window as drawn, not one renderer's frame), and a window
// manager started on it.
#include <memory>
#include <string>

#include "engine/ui/sprite.h"
#include "support/child_process.h"

namespace testing_support {

// The whole screen, RGBA; width 0 when it cannot be read.
engine::PixelImage GrabScreen(const std::string& display);

// Whether a window manager has announced itself on the display
// (_NET_SUPPORTING_WM_CHECK on the root window).
bool HasWindowManager(const std::string& display);

// A window manager (Debian's openbox) on the display, stopped when
// destroyed; why_not() says why there is none.
class WindowManager {
public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ok() const { return child_ && why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }

private:
  std::unique_ptr<ChildProcess> child_;
  std::string why_not_;
};

}  // namespace testing_support
