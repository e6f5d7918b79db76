#pragma once
// A helper program of a test (a Python server, the app binary), with its
// standard input and output on pipes. Its output is read line by line with
// a time limit, so a helper that never answers fails the test instead of
// hanging it. Closing its input tells a server to end; it is killed if it
// does not within 5 s.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ChildOptions {
  // The whole environment ("NAME=value"); empty: this process's.
  std::vector<std::string> environment;
  bool merge_stderr = false;  // its standard error goes where its output goes
};

class ChildProcess {
public:
  // args[0] is the program's full path. why_not() says what failed.
  explicit ChildProcess(const std::vector<std::string>& args, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& why_not() const { return why_not_; }

  // The next line of its output without the line end; nullopt when none
  // came within the timeout or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Reads lines until one starts with prefix; the rest of that line.
  std::optional<std::string> WaitFor(const std::string& prefix, std::chrono::milliseconds timeout);
  // Reads lines until one contains text; that whole line.
  std::optional<std::string> WaitForText(const std::string& text, std::chrono::milliseconds timeout);
  // Every line read so far, each with its line end.
  const std::string& transcript() const { return transcript_; }

  void Signal(int signal);
  // Reads its output to the end and waits for it to exit: its exit status,
  // or nullopt when it was killed by a signal or did not end within the
  // timeout (it is killed then).
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  void Stop();

private:
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& wanted,
                                         std::chrono::milliseconds timeout);

  int pid_ = -1;
  int in_ = -1;   // its standard input
  int out_ = -1;  // its standard output
  std::string buffer_;
  std::string transcript_;
  std::string why_not_;
};

// Runs a program to its end; true when it exited with status 0.
bool RunProgram(const std::vector<std::string>& args);

// A fresh folder under the temporary directory, removed when destroyed.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

}  // namespace testing_support
