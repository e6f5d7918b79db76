#pragma once
// Runs a writer in a child process and kills it with SIGKILL at a chosen
// moment, collecting every number the writer reported before it died.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace ct_test {

// The writer's side of the pipe.
class Reporter {
public:
  explicit Reporter(int fd) : fd_(fd) {}
  // Returns once the number is in the pipe.
  void Report(std::int64_t value) {
    const char* p = reinterpret_cast<const char*>(&value);
    std::size_t left = sizeof value;
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

private:
  int fd_;
};

struct KillRound {
  std::vector<std::int64_t> reports;  // in the order they were reported
  bool killed = false;                // false: the writer ended by itself
  int exit_code = 0;                  // when it ended by itself
};

// Forks; the child runs writer (which should loop forever) and the parent
// kills it once kill_after reports have arrived, then drains the pipe.
inline KillRound RunAndKill(const std::function<void(Reporter&)>& writer, std::size_t kill_after) {
  KillRound round;
  int fds[2];
  if (::pipe(fds) != 0) return round;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Reporter reporter(fds[1]);
    writer(reporter);
    ::_exit(0);
  }
  ::close(fds[1]);
  bool sent_kill = false;
  if (kill_after == 0) {
    ::kill(pid, SIGKILL);
    sent_kill = true;
  }
  std::vector<char> pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.insert(pending.end(), buffer, buffer + n);
    while (pending.size() >= sizeof(std::int64_t)) {
      std::int64_t value;
      std::memcpy(&value, pending.data(), sizeof value);
      pending.erase(pending.begin(), pending.begin() + sizeof value);
      round.reports.push_back(value);
    }
    if (!sent_kill && round.reports.size() >= kill_after) {
      ::kill(pid, SIGKILL);
      sent_kill = true;
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  round.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  round.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return round;
}

}  // namespace ct_test
