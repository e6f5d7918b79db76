// The address opener: Application::OpenURL and what goes with it (the
// opener programs still running, their verdicts, the scheme stand-ins, a
// recording's and a replay's openings).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/base/json_error.h"
#include "engine/base/log.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

struct OpenerState {
  bool open_url_enabled = false;
  std::string open_url_command = "xdg-open";
  std::string handler_query_command = "xdg-mime";
  std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> scheme_fallbacks;
  struct Opener {
    pid_t pid = 0;
    std::string url;
    std::chrono::steady_clock::time_point started;
  };
  std::vector<Opener> openers;
  std::function<void(const Application::OpenUrlFailure&)> open_url_failure;
  std::chrono::milliseconds opener_verdict_time{10000};
  std::function<void(const Application::OpenerEvent&)> opener_recorder;
  bool replay_openers = false;
  std::vector<Application::OpenerEvent> replay_starts;  // in the order they came
  std::vector<Application::OpenerEvent> replay_ends;    // due at the next reap
};

OpenerState& State() {
  static OpenerState state;
  return state;
}

// Starts `command` (looked up on PATH) with `args`, no shell, standard
// input from /dev/null, standard output to `out_fd` (-1: /dev/null), the
// default dispositions of the signals the app ignores or blocks. An errno
// value, or 0.
int Spawn(const std::string& command, const std::vector<std::string>& args, int out_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Ignored signals (SIGPIPE, often) and the mask would pass to the child.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> words{command};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(pid, command.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Why url must not be handed to the opener, or empty when it may be.
std::string_view RefusalReason(std::string_view url) {
  if (url.empty()) return "it is empty";
  // The opener would take it for an option.
  if (url.front() == '-') return "it starts with '-'";
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "it contains control characters";
  }
  return {};
}

void Record(const Application::OpenerEvent& event) {
  // A copy: the recorder may set another.
  if (auto recorder = State().opener_recorder) recorder(event);
}

// What the machine lacks, as the failure's reason says (the same words in
// a replay of it), when the opener is xdg-open (by any path): xdg-open
// itself when it cannot be found, a program to hand the address to on its
// status 3 ("a required tool could not be found"). Another opener's
// statuses mean what it says they mean: nothing is assumed.
Application::OpenUrlFailure::Missing MissingOf(const std::string& reason) {
  using Missing = Application::OpenUrlFailure::Missing;
  const std::string& command = State().open_url_command;
  if (command != "xdg-open" && !command.ends_with("/xdg-open")) return Missing::Nothing;
  if (reason == "cannot start " + command + ": " + std::strerror(ENOENT)) return Missing::Opener;
  if (reason == command + " exited with status 3") return Missing::Handler;
  return Missing::Nothing;
}

// An address that did not open: an error line, then the listener.
void TellFailure(const std::string& url, const std::string& reason) {
  Log::Error("cannot open " + url + ": " + reason);
  // A copy: the listener may set another.
  if (auto listener = State().open_url_failure) listener({url, reason, MissingOf(reason)});
}

// A failure after the verdict time: the address was handed on by then.
void TellLateFailure(const std::string& url, const std::string& reason) {
  Log::Warning(reason + " a while after it was given " + url);
}

std::string StandInLine(std::string_view scheme, const std::string& other) {
  return "nothing opens " + std::string(scheme) + ": addresses here; opening " + other + " instead";
}

// An opener's end, by its wait status: a failure within the verdict time
// is the address not opening.
void OpenerEnded(const OpenerState::Opener& opener, int status) {
  OpenerState& state = State();
  const std::string& command = state.open_url_command;
  std::string reason;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    reason = command + " exited with status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    reason = command + " was ended by signal " + std::to_string(WTERMSIG(status));
  if (reason.empty()) return;
  using Kind = Application::OpenerEvent::Kind;
  const bool late = std::chrono::steady_clock::now() - opener.started > state.opener_verdict_time;
  Record({late ? Kind::Late : Kind::Failed, {}, opener.url, reason});
  if (late)
    TellLateFailure(opener.url, reason);
  else
    TellFailure(opener.url, reason);
}

// A replay's opening of url, as the recording says it went.
bool ReplayOpening(const std::string& url) {
  auto& starts = State().replay_starts;
  const auto it = std::find_if(starts.begin(), starts.end(), [&](const auto& e) { return e.url == url; });
  if (it == starts.end()) return true;  // a recording cut short: traced only
  const Application::OpenerEvent start = std::move(*it);
  starts.erase(it);
  if (start.target != url) Log::Info(StandInLine(url.substr(0, url.find(':')), start.target));
  if (start.reason.empty()) return true;
  TellFailure(start.target, start.reason);
  return false;
}

}  // namespace

