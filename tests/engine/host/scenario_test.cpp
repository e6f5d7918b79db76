/*
 * Feeds scenario text held in the tests to the parser and checks what comes back: how a line
 * splits into words, what a good text and a recorded session yield, the exact message for each
 * malformed line, and that randomly damaged texts end in ordered events or a located error. The
 * tests share no state; each passes its text with an error string and reads the result only once
 * it is known to exist. The file name given to ParseScenario is both the prefix of messages and
 * the source of the folder that body and data paths are joined to.
 */
#include <gtest/gtest.h>

#include "engine/host/scenario.h"

namespace {

using engine::ParseScenario;
using Kind = engine::ScenarioEvent::Kind;

TEST(ScenarioTest, WordsSplitAsAShellSplitsThem) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"at 1 type Field hello", {"at", "1", "type", "Field", "hello"}},
      {R"(at 1 type Field "two words")", {"at", "1", "type", "Field", "two words"}},
      {R"(a 'single "quoted"' b)", {"a", R"(single "quoted")", "b"}},
      {R"(esc\ aped "q\"uote" '')", {"esc aped", "q\"uote", ""}},
      {"  spaced\tout  ", {"spaced", "out"}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto words = engine::SplitWords(c.line, &error);
    ASSERT_TRUE(words) << c.line << ": " << error;
    EXPECT_EQ(*words, c.words) << c.line;
  }
  std::string error;
  // An open quote fails the whole line: the finished word before it, say, is not handed back, and
  // the message names the quote character left open.
  EXPECT_FALSE(engine::SplitWords("say \"unfinished", &error));
  EXPECT_EQ(error, "unclosed \" quote");
}

