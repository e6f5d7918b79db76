/*
 * Fans log lines out to the registered sinks and formats them for streams, files and memory. The
 * level calls on Log go through Log::Write, which stamps a line and hands it to the sinks in the
 * order they were added, under one mutex that also guards adding, removing and setting the clock.
 * FileSink also cuts long text, folds repeats and rotates before a line that would pass the size
 * limit.
 */
#include "engine/base/log.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/base/process_state.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  std::function<std::int64_t()> clock;
};

// Made on first use, so a static object in another file can add a sink before this file's own
// statics are set up.
LogState& State() {
  static LogState state;
  return state;
}

// Each sink is removed by the scope that added it.
const ProcessState kLogState{"log sinks", nullptr};

}  // namespace

std::string_view ChannelName(Channel channel) {
  switch (channel) {
    case Channel::Info: return "info";
    case Channel::Warning: return "warning";
    case Channel::Error: return "error";
    case Channel::Trace: return "trace";
  }
  return "info";
}

void Log::Info(std::string_view text) { Write(Channel::Info, text); }
void Log::Warning(std::string_view text) { Write(Channel::Warning, text); }
void Log::Error(std::string_view text) { Write(Channel::Error, text); }
void Log::Trace(std::string_view text) { Write(Channel::Trace, text); }

void Log::Write(Channel channel, std::string_view text) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // The stamp is 0 while no clock is set. Clock and sinks run with the mutex held, and it is not
  // recursive, so neither may log or add or remove a sink.
  const std::int64_t now = state.clock ? state.clock() : 0;
  for (LogSink* sink : state.sinks) sink->Write(now, channel, text);
}

void Log::AddSink(LogSink* sink) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Takes out each entry for the sink, so one call undoes repeated adds; an unknown sink changes
  // nothing. The lock makes this wait for a Log::Write in progress on another thread.
  std::erase(state.sinks, sink);
}

void Log::SetClock(std::function<std::int64_t()> now_ns) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.clock = std::move(now_ns);
}

std::string FormatSeconds(std::int64_t ns) {
  // Adding half a unit of 100'000 ns rounds to the nearest: 12'345'678'900 gives 123457, printed
  // as 12.3457.
  const std::int64_t tenths = (ns + 50'000) / 100'000;
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%" PRId64 ".%04" PRId64, tenths / 10'000, tenths % 10'000);
  return stamp;
}

std::string FormatLine(std::int64_t time_ns, Channel channel, std::string_view text) {
  std::string line = FormatSeconds(time_ns);
  line += ' ';
  line += ChannelName(channel);
  line += ' ';
  line += text;
  return line;
}

StreamSink::StreamSink(std::FILE* stream, bool include_trace)
    : stream_(stream), include_trace_(include_trace) {}

void StreamSink::Write(std::int64_t time_ns, Channel channel, std::string_view text) {
  if (channel == Channel::Trace && !include_trace_) return;
  const std::string line = FormatLine(time_ns, channel, text);
  std::fprintf(stream_, "%s\n", line.c_str());
}

namespace {

// text cut to at most `bytes` bytes, never inside a UTF-8 character, with
// what was cut said at its end.
std::string CutLine(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // text[bytes] exists, as the text is longer. The loop steps back over continuation bytes: with 4
  // bytes allowed, "abc€d" (7 bytes) has the middle of € at index 4, so 3 are kept and 4 reported
  // cut.
  std::size_t keep = bytes;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xc0) == 0x80) --keep;
  return std::string(text.substr(0, keep)) + " ... (" + std::to_string(text.size() - keep) + " more bytes cut)";
}

}  // namespace

FileSink::FileSink(const std::string& path, LogFileLimits limits) : path_(path), limits_(limits) { Open(); }

FileSink::~FileSink() {
  // A run still open has its count written here, which needs the file open.
  EndRun();
  if (file_) std::fclose(file_);
}

void FileSink::Open() {
  file_ = std::fopen(path_.c_str(), "a");
  if (!file_) {
    error_ = std::strerror(errno);
    return;
  }
  error_.clear();
  struct stat st {};
  // Append mode keeps earlier lines, so their bytes count towards the limit too.
  size_ = ::fstat(::fileno(file_), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void FileSink::Rotate() {
  std::fclose(file_);
  file_ = nullptr;
  const auto name = [this](int k) { return k == 0 ? path_ : path_ + "." + std::to_string(k); };
  if (limits_.kept_files <= 0) {
    std::remove(path_.c_str());
  } else {
    // Oldest first, so each name is vacated before it is reused: with 2 kept, PATH.1 becomes
    // PATH.2, then PATH becomes PATH.1.
    for (int k = limits_.kept_files; k > 0; --k) std::rename(name(k - 1).c_str(), name(k).c_str());
  }
  Open();
}

void FileSink::Append(const std::string& line) {
  if (!file_) return;
  const std::uint64_t bytes = line.size() + 1;
  // An empty file is not rotated, so a line longer than the whole limit is still written.
  if (size_ > 0 && size_ + bytes > limits_.file_bytes) Rotate();
  if (!file_) return;
  std::fprintf(file_, "%s\n", line.c_str());
  std::fflush(file_);
  size_ += bytes;
}

void FileSink::EndRun() {
  if (repeats_ == 0) return;
  Append(FormatLine(last_repeat_ns_, last_channel_,
                    "(the line above " + std::to_string(repeats_) + " more time" + (repeats_ == 1 ? "" : "s") +
                        ", the last at " + FormatSeconds(last_repeat_ns_) + ")"));
  repeats_ = 0;
}

void FileSink::Write(std::int64_t time_ns, Channel channel, std::string_view text) {
  if (!file_ || channel == Channel::Trace) return;
  std::string cut = CutLine(text, limits_.line_bytes);
  if (has_last_ && channel == last_channel_ && cut == last_text_) {
    ++repeats_;
    last_repeat_ns_ = time_ns;
    return;
  }
  // Must come before last_channel_ changes, since the count line carries the old run's channel.
  EndRun();
  Append(FormatLine(time_ns, channel, cut));
  last_channel_ = channel;
  last_text_ = std::move(cut);
  has_last_ = true;
}

LogCapture::LogCapture() { Log::AddSink(this); }
LogCapture::~LogCapture() { Log::RemoveSink(this); }

void LogCapture::Write(std::int64_t time_ns, Channel channel, std::string_view text) {
  // Copied, because the view need only last for the call.
  lines_.push_back({time_ns, channel, std::string(text)});
}

std::vector<LogCapture::Line> LogCapture::Find(Channel channel, std::string_view prefix) const {
  std::vector<Line> out;
  for (const Line& line : lines_)
    if (line.channel == channel && std::string_view(line.text).starts_with(prefix)) out.push_back(line);
  return out;
}

int LogCapture::Count(Channel channel, std::string_view prefix) const {
  return static_cast<int>(Find(channel, prefix).size());
}

bool LogCapture::Contains(Channel channel, std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.channel == channel && l.text == text; });
}

}  // namespace engine
