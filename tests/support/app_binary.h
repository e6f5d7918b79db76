#pragma once
// The app's binary run as a user runs it, through the shell, inside this
// process's sandbox (support/sandbox.h): its own folders, no sound card,
// every default server at a closed port.
#include <chrono>
#include <string>

namespace testing_support {

struct BinaryRun {
  int status = -1;  // the exit status; -1 when it was killed or did not end
  std::string out;  // what it printed (see RunBinary)
};

// Runs "PREFIX CT_BINARY ARGS REDIRECT" with /bin/sh after the sandbox's
// environment, so that a prefix's own `env NAME=value`, `cd DIR &&` or
// `ulimit` still applies. By default standard error is in `out` too. A run
// that outlasts the timeout is killed and fails.
BinaryRun RunBinary(const std::string& args, const std::string& prefix = "", const std::string& redirect = "2>&1",
                    std::chrono::seconds timeout = std::chrono::seconds(300));

// A display number no X server listens on: with SDL_VIDEODRIVER=offscreen
// the window app runs off screen on it.
std::string DeadDisplay();

}  // namespace testing_support