TEST(ScenarioTest, AGoodScenarioKeepsSettingsAndOrdersEventsByTime) {
  std::string error;
  // The tap at 2 s is written before two events at 1.5 s, so the parse has to sort: the order
  // becomes call, back, tap, dump, call. The second comment holds an apostrophe, which would be an
  // unclosed quote if comment lines were split into words.
  auto s = ParseScenario(
      "# comment\n"
      "  # the cat's own comment, with a quote\n"
      "set language Portuguese\n"
      "\n"
      "at 2 tap Canvas/Button\n"
      "at 1.5 call APPManager.PlaySound Happy\n"
      "at 1.5 back\n"
      "at 3 dump tree\n"
      "at 3 call AudioManager.PlaySequence dogcat 0.5 0.8 1.0 1.2\n",
      "s.scn", &error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->settings.size(), 1u);
  EXPECT_EQ(s->settings[0], (std::pair<std::string, std::string>{"language", "Portuguese"}));
  ASSERT_EQ(s->events.size(), 5u);
  EXPECT_EQ(s->events[0].kind, Kind::Call);
  EXPECT_EQ(s->events[0].args, (std::vector<std::string>{"Happy"}));
  EXPECT_EQ(s->events[1].kind, Kind::Back);  // equal times keep file order
  EXPECT_EQ(s->events[2].time_ns, 2'000'000'000);
  EXPECT_EQ(s->events[3].kind, Kind::DumpTree);
  // The word dogcat and four numbers; AudioManager.PlaySequence itself is not counted among the
  // arguments.
  EXPECT_EQ(s->events[4].args.size(), 5u);
  EXPECT_EQ(s->EndTime(), 3'000'000'000);
}

// A recording's lines come back as written: times to the nanosecond, body
// files found beside the scenario, quoted words whole.
TEST(ScenarioTest, ARecordingsLinesReadBackExactly) {
  const std::string text =
      "replay\nseed 42\ndata prefs.sqlite rec-files/data/prefs.sqlite\nset network lan\n"
      "at 10.003333333 pointer down 540.25 1710.5\n"
      "at 10.006666666 stall 10.250000001\n"
      "at 10.25 answer https://maker.test/a.json 200 \"HTTP/2 200\" rec-files/web/1.body \"Content-Type: application/json\"\n"
      "at 10.3 answer http://127.0.0.1:9/x error \"Couldn't connect to server\"\n"
      "at 11 text \"Olá \\\"gato\\\"\"\n"
      "at 12 mail feedback-1 failed \"Login denied [67]\"\n"
      "at 12.5 opener start market://details?id=x https://store.test/x \"cannot start xdg-open: No such file or directory\"\n"
      "at 13 opener failed https://x.test/p \"xdg-open exited with status 3\"\n"
      "at 14 mark\n"
      "at 14.003333333 quit terminated\n";
  std::string error;
  // The folder of this name, /tmp/bugs, goes in front of the relative paths. The text comes from
  // the string above, so the scenario need not exist on disk.
  auto s = ParseScenario(text, "/tmp/bugs/rec.scn", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_TRUE(s->replay);
  EXPECT_EQ(s->seed, 42u);
  ASSERT_EQ(s->data_files.size(), 1u);
  EXPECT_EQ(s->data_files[0].second, "/tmp/bugs/rec-files/data/prefs.sqlite");
  ASSERT_EQ(s->events.size(), 10u);
  EXPECT_EQ(s->events[0].time_ns, 10'003'333'333);
  // A stall carries two times, the one after at and the later one in until_ns. Both must come back
  // to the last digit; cutting off a floating point product instead of rounding it could lose a
  // nanosecond.
  EXPECT_EQ(s->events[1].until_ns, 10'250'000'001);
  // The address is not among the arguments, which run code, status line, body path, then headers.
  // The body path has been joined to the scenario's folder, and the quoted status and header are
  // single words.
  EXPECT_EQ(s->events[2].args, (std::vector<std::string>{"200", "HTTP/2 200", "/tmp/bugs/rec-files/web/1.body",
                                                         "Content-Type: application/json"}));
  // A failed request has the word error where the code would be, so the first argument tells the
  // two forms apart.
  EXPECT_EQ(s->events[3].args, (std::vector<std::string>{"error", "Couldn't connect to server"}));
  EXPECT_EQ(s->events[4].target, "Olá \"gato\"");
  EXPECT_EQ(s->events[6].args, (std::vector<std::string>{"market://details?id=x", "https://store.test/x",
                                                         "cannot start xdg-open: No such file or directory"}));
  // For an opener the target field holds the outcome word; the addresses and the reason go to the
  // arguments, as in the event above.
  EXPECT_EQ(s->events[7].target, "failed");
  EXPECT_EQ(s->events[8].kind, engine::ScenarioEvent::Kind::Mark);
  EXPECT_EQ(s->events[9].kind, engine::ScenarioEvent::Kind::Quit);
  EXPECT_EQ(s->events[9].target, "terminated");
  // Round trips through ExactSeconds at the edges: zero, a value whose decimals start with zeros
  // (3'333'333 ns is 0.003333333 s), and one nanosecond short of 24 hours, just inside the limit
  // of a day.
  for (const std::int64_t ns : {std::int64_t{0}, std::int64_t{3'333'333}, std::int64_t{86'399'999'999'999}}) {
    auto back = ParseScenario("at " + engine::ExactSeconds(ns) + " back", "t.scn", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->events[0].time_ns, ns) << engine::ExactSeconds(ns);
  }
}

// The whole message is compared, so a change of wording in the parser needs the same change here.
// Blank lines count: two newlines before the bad line give t.scn:3. Some cases fix which check
// speaks: 1e9 reads as a number and fails the limit of a day, nan is refused as a time, and 30
// February has the right shape but gets the message of a malformed date.
TEST(ScenarioTest, ErrorsNameTheFileLineAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"at 1 jump X", "t.scn:1: unknown action \"jump\""},
      {"\n\nat soon back", "t.scn:3: \"soon\" is not a time in seconds"},
      {"at -1 back", "t.scn:1: the time -1 is negative"},
      {"at 1 press", "t.scn:1: expected: at SECONDS press TARGET"},
      {"at 1 back now", "t.scn:1: expected: at SECONDS back"},
      {"at 1 network wifi", "t.scn:1: network must be none, lan or carrier, not \"wifi\""},
      {"at 1 latency http://x/", "t.scn:1: expected: at SECONDS latency PREFIX SECONDS"},
      {"at 1 latency http://x/ -1", "t.scn:1: the latency \"-1\" is not a number of seconds from 0 to 86400"},
      {"at 1 latency http://x/ soon", "t.scn:1: the latency \"soon\" is not a number of seconds from 0 to 86400"},
      {"at 1 call PlaySound", "t.scn:1: expected COMPONENT.OPERATION, not \"PlaySound\""},
      {"at 1 dump memory", "t.scn:1: expected: at SECONDS dump prefs|tree"},
      {"at 1 tap @APPManager", "t.scn:1: expected @Component.field, not \"@APPManager\""},
      {"at 1 back\nset a b", "t.scn:2: settings come before the first timed event"},
      {"set only_key", "t.scn:1: expected: set KEY VALUE"},
      {"press X", "t.scn:1: unknown command \"press\" (expected set, seed, replay, data, datafolder or at)"},
      {"at 1 type F \"open", "t.scn:1: unclosed \" quote"},
      {"at 1e9 back", "t.scn:1: the time 1e9 is more than a day"},
      {"at nan back", "t.scn:1: \"nan\" is not a time in seconds"},
      {"at 1 clock 10:00", "t.scn:1: expected a local date and time \"YYYY-MM-DD HH:MM:SS\", not \"10:00\""},
      {"at 1 clock \"2026-02-30 10:00:00\"",
       "t.scn:1: expected a local date and time \"YYYY-MM-DD HH:MM:SS\", not \"2026-02-30 10:00:00\""},
      {"at 1 key Space", "t.scn:1: expected: at SECONDS key NAME down|up"},
      {"at 1 key Space pressed", "t.scn:1: a key goes down or up, not \"pressed\""},
      {"at 1 key Spacebar down", "t.scn:1: \"Spacebar\" is not a key name"},
      {"at 1 key \"\" down", "t.scn:1: \"\" is not a key name"},
      {"at 1 key \"\t\" down", "t.scn:1: \"\t\" is not a key name"},
      // What a recorded session adds.
      {"at 1 back\nseed 3", "t.scn:2: seed comes before the first timed event"},
      {"seed -3", "t.scn:1: expected: seed N (a whole number)"},
      {"seed 99999999999999999999999", "t.scn:1: expected: seed N (a whole number)"},
      {"replay now", "t.scn:1: expected: replay"},
      {"data ../prefs.sqlite x", "t.scn:1: the data file \"../prefs.sqlite\" must be a relative path inside the data folder"},
      {"data prefs.sqlite /etc/passwd", "t.scn:1: \"/etc/passwd\" must be a relative path inside the scenario's folder"},
      {"at 1 pointer over 1 2", "t.scn:1: a pointer goes down, up or moves, not \"over\""},
      {"at 1 pointer down 1 nan", "t.scn:1: expected canvas coordinates X Y"},
      {"at 1 wheel 1 2", "t.scn:1: expected: at SECONDS wheel X Y NOTCHES"},
      {"at 1 keyevent Escape down", "t.scn:1: \"Escape\" is not a navigation key"},
      {"at 1 keyevent Tab up shift", "t.scn:1: only a key going down takes \"shift\""},
      {"at 1 window 0 960", "t.scn:1: expected: window WIDTH HEIGHT (1 to 100000)"},
      {"at 1 stall later", "t.scn:1: expected the next frame's time in seconds"},
      {"at 1 answer ftp://x/ 200 OK -", "t.scn:1: expected an http:// or https:// address, not \"ftp://x/\""},
      {"at 1 answer http://x/ 99 OK -", "t.scn:1: expected a status code from 100 to 999 or \"error\", not \"99\""},
      {"at 1 answer http://x/ 200 OK ../../secret", "t.scn:1: the body \"../../secret\" is not - or a relative path inside the scenario's folder"},
      {"at 1 answer http://x/ 200 OK - Content-Type", "t.scn:1: expected a header NAME:VALUE, not \"Content-Type\""},
      {"at 1 answer http://x/ error", "t.scn:1: expected: at SECONDS answer URL CODE STATUS BODY [NAME:VALUE]..., or answer URL error TEXT"},
      {"at 1 mail t1 bounced", "t.scn:1: a mail is sent or failed, not \"bounced\""},
      {"at 1 mail t1 failed", "t.scn:1: expected: mail TOKEN failed REASON"},
      {"at 1 mark now", "t.scn:1: expected: at SECONDS mark"},
      {"at 1 quit crashed", "t.scn:1: a session ends closed, terminated or app, not \"crashed\""},
      {"at 1 opener opened http://x/", "t.scn:1: an opener starts, fails or fails late, not \"opened\""},
      {"at 1 opener start http://x/", "t.scn:1: expected: opener start URL TARGET [REASON]"},
      {"at 1 opener late http://x/", "t.scn:1: expected: opener late TARGET REASON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, "t.scn", &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace

namespace {

// Mutated scenarios either parse or fail with "FILE:LINE: ..."; none
// crashes or hangs the parser.
TEST(ScenarioTest, MutatedFilesNeverCrashTheParser) {
  const std::string seed =
      "# tour\nset language Portuguese\nat 1 press @APPManager.recbutton\nat 2.5 release @APPManager.recbutton\n"
      "at 3 type Canvas/Field \"two words\"\nat 4 call AudioManager.PlaySequence dogcat 0.5 0.8 1.2\n"
      "at 5 network carrier\nat 5.5 key Shift down\nat 5.6 key Tab up\nat 6 dump prefs\nat 7 quit\n";
  // A fixed start gives the same 3000 texts on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps at 32 bits by definition. The low byte is dropped below because
    // the low bits of such a generator repeat quickly: the lowest one merely alternates, which
    // next() % 6 would show.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const char alphabet[] = " \t\n\"'\\#@./-0123456789eEatsetpressquit";
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(next() % 6);
    // Erasing can empty the text, and next() % text.size() would then divide by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = alphabet[next() % (sizeof alphabet - 1)]; break;
        // Removes one to eight characters; erase stops at the end of the text when fewer remain.
        case 1: text.erase(at, 1 + next() % 8); break;
        default: text.insert(at, 1, static_cast<char>(next() % 256)); break;
      }
    }
    std::string error;
    auto parsed = engine::ParseScenario(text, "m.scn", &error);
    if (!parsed) {
      EXPECT_TRUE(error.starts_with("m.scn:")) << error;
    } else {
      // Starting at 1 lets an empty or single-event result pass and keeps i - 1 in range. Equal
      // times are allowed.
      for (std::size_t i = 1; i < parsed->events.size(); ++i)
        EXPECT_LE(parsed->events[i - 1].time_ns, parsed->events[i].time_ns);
    }
  }
}

}  // namespace
