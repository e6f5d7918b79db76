#pragma once
// Writes a window session as a scenario that replays it headless to the
// same trace: the settings, seed and data-folder files it started with,
// every input the window passed to the app (pointer positions in canvas
// units, wheel, typed text, navigation keys, Back, pause and resume, the
// window's size) at the frame it came in, a stall of the frame clock, the
// network's state, every outside answer (each web request's outcome, its
// body in a file beside the scenario; each mail's outcome, never its
// account; each address opener's start and failure), and how it ended.
//
// The file is written as things happen, a line at a time and flushed, so a
// session cut short (a crash, a kill) leaves a scenario that replays to its
// last line; with nothing else to say for a second, a "mark" line says how
// far the session ran, so such a cut loses at most the last second. A web
// answer's body file is complete before its line is written. Bodies and
// data files go to the folder NAME-files beside NAME.scn (or NAME-files
// for any other NAME).
//
// The input lines are traced as they are recorded, as a replay traces
// them. Main thread only.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/rect_layout.h"
#include "engine/host/scenario.h"
#include "engine/ui/keyboard_focus.h"

namespace engine {

struct WebAnswer;

class SessionRecorder final : public LogSink {
public:
  // Creates (or replaces) path and the folder beside it; nullptr with a
  // message when either cannot be written.
  static std::unique_ptr<SessionRecorder> Open(const std::string& path, std::string* error);
  // Stops listening to the web and the mail client.
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  // Before the first frame, once: the settings (no secret: those are left
  // out), the seed, the device's clock (anchored at the present second so
  // that a replay reads the same dates), the network (pinned to what the
  // system says now; changes follow per frame) and a copy of the data
  // folder's files. Then listens to the web and the mail client.
  bool Start(std::uint64_t seed, const std::string& data_dir, std::string* error);

  // The window's input, in the frame's input step, as passed to the app.
  void PointerDown(Vec2 canvas) { Pointer("down", canvas); }
  void PointerUp(Vec2 canvas) { Pointer("up", canvas); }
  void PointerMove(Vec2 canvas) { Pointer("move", canvas); }
  void Wheel(Vec2 canvas, float notches);
  void Text(std::string_view utf8);
  void KeyEvent(NavKey key, bool down, bool shift);
  void Back();
  void Paused(bool paused);
  void WindowSize(int width, int height);
  // The frame clock stalled: the frame after prev_ns came at next_ns.
  void Stall(std::int64_t prev_ns, std::int64_t next_ns);
  // The session ended after the current frame, `how` (a word the
  // scenario's quit line takes: "closed", "terminated", "app"; empty: the
  // caller's own limit): a replay ends there too. What is still under way
  // then (a web request, a mail) ends as the app is taken down, in the
  // window as in the replay, so the recorder should live until after that.
  void Quit(std::string_view how = {});
  // Once per frame, in its input step before the app runs: the network's
  // state, recorded and handed to the app when it changed; and a mark of
  // the frame before, when no line has told of the last second.
  void Frame();

  // The session's own lines, every channel, trace included, go to
  // window.log in the folder beside the file (from Start on): what a
  // replay is to give.
  void Write(std::int64_t time_ns, Channel channel, std::string_view text) override;

  const std::string& path() const { return path_; }
  // Lines that could not be written (a full disk): the recording ends
  // there.
  bool failed() const { return failed_; }

private:
  SessionRecorder() = default;
  void Pointer(const char* phase, Vec2 canvas);
  // Writes "at NOW " + words and flushes; traces the input line of event.
  void Event(const ScenarioEvent& event);
  void Line(const std::string& line);
  // A line of the session's time line: its time is reached.
  void Timed(std::int64_t time_ns, const std::string& line);
  // "at TIME " + words.
  void At(std::int64_t time_ns, const std::string& words);
  void Answer(const std::string& url, const WebAnswer& answer);

  std::FILE* file_ = nullptr;
  std::FILE* lines_ = nullptr;  // window.log
  bool listening_ = false;
  std::string path_;
  std::string folder_;       // beside the file
  std::string folder_name_;  // as the scenario names it
  int bodies_ = 0;
  bool pin_network_ = false;
  std::string network_;
  bool failed_ = false;
  // Lines tell of the session up to reached_ns_; frame_ns_ is the time of
  // the frame under way (-1 before the first).
  static constexpr std::int64_t kMarkEveryNs = 1'000'000'000;
  std::int64_t reached_ns_ = 0;
  std::int64_t frame_ns_ = -1;
};

// The scenario form of a word: as it is, or quoted so that SplitWords
// gives it back.
std::string ScenarioWord(std::string_view word);

// "<state folder>/cattranslator/recordings/session-YYYY-MM-DD-HHMMSS.scn"
// for a recording started now.
std::string DefaultRecordingPath();

}  // namespace engine
