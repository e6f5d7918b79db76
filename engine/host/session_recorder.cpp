/*
 * Turns a live session into a scenario script and a folder of the files it refers to. Open creates
 * the outputs; Start writes the opening state and installs the log, web, mail and opener hooks.
 * After that, inputs and outside answers become "at TIME" lines, which go through Timed to Line,
 * where they are written and flushed. Log output goes separately through Write into window.log.
 * The failed_ flag ends the scenario at the first write error, though window.log goes on. The
 * hooks hold a plain pointer to the recorder, so the destructor has to clear them.
 */
#include "engine/host/session_recorder.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/base/log.h"
#include "engine/core/local_clock.h"
#include "engine/core/time.h"
#include "engine/host/scenario_player.h"
#include "engine/mail/mail_client.h"
#include "engine/net/web_replay.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "engine/storage/database_copy.h"
#include "engine/storage/files.h"
#include "engine/storage/folder_lock.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Canvas coordinates to the float's last bit, so that a replay hits the
// same point.
std::string Coordinate(float v) {
  // Nine significant digits are enough to bring any float back exactly: 0.1f becomes 0.100000001.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// A database's write-ahead log, shared-memory index or rollback journal.
bool IsDatabaseCompanion(const std::string& path) {
  // The name without its suffix must itself be a database's, so an unrelated file that merely ends
  // in "-wal" is still copied.
  for (const std::string_view suffix : {"-wal", "-shm", "-journal"})
    if (path.ends_with(suffix) && IsDatabaseFile(path.substr(0, path.size() - suffix.size()))) return true;
  return false;
}

// Joins time, verb, target and arguments with spaces, quoting where needed, as in "at TIME pointer
// down 10.5 20". An empty target is left out, but an empty argument is written as "" so that the
// words after it keep their places.
std::string EventLine(const ScenarioEvent& e, std::string_view verb) {
  std::string line = "at " + ExactSeconds(e.time_ns) + " " + std::string(verb);
  if (!e.target.empty()) line += " " + ScenarioWord(e.target);
  for (const std::string& a : e.args) line += " " + ScenarioWord(a);
  return line;
}

}  // namespace

