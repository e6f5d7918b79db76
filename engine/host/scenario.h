#pragma once
// Scenario files: timed input for the headless and window hosts (played by
// ScenarioPlayer).
//
//   # comment
//   set KEY VALUE                  a setting, before the app starts
//   at SECONDS press TARGET        the pointer down at TARGET's centre
//   at SECONDS release TARGET      the pointer up at TARGET's centre
//   at SECONDS tap TARGET          down and up at TARGET's centre
//   at SECONDS back                the Back key goes down
//   at SECONDS type TARGET TEXT    a tap on an input field, then TEXT typed
//   at SECONDS key NAME down|up    a key of the keyboard (see IsScenarioKey)
//   at SECONDS network none|lan|carrier
//   at SECONDS latency PREFIX SECONDS   web requests to addresses starting with PREFIX cost SECONDS
//   at SECONDS pause | resume
//   at SECONDS clock "YYYY-MM-DD HH:MM:SS"   the device's local date and time
//   at SECONDS call COMPONENT.OPERATION [ARG...]
//   at SECONDS dump prefs | dump tree
//   at SECONDS screenshot FILE
//   at SECONDS quit [closed|terminated|app]   how a recorded session ended
//
// What a recorded window session adds (see docs/scenarios.md):
//
//   seed N                         the random generator's seed
//   replay                         web requests and mails are answered by
//                                  the file's answer and mail lines only
//   data PATH FROM                 the data folder holds PATH at start,
//                                  with the bytes of FROM
//   datafolder PATH                where the recorded data folder was
//   at SECONDS pointer down|up|move X Y   the pointer at canvas units X Y
//   at SECONDS wheel X Y NOTCHES   the mouse wheel over X Y
//   at SECONDS text TEXT           text typed into the focused field
//   at SECONDS keyevent NAME down|up [shift]   one key as a window gets it
//   at SECONDS window WIDTH HEIGHT the window's size in its coordinates
//   at SECONDS stall SECONDS2      the frame after this one comes at SECONDS2
//   at SECONDS answer URL CODE STATUS BODY [NAME:VALUE]...   a web answer
//   at SECONDS answer URL error TEXT                        a connection error
//   at SECONDS mail TOKEN sent | mail TOKEN failed REASON
//   at SECONDS mark                the session ran this frame whole
//   at SECONDS opener start URL TARGET [REASON]   an address handed to the
//                                  system's opener as TARGET (REASON: it
//                                  could not start)
//   at SECONDS opener failed|late TARGET REASON   the opener of TARGET
//                                  failed within its verdict time, or later
//
//   at SECONDS VERB [ARG...]       a command registered by a layer above
//                                  the engine (RegisterScenarioCommand)
//
// Words split as a shell splits them: quotes keep spaces, a backslash
// escapes the next character.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct ScenarioEvent {
  enum class Kind {
    Press, Release, Tap, Back, Type, Key, Network, Latency, Pause, Resume, Clock, Call, DumpPrefs, DumpTree,
    Screenshot, Quit, Command,
    // A recorded session's input and outside answers.
    Pointer, Wheel, Text, KeyEvent, Window, Stall, Answer, Mail, Mark, Opener,
  };
  int line = 0;
  std::int64_t time_ns = 0;
  Kind kind = Kind::Quit;
  // Object target, network name, address prefix, COMPONENT.OPERATION, file,
  // date and time, VERB; down|up|move, TEXT, a key name, an address, a mail
  // token.
  std::string target;
  // TEXT, down|up, the call's arguments, a command's words after VERB; the
  // coordinates; an answer's words after its address.
  std::vector<std::string> args;
  std::int64_t until_ns = 0;  // stall: the next frame's time
};

struct Scenario {
  std::string file;
  std::string folder;  // the file's folder: where FROM and BODY files are
  std::vector<std::pair<std::string, std::string>> settings;
  std::optional<std::uint64_t> seed;
  bool replay = false;
  // Where the recorded session's data folder was (its path shows in lines
  // and in the files the app writes); empty when not said.
  std::string data_folder;
  // Data-folder files at start: path in the data folder, file to copy.
  std::vector<std::pair<std::string, std::string>> data_files;
  std::vector<ScenarioEvent> events;  // in time order; equal times keep file order
  std::int64_t EndTime() const { return events.empty() ? 0 : events.back().time_ns; }
};

// A file name from a scenario that must stay inside a folder: relative,
// with no "..", "." or empty part.
bool IsContainedPath(std::string_view path);

// Seconds to the nanosecond ("12.003333333"), as a scenario reads them back
// exactly.
std::string ExactSeconds(std::int64_t ns);

// Key names of `key`: the navigation keys ("Tab", "Space", "Enter",
// "Return", "Up", "Down", "Left", "Right", "PageUp", "PageDown", "Home",
// "End", "Backspace"), "Shift", "Escape", "F11", or one printable ASCII
// character (typed into the focused input field).
bool IsScenarioKey(std::string_view name);

// A command that a layer above the engine adds to the language (the SDK
// stand-ins script their outcomes this way). `check` runs when a file is
// parsed: false with a message makes it a parse error. `deliver` runs in
// the input step of the event's frame: false with a message is a failing
// event.
struct ScenarioCommand {
  using Handler = std::function<bool(const std::vector<std::string>& args, std::string* error)>;
  std::string verb;
  int min_args = 0;
  int max_args = -1;  // -1: any
  std::string usage;  // "ad next KIND fill|nofill [TEXT]"
  Handler check;      // may be empty
  Handler deliver;
};
// Adds a command, or replaces the one of the same verb. Main thread only.
void RegisterScenarioCommand(ScenarioCommand command);
const ScenarioCommand* FindScenarioCommand(std::string_view verb);

// Splits a line into words as a shell does. nullopt: an unclosed quote.
[[nodiscard]] std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string* error);

// On error: "FILE:LINE: what is wrong", and nullopt.
[[nodiscard]] std::optional<Scenario> ParseScenario(std::string_view text, const std::string& file, std::string* error);
[[nodiscard]] std::optional<Scenario> LoadScenario(const std::string& path, std::string* error);

}  // namespace engine
