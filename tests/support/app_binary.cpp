/*
 * Runs the app's binary through the shell inside the sandbox and hands back its exit status and
 * output; when the sandbox or the shell cannot start, the output carries the reason and the status
 * stays -1.
 */
#include "support/app_binary.h"

#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/sandbox.h"

namespace testing_support {

BinaryRun RunBinary(const std::string& args, const std::string& prefix, const std::string& redirect,
                    std::chrono::seconds timeout) {
  BinaryRun run;
  const Sandbox& sandbox = TheSandbox();
  if (!sandbox.why_not.empty()) {
    run.out = "no sandbox: " + sandbox.why_not;
    return run;
  }
  const std::string command = SandboxShellPrefix() + prefix + CT_BINARY + " " + args + " " + redirect;
  ChildProcess shell({"/bin/sh", "-c", command});
  if (!shell.ok()) {
    run.out = shell.why_not();
    return run;
  }
  const auto status = shell.Wait(timeout);
  run.out = shell.transcript();
  if (status) run.status = *status;
  else run.out += "\n(the app was killed or did not end within " + std::to_string(timeout.count()) + " s)";
  return run;
}

std::string DeadDisplay() {
  // Starts between 4000 and 4999 by process id, so that test processes running side by side tend
  // to try different numbers.
  for (int n = 4000 + ::getpid() % 1000;; ++n)
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
}

}  // namespace testing_support
