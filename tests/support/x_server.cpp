#include "support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

XServer::XServer(int width, int height, int dpi) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    why_not_ = "Xvfb is not installed (Debian package xvfb)";
    return;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    why_not_ = "no pipe for Xvfb's display number";
    return;
  }
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // -noreset: by default the server resets when its last client leaves, and
  // a window opened again at once (the next run of a test) is then refused
  // ("x11 not available") while the reset is still going on under load.
  std::vector<std::string> args{xvfb,  "-displayfd", std::to_string(fds[1]),
                                "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                                "-dpi", std::to_string(dpi), "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = ::posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(fds[0]);
    why_not_ = "Xvfb did not start";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  // Bounded: a server that never gets ready fails the test, not hangs it.
  while (::poll(&p, 1, 20'000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty())
    why_not_ = "Xvfb did not report a display";
  else
    display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void XServer::UseForSdl() const {
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
}

}  // namespace testing_support
