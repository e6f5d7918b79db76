#pragma once
// The exit statuses of cattranslator (docs/exit-status.md).
namespace app {

enum ExitStatus : int {
  kExitOk = 0,            // the run ended normally (also --help, --version)
  kExitEventFailed = 1,   // headless: a scenario event failed (its error line names it)
  kExitCannotStart = 2,   // the command line, a settings file, the scenario, the configuration
                          // record, the preference store or the display: nothing ran
  kExitNotSaved = 3,      // the run ended, but a preference write failed: progress was lost
};

}  // namespace app
