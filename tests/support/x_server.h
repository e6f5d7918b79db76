#pragma once
// An X server of the test's own (Xvfb) on a free display, for tests of the
// real window. Tests skip with why_not() when it cannot start.
#include <string>

namespace testing_support {

// The full path of an executable found on PATH, or "".
std::string FindOnPath(const std::string& program);

// Started with -displayfd, so that it picks the display number itself and
// says when it is ready (within 20 s, or the test fails instead of hanging).
// Stopped when destroyed.
class XServer {
public:
  // A 600 x 1000 screen at 96 dots per inch, or another size and density.
  XServer(int width = 600, int height = 1000, int dpi = 96);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  const std::string& why_not() const { return why_not_; }
  // Points this process's SDL at this server (DISPLAY, the x11 video
  // driver); a window opened from here on shows on it.
  void UseForSdl() const;

private:
  int pid_ = -1;
  std::string display_;
  std::string why_not_;
};

}  // namespace testing_support
