#pragma once
// The real app binary run headless for the kill tests, inside the test's
// sandbox (support/sandbox.h): its standard output is read line by line,
// and the app is killed with SIGKILL the moment the caller says so.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace crash_test {

struct AppRun {
  bool killed = false;      // it died of the SIGKILL
  int exit_status = -1;     // when it exited by itself
  std::string tail;         // the last line, or why there is none, for a failure message
  std::vector<std::string> lines;
};

// Runs CT_BINARY --headless --script SCRIPT --data-dir DATA EXTRA...; calls
// kill_now with each line of its output and with "create NAME" for each
// file the app creates in DATA (seen at once, where the output comes in
// blocks); once it returns true, waits delay_us of real time (a spin, so
// the kill lands anywhere in what the app does next) and kills.
inline AppRun RunApp(const std::string& script, const std::string& data, const std::vector<std::string>& extra,
                     const std::function<bool(const std::string&)>& kill_now, int delay_us = 0) {
  AppRun run;
  int fds[2];
  if (::pipe(fds) != 0) {
    run.tail = "no pipe";
    return run;
  }
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0) ::inotify_add_watch(watch, data.c_str(), IN_CREATE);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> words{CT_BINARY, "--headless", "--script", script, "--data-dir", data};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = testing_support::SandboxedEnvironment();
  std::vector<char*> envp;
  for (std::string& v : environment) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    if (watch >= 0) ::close(watch);
    run.tail = std::string("cannot start the app: ") + std::strerror(spawned);
    return run;
  }
  bool sent = false;
  auto offer = [&](const std::string& what) {
    if (sent || !kill_now || !kill_now(what)) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us);
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(pid, SIGKILL);
    sent = true;
  };
  std::string pending;
  for (;;) {
    pollfd waits[2] = {{fds[0], POLLIN, 0}, {watch, POLLIN, 0}};
    if (::poll(waits, watch >= 0 ? 2 : 1, -1) < 0) continue;
    if (watch >= 0 && (waits[1].revents & POLLIN)) {
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0) offer(std::string("create ") + event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (waits[0].revents & (POLLIN | POLLHUP)) {
      char block[4096];
      const ssize_t n = ::read(fds[0], block, sizeof block);
      if (n <= 0) break;
      pending.append(block, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        run.tail = pending.substr(0, end + 1);
        pending.erase(0, end + 1);
        run.lines.push_back(run.tail);
        offer(run.tail);
      }
    }
  }
  if (!pending.empty()) run.tail = pending;
  ::close(fds[0]);
  if (watch >= 0) ::close(watch);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (!run.killed) run.tail += " (exit status " + std::to_string(run.exit_status) + ")";
  return run;
}

}  // namespace crash_test
