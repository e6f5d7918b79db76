/*
 * Starts programs with posix_spawn and talks to them through two pipes. Output collects in a
 * buffer, from which ReadLine cuts whole lines and copies them to the transcript; the other
 * waiting methods all go through it. Wait and Stop both reap the process and then clear its id, so
 * later calls leave it alone.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace testing_support {
namespace {

// The result points into the strings of args, so these must outlive it unchanged. The null at the
// end is how the spawned program finds the end of the list.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const ChildOptions& options) {
  int to_child[2];
  int from_child[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 below
  // lose that flag and stay open. Otherwise the child would hold the writing end of its own input
  // and never see it close.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    why_not_ = "no pipes for " + args[0];
    return;
  }
  std::vector<std::string> copy = args;
  std::vector<char*> argv = Argv(copy);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  if (options.merge_stderr) posix_spawn_file_actions_adddup2(&actions, from_child[1], 2);
  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp = Argv(environment);
  const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(),
                               options.environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  in_ = to_child[1];
  out_ = from_child[0];
  // The id is not to be relied on after a failed spawn; -1 makes ok() false and keeps Signal, Wait
  // and Stop from using it.
  if (rc != 0) {
    pid_ = -1;
    why_not_ = args[0] + " did not start";
  }
}

ChildProcess::~ChildProcess() { Stop(); }

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered lines come before the deadline check, so even a zero or negative timeout returns a
    // line that has already arrived. With "ab\ncd" buffered this returns "ab" and leaves "cd" for
    // later.
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      transcript_.append(buffer_, 0, end + 1);
      buffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

// The deadline covers the whole search, not each line. Lines that are passed over are used up, but
// remain in the transcript.
std::optional<std::string> ChildProcess::WaitForLine(const std::function<bool(const std::string&)>& wanted,
                                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto line = ReadLine(left);
    if (!line || wanted(*line)) return line;
  }
}

std::optional<std::string> ChildProcess::WaitFor(const std::string& prefix, std::chrono::milliseconds timeout) {
  auto line = WaitForLine([&](const std::string& l) { return l.starts_with(prefix); }, timeout);
  if (line) line->erase(0, prefix.size());
  return line;
}

std::optional<std::string> ChildProcess::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitForLine([&](const std::string& l) { return l.find(text) != std::string::npos; }, timeout);
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reading comes before waiting for the exit, because a child that fills the pipe would block on
  // writing and never end.
  while (ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))) {
  }
  // A last line without its line end.
  transcript_ += buffer_;
  buffer_.clear();
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  pid_t done = 0;
  // waitpid gives 0 while the child still runs. After a timeout done stays 0 even though the child
  // is then killed and reaped, and that is what makes the result nullopt.
  while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, 10);  // the output has ended; the exit follows at once
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (done == 0 || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// The input is closed first, since its end is the signal to finish; 500 polls of 10 ms follow. The
// members are reset, so the destructor can call this after an explicit Stop.
void ChildProcess::Stop() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
  if (pid_ > 0) {
    // Bounded: asked to end by its closed input, killed after 5 s.
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 10);
      if (i == 499) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
  }
  pid_ = -1;
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

// The program shares this process's standard streams, and there is no time limit.
bool RunProgram(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv = Argv(copy);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the pattern then holds the real name. On failure path_
  // stays empty and the destructor removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "ct-test-XXXXXX").string();
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