std::string ScenarioWord(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '\\' || c == '#') plain = false;
  if (plain) return std::string(word);
  std::string out = "\"";
  for (const char c : word) {
    // A line cannot hold a line break; none comes from a window's input.
    if (c == '\n') {
      out += ' ';
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The name is only as fine as a second: 09:05:07 gives 090507, and two calls within one second
// return the same path, where the second Open would replace the first recording.
std::string DefaultRecordingPath() {
  const auto now = std::chrono::floor<std::chrono::seconds>(LocalClock::SystemNow());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd(std::chrono::sys_days(day.time_since_epoch()));
  const std::chrono::hh_mm_ss hms(now - day);
  char name[64];
  std::snprintf(name, sizeof name, "session-%04d-%02u-%02u-%02lld%02lld%02lld.scn", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long long>(hms.hours().count()), static_cast<long long>(hms.minutes().count()),
                static_cast<long long>(hms.seconds().count()));
  return XdgDir(XdgKind::State) + "/cattranslator/recordings/" + name;
}

// On failure the half-built recorder is destroyed on return, which closes whatever was already
// opened.
std::unique_ptr<SessionRecorder> SessionRecorder::Open(const std::string& path, std::string* error) {
  std::unique_ptr<SessionRecorder> r(new SessionRecorder());
  r->path_ = path;
  const fs::path p(path);
  // Only the .scn extension is dropped: runs/a.scn gets the folder runs/a-files, while a.txt gets
  // ./a.txt-files.
  const std::string stem = p.extension() == ".scn" ? p.stem().string() : p.filename().string();
  r->folder_name_ = stem + "-files";
  r->folder_ = (p.parent_path().empty() ? fs::path(".") : p.parent_path()).string() + "/" + r->folder_name_;
  std::error_code ec;
  if (!p.parent_path().empty()) fs::create_directories(p.parent_path(), ec);
  // What an earlier recording of this name left is not this one's.
  fs::remove_all(r->folder_, ec);
  // The subfolders exist from here on, so Answer can open its body files without creating a
  // folder.
  if (!CreateDirectories(r->folder_ + "/web", error) || !CreateDirectories(r->folder_ + "/data", error)) return nullptr;
  r->file_ = std::fopen(path.c_str(), "w");
  if (!r->file_) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  r->lines_ = std::fopen((r->folder_ + "/window.log").c_str(), "w");
  if (!r->lines_) {
    if (error) *error = "cannot write " + r->folder_ + "/window.log: " + std::strerror(errno);
    return nullptr;
  }
  return r;
}

// The callbacks and the log sink go before the files are closed, since a late answer or log line
// would otherwise write to a closed file.
SessionRecorder::~SessionRecorder() {
  WebReplay::SetRecorder({});
  MailClient::SetOutcomeRecorder({});
  Application::SetOpenerRecorder({});
  if (listening_) Log::RemoveSink(this);
  if (file_) std::fclose(file_);
  if (lines_) std::fclose(lines_);
}

// Flushed line by line so that window.log, like the scenario, survives a crash. lines_ is never
// null here, as Open returns no recorder without it.
void SessionRecorder::Write(std::int64_t time_ns, Channel channel, std::string_view text) {
  std::fprintf(lines_, "%s\n", FormatLine(time_ns, channel, text).c_str());
  std::fflush(lines_);
}

// The single way into the scenario file. After a failure nothing more is written, so the file has
// no gap followed by later lines; the flush also brings a full disk to light at the line it hits.
void SessionRecorder::Line(const std::string& line) {
  if (failed_) return;
  if (std::fputs((line + "\n").c_str(), file_) < 0 || std::fflush(file_) != 0) {
    failed_ = true;
    Log::Warning("recording: cannot write " + path_ + ": the recording ends here");
  }
}

// Takes the maximum because a line may carry an earlier time than the one before it, and the
// reached time must not go back.
void SessionRecorder::Timed(std::int64_t time_ns, const std::string& line) {
  reached_ns_ = std::max(reached_ns_, time_ns);
  Line(line);
}

// The words go out as given, so a caller must quote anything that needs it.
void SessionRecorder::At(std::int64_t time_ns, const std::string& words) {
  Timed(time_ns, "at " + ExactSeconds(time_ns) + " " + words);
}

bool SessionRecorder::Start(std::uint64_t seed, const std::string& data_dir, std::string* error) {
  // Listening starts before anything else so that window.log also holds what is logged during the
  // rest of Start.
  Log::AddSink(this);
  listening_ = true;
  Line("# A session of " + Application::ProductName() + " " + Application::Version() + ", recorded in its window.");
  Line("# Replay: cattranslator --headless --script " + ScenarioWord(fs::path(path_).filename().string()));
  Line("replay");
  Line("seed " + std::to_string(seed));
  Line("datafolder " + ScenarioWord(fs::absolute(data_dir).lexically_normal().string()));
  // The device's clock from the present second on, so that a replay's
  // dates (the catalogue's, say) fall on the same seconds.
  if (!LocalClock::IsAnchored())
    LocalClock::Set(std::chrono::floor<std::chrono::seconds>(LocalClock::SystemNow()));
  // Read after the anchoring above, so the recorded device_time comes from the same clock the app
  // goes by.
  const std::string clock = LocalClock::FormatIso(LocalClock::Now());
  network_ = std::string(ReachabilityName(Application::InternetReachability()));
  // An override already in place is left alone, and Frame then does not follow the system's
  // network. Otherwise the state just read is pinned, so the app sees a change only when Frame
  // records it.
  pin_network_ = !Application::HasReachabilityOverride();
  if (pin_network_) Application::SetReachabilityOverride(ParseReachability(network_));
  const Settings& settings = Settings::Current();
  for (const Settings::Declaration& d : settings.Declared()) {
    if (d.secret) continue;  // the mail password never goes into a recording
    // Most values are recorded as set. The exceptions below replace a value with what is in force
    // now, so that a replay on another machine or day does not work it out afresh.
    std::string value = settings.Get(d.key);
    if (d.key == "device_time") value = clock;
    if (d.key == "network") value = network_;
    if (d.key == "system_language") value = Application::SystemLanguage();
    // As the window chose it: http when a server is named, else scripted.
    if (d.key == "ads_network" && value == "auto") value = settings.Get("ads_server").empty() ? "scripted" : "http";
    Line("set " + ScenarioWord(d.key) + " " + ScenarioWord(value));
  }
  // The data folder as the session found it: preferences, the consent
  // answer, the catalogue cache. A database is copied by SQLite's backup,
  // which takes what its write-ahead log holds, so its -wal, -shm and
  // -journal files are not copied; nor is the instance's lock.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(data_dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string relative = fs::relative(it->path(), data_dir, ec).string();
    // The lock is matched by its path relative to data_dir, so only the one at the top of the
    // folder is left out.
    if (ec || relative == kInstanceLockName || !IsContainedPath(relative) || IsDatabaseCompanion(it->path().string()))
      continue;
    const fs::path copy = fs::path(folder_) / "data" / relative;
    fs::create_directories(copy.parent_path(), ec);
    std::string why;
    if (IsDatabaseFile(it->path().string())) {
      if (!CopyDatabase(it->path().string(), copy.string(), &why)) {
        if (error) *error = why;
        return false;
      }
    } else if (!fs::copy_file(it->path(), copy, fs::copy_options::overwrite_existing, ec)) {
      if (error) *error = "cannot copy " + it->path().string() + " into the recording: " + ec.message();
      return false;
    }
    // The first word is the file's place in the data folder, the second its copy, named relative
    // to the scenario so that both can be moved together.
    Line("data " + ScenarioWord(relative) + " " + ScenarioWord(folder_name_ + "/data/" + relative));
  }
  // The hooks go in last: when a copy fails above, Start returns before any callback can add a
  // line.
  WebReplay::SetRecorder([this](const std::string& url, const WebAnswer& answer) { Answer(url, answer); });
  MailClient::SetOutcomeRecorder([this](const MailOutcome& outcome) {
    ScenarioEvent e;
    e.time_ns = Time::timeNs();
    e.kind = ScenarioEvent::Kind::Mail;
    e.target = outcome.token;
    e.args = {outcome.sent ? "sent" : "failed"};
    // A failed mail carries one more word, the error; a sent one ends at "sent".
    if (!outcome.sent) e.args.push_back(outcome.error);
    Timed(e.time_ns, EventLine(e, "mail"));
  });
  Application::SetOpenerRecorder([this](const Application::OpenerEvent& opener) {
    ScenarioEvent e;
    e.time_ns = Time::timeNs();
    e.kind = ScenarioEvent::Kind::Opener;
    using Kind = Application::OpenerEvent::Kind;
    // A start line holds the address and then the target; late and failed lines hold the target
    // alone. A reason, if there is one, comes last in each case.
    e.target = opener.kind == Kind::Start ? "start" : opener.kind == Kind::Late ? "late" : "failed";
    if (opener.kind == Kind::Start) e.args.push_back(opener.url);
    e.args.push_back(opener.target);
    if (!opener.reason.empty()) e.args.push_back(opener.reason);
    Timed(e.time_ns, EventLine(e, "opener"));
  });
  // Line reports no error to its caller, so a write that failed anywhere above shows only here.
  // error is not filled in for that case.
  return !failed_;
}

// Every kind other than Pointer, Wheel and Text is written as "keyevent", so a new input kind
// needs its own verb here. The trace follows the line, in the order the session's input came.
void SessionRecorder::Event(const ScenarioEvent& event) {
  static constexpr const char* kVerbs[] = {"pointer", "wheel", "text", "keyevent"};
  using Kind = ScenarioEvent::Kind;
  const char* verb = event.kind == Kind::Pointer ? kVerbs[0]
                     : event.kind == Kind::Wheel ? kVerbs[1]
                     : event.kind == Kind::Text  ? kVerbs[2]
                                                 : kVerbs[3];
  Timed(event.time_ns, EventLine(event, verb));
  Log::Trace(RecordedInputTrace(event));
}

void SessionRecorder::Pointer(const char* phase, Vec2 canvas) {
  ScenarioEvent e;
  e.time_ns = Time::timeNs();
  e.kind = ScenarioEvent::Kind::Pointer;
  e.target = phase;
  e.args = {Coordinate(canvas.x), Coordinate(canvas.y)};
  Event(e);
}

void SessionRecorder::Wheel(Vec2 canvas, float notches) {
  ScenarioEvent e;
  e.time_ns = Time::timeNs();
  e.kind = ScenarioEvent::Kind::Wheel;
  // x takes the target's place only so that the words come out as x, y, notches.
  e.target = Coordinate(canvas.x);
  e.args = {Coordinate(canvas.y), Coordinate(notches)};
  Event(e);
}

void SessionRecorder::Text(std::string_view utf8) {
  ScenarioEvent e;
  e.time_ns = Time::timeNs();
  e.kind = ScenarioEvent::Kind::Text;
  e.target = std::string(utf8);
  Event(e);
}

void SessionRecorder::KeyEvent(NavKey key, bool down, bool shift) {
  ScenarioEvent e;
  e.time_ns = Time::timeNs();
  e.kind = ScenarioEvent::Kind::KeyEvent;
  e.target = std::string(NavKeyName(key));
  e.args = {down ? "down" : "up"};
  // Shift is noted for a press only; a release is written as "up" whether or not shift is held.
  if (down && shift) e.args.push_back("shift");
  Event(e);
}

void SessionRecorder::Back() {
  At(Time::timeNs(), "back");
  Log::Trace("input back");
}

void SessionRecorder::Paused(bool paused) {
  At(Time::timeNs(), paused ? "pause" : "resume");
  Log::Trace(paused ? "app pause" : "app resume");
}

void SessionRecorder::WindowSize(int width, int height) {
  At(Time::timeNs(), "window " + std::to_string(width) + " " + std::to_string(height));
}

// Stamped with the earlier frame's time, with the later one as its argument. The reached time
// therefore moves to prev_ns at most, not to next_ns.
void SessionRecorder::Stall(std::int64_t prev_ns, std::int64_t next_ns) {
  At(prev_ns, "stall " + ExactSeconds(next_ns));
}

void SessionRecorder::Quit(std::string_view how) {
  At(Time::timeNs(), how.empty() ? std::string("quit") : "quit " + std::string(how));
}

// Must run once a frame, as it still finds the previous frame's time in frame_ns_ and then
// replaces it.
void SessionRecorder::Frame() {
  // The frame before this one has run whole: when nothing said so for a
  // second, a mark does, so that a session cut short replays up to it.
  if (frame_ns_ >= 0 && frame_ns_ - reached_ns_ >= kMarkEveryNs) At(frame_ns_, "mark");
  frame_ns_ = Time::timeNs();
  if (!pin_network_) return;
  // Asks for the system's own state, since the override set in Start hides it from the ordinary
  // query.
  const std::string now(ReachabilityName(Application::SystemReachability()));
  if (now == network_) return;
  network_ = now;
  Application::SetReachabilityOverride(ParseReachability(now));
  At(Time::timeNs(), "network " + now);
  Log::Trace("network " + now);
}

// Written as "answer URL error MESSAGE" for a connection error, else as "answer URL CODE STATUS
// BODY" followed by one "name: value" word per header.
void SessionRecorder::Answer(const std::string& url, const WebAnswer& answer) {
  ScenarioEvent e;
  e.time_ns = Time::timeNs();
  e.kind = ScenarioEvent::Kind::Answer;
  e.target = url;
  if (answer.result == WebResult::ConnectionError) {
    e.args = {"error", answer.error};
  } else {
    // "-" stands for an empty body, which gets no file. Other bodies are numbered from 1 in order
    // of arrival: web/1.body, web/2.body.
    std::string body = "-";
    if (!answer.body.empty()) {
      const std::string name = "web/" + std::to_string(++bodies_) + ".body";
      std::ofstream out(folder_ + "/" + name, std::ios::binary | std::ios::trunc);
      out.write(answer.body.data(), static_cast<std::streamsize>(answer.body.size()));
      out.close();
      // Tested after close, because buffered bytes may reach the disk only then. Returning here
      // keeps the scenario from naming a body that is not whole.
      if (!out) {
        failed_ = true;
        Log::Warning("recording: cannot write " + folder_ + "/" + name + ": the recording ends here");
        return;
      }
      body = folder_name_ + "/" + name;
    }
    e.args = {std::to_string(answer.code), answer.status_line, body};
    for (const auto& [name, value] : answer.headers) e.args.push_back(name + ": " + value);
  }
  Timed(e.time_ns, EventLine(e, "answer"));
}

}  // namespace engine
