/*
 * Turns the text of a scenario into settings and a time-ordered list of events, refusing the whole
 * text at the first bad line. ParseScenario splits a line into words, handles the header commands
 * itself, and looks up the action of an `at` line first in kVerbs and then among the registered
 * commands. Word counts are checked before CheckRecorded and the other checks look at the words.
 * Commands must therefore be registered before a scenario that uses them is parsed. LoadScenario
 * only adds the reading of the file.
 */
#include "engine/host/scenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/base/process_state.h"
#include "engine/core/local_clock.h"
#include "engine/storage/files.h"
#include "engine/ui/keyboard_focus.h"

namespace engine {

// Walks the line once, with `quote` holding the open quote character or 0. Quoted and bare pieces
// that touch form one word: a"b c"d gives the single word ab cd. An unclosed quote fails the whole
// line.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string* error) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        // Inside double quotes a backslash escapes only a double quote or another backslash, so
        // "a\n" keeps its backslash and the n. Inside single quotes nothing is escaped.
        word += line[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      // Set at the opening quote, so that "" yields an empty word instead of vanishing.
      in_word = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is cleared before the next word is
      // built up in it.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote) {
    if (error) *error = std::string("unclosed ") + quote + " quote";
    return std::nullopt;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Besides the named keys, a single printable ASCII character from ! to ~ is a key. The space
// character is not one, and neither is a letter that takes several bytes in UTF-8.
bool IsScenarioKey(std::string_view name) {
  if (NavKeyFromName(name) || name == "Shift" || name == "Escape" || name == "F11") return true;
  return name.size() == 1 && name[0] > ' ' && name[0] < 0x7f;
}

namespace {

using Kind = ScenarioEvent::Kind;

struct Verb {
  const char* name;
  Kind kind;
  // The counts include the word that becomes the event's target: `type TARGET TEXT` has 2, of
  // which one ends up in args.
  int min_args;  // words after the verb
  int max_args;  // -1: any
  const char* usage;
};

constexpr Verb kVerbs[] = {
    {"press", Kind::Press, 1, 1, "press TARGET"},
    {"release", Kind::Release, 1, 1, "release TARGET"},
    {"tap", Kind::Tap, 1, 1, "tap TARGET"},
    {"back", Kind::Back, 0, 0, "back"},
    {"type", Kind::Type, 2, 2, "type TARGET TEXT"},
    {"key", Kind::Key, 2, 2, "key NAME down|up"},
    {"network", Kind::Network, 1, 1, "network none|lan|carrier"},
    {"latency", Kind::Latency, 2, 2, "latency PREFIX SECONDS"},
    {"pause", Kind::Pause, 0, 0, "pause"},
    {"resume", Kind::Resume, 0, 0, "resume"},
    {"clock", Kind::Clock, 1, 1, "clock \"YYYY-MM-DD HH:MM:SS\""},
    {"call", Kind::Call, 1, -1, "call COMPONENT.OPERATION [ARG...]"},
    {"dump", Kind::DumpPrefs, 1, 1, "dump prefs|tree"},
    {"screenshot", Kind::Screenshot, 1, 1, "screenshot FILE"},
    {"quit", Kind::Quit, 0, 1, "quit [closed|terminated|app]"},
    {"pointer", Kind::Pointer, 3, 3, "pointer down|up|move X Y"},
    {"wheel", Kind::Wheel, 3, 3, "wheel X Y NOTCHES"},
    {"text", Kind::Text, 1, 1, "text TEXT"},
    {"keyevent", Kind::KeyEvent, 2, 3, "keyevent NAME down|up [shift]"},
    {"window", Kind::Window, 2, 2, "window WIDTH HEIGHT"},
    {"stall", Kind::Stall, 1, 1, "stall SECONDS"},
    {"answer", Kind::Answer, 3, -1, "answer URL CODE STATUS BODY [NAME:VALUE]..., or answer URL error TEXT"},
    {"mail", Kind::Mail, 2, 3, "mail TOKEN sent, or mail TOKEN failed REASON"},
    {"mark", Kind::Mark, 0, 0, "mark"},
    {"opener", Kind::Opener, 2, 4,
     "opener start URL TARGET [REASON], or opener failed|late TARGET REASON"},
};

// The whole text must be used up, so "12x" fails, and "inf", "nan" or an overflowing "1e999" fail
// as not finite. *out is written only on success.
bool IsNumber(const std::string& text, double* out = nullptr) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  if (out) *out = v;
  return true;
}

// What the words of a recorded line must be; "" when they are right.
std::string CheckRecorded(const ScenarioEvent& e) {
  // Indexing relies on the caller having checked min_args from kVerbs: a pointer line has at least
  // three words after the verb, so a[0] and a[1] exist. An optional word still needs a size test
  // here.
  const auto& a = e.args;
  switch (e.kind) {
    case Kind::Pointer:
      if (e.target != "down" && e.target != "up" && e.target != "move")
        return "a pointer goes down, up or moves, not \"" + e.target + "\"";
      if (!IsNumber(a[0]) || !IsNumber(a[1])) return "expected canvas coordinates X Y";
      return "";
    case Kind::Wheel: {
      double notches = 0;
      if (!IsNumber(e.target) || !IsNumber(a[0]) || !IsNumber(a[1], &notches) || std::abs(notches) > 1000)
        return "expected: wheel X Y NOTCHES (numbers)";
      return "";
    }
    case Kind::KeyEvent:
      if (!NavKeyFromName(e.target)) return "\"" + e.target + "\" is not a navigation key";
      if (a[0] != "down" && a[0] != "up") return "a key goes down or up, not \"" + a[0] + "\"";
      if (a.size() > 1 && (a[1] != "shift" || a[0] != "down")) return "only a key going down takes \"shift\"";
      return "";
    case Kind::Window: {
      double w = 0, h = 0;
      if (!IsNumber(e.target, &w) || !IsNumber(a[0], &h) || w < 1 || h < 1 || w > 100000 || h > 100000)
        return "expected: window WIDTH HEIGHT (1 to 100000)";
      return "";
    }
    case Kind::Stall: {
      double until = 0;
      if (!IsNumber(e.target, &until) || until < 0 || until > 86400) return "expected the next frame's time in seconds";
      return "";
    }
    case Kind::Answer: {
      if (!e.target.starts_with("http://") && !e.target.starts_with("https://"))
        return "expected an http:// or https:// address, not \"" + e.target + "\"";
      if (a[0] == "error") return a.size() == 2 ? "" : "expected: answer URL error TEXT";
      double code = 0;
      // The comparison with floor refuses fractions: 200 passes, 200.5 does not.
      if (!IsNumber(a[0], &code) || code < 100 || code > 999 || code != std::floor(code))
        return "expected a status code from 100 to 999 or \"error\", not \"" + a[0] + "\"";
      // The table asks for only three words so that the `error` form fits; the form with a status
      // code needs one more, which is checked here before a[2] is read.
      if (a.size() < 3) return "expected: answer URL CODE STATUS BODY [NAME:VALUE]...";
      if (a[2] != "-" && !IsContainedPath(a[2]))
        return "the body \"" + a[2] + "\" is not - or a relative path inside the scenario's folder";
      // A header needs a name before the colon, but its value may be empty: "X:" passes and ":x"
      // does not.
      for (std::size_t i = 3; i < a.size(); ++i)
        if (a[i].find(':') == std::string::npos || a[i].front() == ':') return "expected a header NAME:VALUE, not \"" + a[i] + "\"";
      return "";
    }
    case Kind::Quit:
      if (!e.target.empty() && e.target != "closed" && e.target != "terminated" && e.target != "app")
        return "a session ends closed, terminated or app, not \"" + e.target + "\"";
      return "";
    case Kind::Opener:
      // For this verb the target holds start, failed or late, and the opener's own TARGET is among
      // the args: a[1] after start, a[0] otherwise.
      if (e.target == "start") return a.size() == 2 || a.size() == 3 ? "" : "expected: opener start URL TARGET [REASON]";
      if (e.target == "failed" || e.target == "late")
        return a.size() == 2 ? "" : "expected: opener " + e.target + " TARGET REASON";
      return "an opener starts, fails or fails late, not \"" + e.target + "\"";
    case Kind::Mail:
      if (a[0] == "sent") return a.size() == 1 ? "" : "a sent mail takes no reason";
      if (a[0] == "failed") return a.size() == 2 ? "" : "expected: mail TOKEN failed REASON";
      return "a mail is sent or failed, not \"" + a[0] + "\"";
    default:
      return "";
  }
}

std::vector<ScenarioCommand>& Commands() {
  static std::vector<ScenarioCommand> commands;
  return commands;
}

// Registered again, verb for verb, by each start of the SDKs.
const ProcessState kScenarioCommandsState{"scenario commands", nullptr};

}  // namespace

void RegisterScenarioCommand(ScenarioCommand command) {
  // A verb registered again replaces its entry in place, so repeated starts do not pile up
  // duplicates.
  for (ScenarioCommand& c : Commands())
    if (c.verb == command.verb) {
      c = std::move(command);
      return;
    }
  Commands().push_back(std::move(command));
}

// The pointer leads into the vector of commands: registering a new verb may move the entries and
// leave it dangling, so use it at once.
const ScenarioCommand* FindScenarioCommand(std::string_view verb) {
  for (const ScenarioCommand& c : Commands())
    if (c.verb == verb) return &c;
  return nullptr;
}

std::optional<Scenario> ParseScenario(std::string_view text, const std::string& file, std::string* error) {
  Scenario scenario;
  scenario.file = file;
  {
    const std::size_t slash = file.rfind('/');
    // "runs/a.txt" gives "runs", a bare "a.txt" gives "." and "/a.txt" gives "/".
    scenario.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  }
  int line_no = 0;
  auto fail = [&](const std::string& what) -> std::optional<Scenario> {
    if (error) *error = file + ":" + std::to_string(line_no) + ": " + what;
    return std::nullopt;
  };
  // Editors on some systems start a UTF-8 file with a byte-order mark.
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  bool seen_event = false;
  while (pos <= text.size()) {
    // On the last line find gives npos, which min turns into text.size(). The tests of `end`
    // against that size are what end the loop, also for an empty text, which gets one pass.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    // The C number functions used below stop at a NUL, so a seed with one inside would be accepted
    // for its first part only.
    if (line.find('\0') != std::string_view::npos) return fail("the line holds a NUL byte");
    // A comment is taken whole, before any word splitting (it may hold
    // quotes of its own).
    const std::size_t first = line.find_first_not_of(" \t\r");
    // Only a # that comes first on the line starts a comment; later on it is an ordinary
    // character.
    if (first != std::string_view::npos && line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    std::string split_error;
    auto words = SplitWords(line, &split_error);
    if (!words) return fail(split_error);
    if (words->empty()) {
      if (end == text.size()) break;
      continue;
    }
    const std::vector<std::string>& w = *words;
    if (w[0] == "set") {
      if (w.size() != 3) return fail("expected: set KEY VALUE");
      if (seen_event) return fail("settings come before the first timed event");
      scenario.settings.emplace_back(w[1], w[2]);
    } else if (w[0] == "seed" || w[0] == "replay" || w[0] == "data" || w[0] == "datafolder") {
      if (seen_event) return fail(w[0] + " comes before the first timed event");
      if (w[0] == "seed") {
        char* seed_end = nullptr;
        // strtoull reports overflow only through errno and never resets it, so an old ERANGE would
        // make a good seed fail.
        errno = 0;
        const unsigned long long seed = std::strtoull(w.size() == 2 ? w[1].c_str() : "", &seed_end, 10);
        // The minus sign is refused by hand because strtoull accepts it and wraps: "-1" would
        // become the largest 64-bit number.
        if (w.size() != 2 || w[1].empty() || w[1][0] == '-' || *seed_end || errno == ERANGE)
          return fail("expected: seed N (a whole number)");
        scenario.seed = seed;
      } else if (w[0] == "datafolder") {
        if (w.size() != 2 || !w[1].starts_with("/")) return fail("expected: datafolder PATH (an absolute path)");
        scenario.data_folder = w[1];
      } else if (w[0] == "replay") {
        if (w.size() != 1) return fail("expected: replay");
        scenario.replay = true;
      } else {
        if (w.size() != 3) return fail("expected: data PATH FROM");
        if (!IsContainedPath(w[1])) return fail("the data file \"" + w[1] + "\" must be a relative path inside the data folder");
        if (!IsContainedPath(w[2])) return fail("\"" + w[2] + "\" must be a relative path inside the scenario's folder");
        // The first path stays relative to the data folder; the second is joined to the scenario's
        // folder here.
        scenario.data_files.emplace_back(w[1], scenario.folder + "/" + w[2]);
      }
    } else if (w[0] == "at") {
      if (w.size() < 3) return fail("expected: at SECONDS ACTION ...");
      char* num_end = nullptr;
      const double seconds = std::strtod(w[1].c_str(), &num_end);
      if (w[1].empty() || num_end != w[1].c_str() + w[1].size() || !std::isfinite(seconds))
        return fail("\"" + w[1] + "\" is not a time in seconds");
      if (seconds < 0) return fail("the time " + w[1] + " is negative");
      // The limit also keeps the nanoseconds small: 86400 s is 8.64e13, far inside 64 bits.
      if (seconds > 86400) return fail("the time " + w[1] + " is more than a day");
      const Verb* verb = nullptr;
      for (const Verb& v : kVerbs)
        if (w[2] == v.name) verb = &v;
      if (!verb) {
        // Reached only when no built-in verb matches, so a command registered under a built-in
        // name is not found from a scenario.
        const ScenarioCommand* command = FindScenarioCommand(w[2]);
        if (!command) return fail("unknown action \"" + w[2] + "\"");
        const int n = static_cast<int>(w.size()) - 3;
        if (n < command->min_args || (command->max_args >= 0 && n > command->max_args))
          return fail("expected: at SECONDS " + command->usage);
        ScenarioEvent event;
        event.line = line_no;
        event.time_ns = std::llround(seconds * 1e9);
        event.kind = Kind::Command;
        // A command's target is its verb and all the words after it are args, unlike a built-in
        // verb, whose first word becomes the target.
        event.target = w[2];
        event.args.assign(w.begin() + 3, w.end());
        std::string why;
        if (command->check && !command->check(event.args, &why)) return fail(why + " (expected: " + command->usage + ")");
        seen_event = true;
        scenario.events.push_back(std::move(event));
        if (end == text.size()) break;
        continue;
      }
      const int n = static_cast<int>(w.size()) - 3;
      if (n < verb->min_args || (verb->max_args >= 0 && n > verb->max_args))
        return fail(std::string("expected: at SECONDS ") + verb->usage);
      ScenarioEvent event;
      event.line = line_no;
      event.time_ns = std::llround(seconds * 1e9);
      event.kind = verb->kind;
      if (n >= 1) event.target = w[3];
      // Words 0 to 3 are `at`, the time, the verb and the target. So `at 2 type @Form.name Bob`
      // has the target @Form.name and the one arg Bob.
      for (std::size_t i = 4; i < w.size(); ++i) event.args.push_back(w[i]);
      if (event.kind == Kind::DumpPrefs) {
        // Both dumps share one row in kVerbs, which says DumpPrefs; the target decides which kind
        // it really is.
        if (event.target == "tree")
          event.kind = Kind::DumpTree;
        else if (event.target != "prefs")
          return fail("expected: at SECONDS dump prefs|tree");
      }
      if (event.kind == Kind::Key) {
        if (!IsScenarioKey(event.target)) return fail("\"" + event.target + "\" is not a key name");
        if (event.args.at(0) != "down" && event.args.at(0) != "up")
          return fail("a key goes down or up, not \"" + event.args.at(0) + "\"");
      }
      if (event.kind == Kind::Network && event.target != "none" && event.target != "lan" && event.target != "carrier")
        return fail("network must be none, lan or carrier, not \"" + event.target + "\"");
      if (event.kind == Kind::Latency) {
        char* latency_end = nullptr;
        const double latency = std::strtod(event.args[0].c_str(), &latency_end);
        if (event.args[0].empty() || latency_end != event.args[0].c_str() + event.args[0].size() ||
            !std::isfinite(latency) || latency < 0 || latency > 86400)
          return fail("the latency \"" + event.args[0] + "\" is not a number of seconds from 0 to 86400");
      }
      if (event.kind == Kind::Clock && !LocalClock::ParseIso(event.target))
        return fail("expected a local date and time \"YYYY-MM-DD HH:MM:SS\", not \"" + event.target + "\"");
      if (const std::string why = CheckRecorded(event); !why.empty()) return fail(why);
      // Must follow CheckRecorded, which makes sure that args[2] exists and is a relative path;
      // once joined to the folder it might no longer pass that test. A body of "-" is left alone.
      if (event.kind == Kind::Answer && event.args[0] != "error" && event.args[2] != "-")
        event.args[2] = scenario.folder + "/" + event.args[2];
      // The target is known to be a number from 0 to 86400 by now. In `at 2 stall 2.5`, time_ns is
      // 2,000,000,000 and until_ns is 2,500,000,000.
      if (event.kind == Kind::Stall) event.until_ns = std::llround(std::strtod(event.target.c_str(), nullptr) * 1e9);
      if (event.kind == Kind::Call) {
        const auto dot = event.target.find('.');
        // Text is needed on both sides of the first dot: "A." and ".b" fail, while "A.b.c" passes
        // with b.c after the dot.
        if (dot == std::string::npos || dot == 0 || dot + 1 == event.target.size())
          return fail("expected COMPONENT.OPERATION, not \"" + event.target + "\"");
      }
      if ((event.kind == Kind::Press || event.kind == Kind::Release || event.kind == Kind::Tap ||
           event.kind == Kind::Type) &&
          event.target.starts_with("@") && event.target.find('.') == std::string::npos)
        return fail("expected @Component.field, not \"" + event.target + "\"");
      seen_event = true;
      scenario.events.push_back(std::move(event));
    } else {
      return fail("unknown command \"" + w[0] + "\" (expected set, seed, replay, data, datafolder or at)");
    }
    if (end == text.size()) break;
  }
  // Lines may stand in any order of time. The sort is stable, so events at the same time keep the
  // order of the file, as a press and release at one instant need.
  std::stable_sort(scenario.events.begin(), scenario.events.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.time_ns < b.time_ns; });
  return scenario;
}

// Judges the text alone and looks at no file. Each part between slashes must be a real name, so
// "a/../b", "./a", "a//b" and a trailing slash as in "a/" are all refused.
bool IsContainedPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Integer arithmetic keeps each nanosecond, and the fraction is padded to nine digits: 50,000,000
// gives "0.050000000". Meant for times of zero or more.
std::string ExactSeconds(std::int64_t ns) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / 1'000'000'000),
                static_cast<long long>(ns % 1'000'000'000));
  return text;
}

std::optional<Scenario> LoadScenario(const std::string& path, std::string* error) {
  std::string text;
  std::string read_error;
  if (!ReadFile(path, text, &read_error)) {
    // A read failure belongs to no line, so this message has the path but no line number, unlike
    // those from ParseScenario.
    if (error) *error = path + ": " + read_error;
    return std::nullopt;
  }
  return ParseScenario(text, path, error);
}

}  // namespace engine