bool Application::OpenURL(const std::string& url) {
  if (const std::string_view reason = RefusalReason(url); !reason.empty()) {
    Log::Warning("refusing to open URL " + QuoteForMessage(url) + ": " + std::string(reason));
    return false;
  }
  Log::Trace("open URL " + url);
  OpenerState& state = State();
  if (state.replay_openers) return ReplayOpening(url);
  if (!state.open_url_enabled) return true;

  // An address nothing here opens may have a stand-in that something does.
  std::string target = url;
  const std::size_t colon = url.find(':');
  if (colon != std::string::npos) {
    const std::string scheme = url.substr(0, colon);
    for (const auto& [fallback_scheme, rewrite] : state.scheme_fallbacks) {
      if (fallback_scheme != scheme || HasSchemeHandler(scheme)) continue;
      if (std::string other = rewrite(url); !other.empty() && RefusalReason(other).empty()) {
        Log::Info(StandInLine(scheme, other));
        target = std::move(other);
      }
    }
  }
  const std::string command = state.open_url_command;
  pid_t pid = 0;
  const int rc = Spawn(command, {target}, -1, &pid);
  if (rc != 0) {
    const std::string reason = "cannot start " + command + ": " + std::strerror(rc);
    Record({OpenerEvent::Kind::Start, url, target, reason});
    TellFailure(target, reason);
    return false;
  }
  Record({OpenerEvent::Kind::Start, url, target, {}});
  state.openers.push_back({pid, target, std::chrono::steady_clock::now()});
  return true;
}

void Application::SetOpenerRecorder(std::function<void(const OpenerEvent& event)> recorder) {
  State().opener_recorder = std::move(recorder);
}

void Application::ReplayOpeners(std::vector<OpenerEvent> starts) {
  State().replay_openers = true;
  State().replay_starts = std::move(starts);
}

void Application::ReplayOpenerEnd(OpenerEvent end) { State().replay_ends.push_back(std::move(end)); }

void Application::SetOpenUrlFailureListener(std::function<void(const OpenUrlFailure& failure)> listener) {
  State().open_url_failure = std::move(listener);
}

void Application::SetOpenerVerdictTime(std::chrono::milliseconds time) { State().opener_verdict_time = time; }

bool Application::OpenerVerdictPending() {
  const OpenerState& state = State();
  const auto now = std::chrono::steady_clock::now();
  for (const OpenerState::Opener& opener : state.openers)
    if (now - opener.started <= state.opener_verdict_time) return true;
  return false;
}

void Application::SetOpenUrlEnabled(bool enabled) { State().open_url_enabled = enabled; }

bool Application::OpenUrlEnabled() { return State().open_url_enabled; }

void Application::SetOpenUrlCommand(std::string command) { State().open_url_command = std::move(command); }

void Application::SetSchemeFallback(std::string scheme, std::function<std::string(const std::string& url)> rewrite) {
  auto& fallbacks = State().scheme_fallbacks;
  std::erase_if(fallbacks, [&](const auto& f) { return f.first == scheme; });
  if (rewrite) fallbacks.emplace_back(std::move(scheme), std::move(rewrite));
}

void Application::SetHandlerQueryCommand(std::string command) { State().handler_query_command = std::move(command); }

bool Application::HasSchemeHandler(const std::string& scheme) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = 0;
  const int rc = Spawn(State().handler_query_command, {"query", "default", "x-scheme-handler/" + scheme}, fds[1], &pid);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  // The answer is one desktop file's name; more than a few KiB or two
  // seconds is no answer.
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || answer.size() > 4096) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[512];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // Its output ended; it exits now, or is ended at the deadline.
  int status = 0;
  for (;;) {
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) break;
    if (reaped < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok && answer.find_first_not_of(" \t\r\n") != std::string::npos;
}

int Application::ReapOpeners() {
  // Taken out first: a listener may open another address.
  for (const OpenerEvent& end : std::exchange(State().replay_ends, {})) {
    if (end.kind == OpenerEvent::Kind::Late)
      TellLateFailure(end.target, end.reason);
    else
      TellFailure(end.target, end.reason);
  }
  std::vector<std::pair<OpenerState::Opener, int>> ended;
  std::erase_if(State().openers, [&ended](const OpenerState::Opener& opener) {
    int status = 0;
    const pid_t rc = waitpid(opener.pid, &status, WNOHANG);
    if (rc == opener.pid) {
      ended.emplace_back(opener, status);
      return true;
    }
    // ECHILD: someone else reaped it, and its status is lost.
    return rc < 0 && errno != EINTR;
  });
  for (const auto& [opener, status] : ended) OpenerEnded(opener, status);
  return static_cast<int>(State().openers.size());
}

void Application::WaitForOpenersForTest() {
  std::vector<OpenerState::Opener> openers = std::move(State().openers);
  State().openers.clear();
  for (const OpenerState::Opener& opener : openers) {
    int status = 0;
    pid_t rc = 0;
    while ((rc = waitpid(opener.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (rc == opener.pid) OpenerEnded(opener, status);
  }
}

void Application::ResetOpener() {
  // What ends now is no news for whoever listened before.
  State().open_url_failure = nullptr;
  WaitForOpenersForTest();
  State() = OpenerState();
}

}  // namespace engine
