#pragma once
// The engine log: three levels for the app's own messages and a trace
// channel for platform effects (sounds, toasts, addresses opened, ...).
// Lines go to every registered sink, stamped with the frame clock's time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Channel { Info, Warning, Error, Trace };

std::string_view ChannelName(Channel channel);

class LogSink {
public:
  virtual ~LogSink() = default;
  // time_ns: the frame clock's time when the line was written.
  virtual void Write(std::int64_t time_ns, Channel channel, std::string_view text) = 0;
};

class Log {
public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // A platform effect, for the headless trace.
  static void Trace(std::string_view text);
  static void Write(Channel channel, std::string_view text);

  // Sinks are not owned; remove a sink before it is destroyed.
  static void AddSink(LogSink* sink);
  static void RemoveSink(LogSink* sink);

  // The clock that stamps lines; the frame loop installs it.
  static void SetClock(std::function<std::int64_t()> now_ns);
};

// Registers a sink for the lifetime of this object, so that it is removed on
// every way out of the scope that holds both.
class ScopedSink {
public:
  explicit ScopedSink(LogSink& sink) : sink_(sink) { Log::AddSink(&sink_); }
  ~ScopedSink() { Log::RemoveSink(&sink_); }
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;

private:
  LogSink& sink_;
};

// Seconds with four decimals, rounded to the nearest tenth of a
// millisecond: "12.3457".
std::string FormatSeconds(std::int64_t ns);

// "<seconds with four decimals> <channel> <text>"
std::string FormatLine(std::int64_t time_ns, Channel channel, std::string_view text);

// Writes formatted lines to a stdio stream (stdout for the headless trace,
// stderr for the window host).
class StreamSink final : public LogSink {
public:
  explicit StreamSink(std::FILE* stream, bool include_trace = true);
  void Write(std::int64_t time_ns, Channel channel, std::string_view text) override;

private:
  std::FILE* stream_;
  bool include_trace_;
};

// What the log file may grow to, so that a flood of messages (a server
// that answers every request with a long error text) cannot fill the disk.
struct LogFileLimits {
  // A line's text longer than this is cut (at a character's boundary) and
  // ends with " ... (N more bytes cut)".
  std::size_t line_bytes = 2048;
  // Past this the file is rotated: PATH becomes PATH.1, PATH.1 PATH.2, ...
  std::uint64_t file_bytes = std::uint64_t{1} << 20;
  // Old files kept beside PATH (0: the file starts afresh at its limit).
  int kept_files = 2;
};

// Appends formatted lines to a file (the log file under the state
// directory): the info, warning and error lines, never the trace. The trace
// carries what the user gives the app (a feedback message goes whole into
// the mail trace) and what became of each mail, which stays off the disk.
// The file is bounded by its limits; a run of one line said again and again
// (same level and text) is written once, followed by "(the line above
// N more times, the last at SECONDS)" when the run ends.
class FileSink final : public LogSink {
public:
  explicit FileSink(const std::string& path, LogFileLimits limits = {});
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  // Why the file could not be opened (or reopened after a rotation).
  const std::string& error() const { return error_; }
  void Write(std::int64_t time_ns, Channel channel, std::string_view text) override;

private:
  void Open();
  void Append(const std::string& line);
  void Rotate();
  void EndRun();

  std::string path_;
  LogFileLimits limits_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::string error_;
  // The last line written, and how often it came again since.
  Channel last_channel_ = Channel::Info;
  std::string last_text_;
  bool has_last_ = false;
  std::uint64_t repeats_ = 0;
  std::int64_t last_repeat_ns_ = 0;
};

// Keeps every line in memory; registers itself for its lifetime. For tests.
class LogCapture final : public LogSink {
public:
  struct Line {
    std::int64_t time_ns;
    Channel channel;
    std::string text;
  };
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(std::int64_t time_ns, Channel channel, std::string_view text) override;
  const std::vector<Line>& lines() const { return lines_; }
  // Lines of one channel whose text starts with prefix.
  std::vector<Line> Find(Channel channel, std::string_view prefix = {}) const;
  int Count(Channel channel, std::string_view prefix = {}) const;
  bool Contains(Channel channel, std::string_view text) const;
  void Clear() { lines_.clear(); }

private:
  std::vector<Line> lines_;
};

}  // namespace engine
