#pragma once
// Application information and services, each part in a file of its own:
// the build's identity and platform (identity.cpp); the system language,
// the data folder, the target frame rate and quitting (application.cpp);
// the assets folder (assets_folder.cpp); network reachability
// (reachability.cpp, its rule in reachability.h); opening an address with
// the system (address_opener.cpp).
// Main thread only.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/reachability.h"

namespace engine {

class Application {
public:
  // From the build.
  static const std::string& ProductName();
  static const std::string& Version();
  static const std::string& PackageId();
  // "LinuxPlayer" on Linux.
  static const std::string& PlatformName();

  // The override when one is set, else SystemLanguageFromLocale().
  static std::string SystemLanguage();
  // Empty clears the override.
  static void SetSystemLanguage(std::string language);

  // The persistent data folder the host chose; empty until it sets one.
  static const std::string& PersistentDataPath();
  static void SetPersistentDataPath(std::string path);

  // The folder the host set; else $CATTRANSLATOR_ASSETS when set, else the
  // source tree's assets folder when it exists, else the installed one.
  static std::string AssetsDir();
  static void SetAssetsDir(std::string path);

  // Frames per second the host aims for; -1 (the default) lets it choose.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);

  // Asks the host to end the run after the current frame; traces "quit".
  static void Quit();
  static bool QuitRequested();

  // The override when set, else the machine's state (read at most once per
  // second of real time).
  static NetworkReachability InternetReachability();
  static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);
  // What the system's interfaces say, whatever the override (asked again
  // at most once a second).
  static NetworkReachability SystemReachability();
  static bool HasReachabilityOverride();

  // Traces "open URL <url>" and, when the opener is enabled, starts the
  // system's opener with the url as its one argument (no shell). An empty
  // url, one starting with '-' or one with control characters is refused
  // with a warning line and nothing else. Returns false when refused or
  // when the opener could not be started. An opener that cannot be started,
  // or that ends with a non-zero status or by a signal within the verdict
  // time of its start, is a failure: an error line, then the failure
  // listener. One that fails later has handed the address on by then (an
  // opener may wait for the browser it started): a warning line only.
  static bool OpenURL(const std::string& url);
  // Off by default (headless runs only trace); the window host enables it.
  static void SetOpenUrlEnabled(bool enabled);
  static bool OpenUrlEnabled();
  // The program started for an address, looked up on PATH: "xdg-open".
  static void SetOpenUrlCommand(std::string command);
  // Told of each failed opening (see OpenURL), on the main thread, from
  // OpenURL or ReapOpeners: possibly outside a frame, so a listener that
  // changes the scene posts that work (MainThread::Post). Empty: none.
  struct OpenUrlFailure {
    // What was missing, when the opener says: the opener itself (it cannot
    // start), or a program to hand the address to (xdg-open's status 3,
    // "a required tool could not be found": no web browser).
    enum class Missing { Nothing, Opener, Handler };
    std::string url;     // the address handed to the opener
    std::string reason;  // "xdg-open exited with status 3", "cannot start xdg-open: ..."
    Missing missing = Missing::Nothing;
  };
  static void SetOpenUrlFailureListener(std::function<void(const OpenUrlFailure& failure)> listener);
  // How long after its start an opener's failure counts as the address not
  // opening (real time; 10 s unless set).
  static void SetOpenerVerdictTime(std::chrono::milliseconds time);
  // Whether an opener still runs within its verdict time: its outcome is
  // due, so a host at rest should look again soon (ReapOpeners).
  static bool OpenerVerdictPending();
  // While opening is enabled, an address of `scheme` (as "market") that
  // nothing on the system opens goes through `rewrite` first (an info line
  // says so); an empty result leaves it as it was. One rewrite per scheme.
  static void SetSchemeFallback(std::string scheme, std::function<std::string(const std::string& url)> rewrite);
  // Whether the system has a handler for addresses of `scheme`: the query
  // program's answer to "query default x-scheme-handler/SCHEME" is not
  // empty (bounded to two seconds; a program that cannot start: none).
  static bool HasSchemeHandler(const std::string& scheme);
  // The program that answers that query, looked up on PATH: "xdg-mime".
  static void SetHandlerQueryCommand(std::string command);
  // Reaps openers that have exited, without waiting; returns how many are
  // still running. The frame loop calls it in every frame (and only it, so
  // that a failure is told at the same point of a frame in a replay).
  static int ReapOpeners();

  // What a recording keeps of openings, so that a replay's go alike: each
  // opening's start (the address, what was handed to the opener, and why
  // it could not start when it could not) and each failure an opener's
  // end was (within its verdict time or later).
  struct OpenerEvent {
    enum class Kind { Start, Failed, Late };
    Kind kind = Kind::Start;
    std::string url;     // Start: the address asked for
    std::string target;  // the address handed to the opener
    std::string reason;  // Start: why it could not start (empty: it started); else the failure
  };
  // Told of each start and failure as it happens (while opening is
  // enabled); empty: nobody.
  static void SetOpenerRecorder(std::function<void(const OpenerEvent& event)> recorder);
  // A replay: no opener is started. Each OpenURL takes the first of
  // `starts` for its address and goes as it went (the stand-in address's
  // info line, the failure to start); with none left it is only traced.
  static void ReplayOpeners(std::vector<OpenerEvent> starts);
  // A recorded failure of an opener's end, told at the next reap as it was.
  static void ReplayOpenerEnd(OpenerEvent end);
  // Waits until every opener has exited. For tests.
  static void WaitForOpenersForTest();

  // Clears every override and setting made through this class.
  static void Reset();

private:
  // Each part's share of Reset.
  static void ResetOpener();
  static void ResetReachability();
};

}  // namespace engine
