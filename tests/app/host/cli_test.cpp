// The binary as a user runs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/app_binary.h"
#include "support/child_process.h"
#include "support/sandbox.h"

namespace {

using testing_support::DeadDisplay;

using namespace std::chrono_literals;

namespace fs = std::filesystem;

using Result = testing_support::BinaryRun;

// prefix: what runs the binary (empty: the shell runs it directly).
Result RunApp(const std::string& args, const std::string& prefix = "") { return testing_support::RunBinary(args, prefix); }

class CliTest : public ::testing::Test {
protected:
  // Writes the scenario and returns its path. The counter rises before the name is formed, so the
  // names run s.scn, s2.scn, s3.scn. Tests that look for ".scn:2:" in a message therefore match
  // whichever number the file got.
  std::string Script(const std::string& text) {
    // Each script its own file: a table of cases writes several up front.
    const std::string path = (dir_ / (scripts_++ == 0 ? std::string("s.scn") : "s" + std::to_string(scripts_) + ".scn")).string();
    // The stream is a temporary, destroyed at the end of this statement, so the text is on disk
    // before another process opens the file.
    std::ofstream(path) << text;
    return path;
  }
  // Must stay ahead of dir_, which is initialised from it; members are built in the order they are
  // declared.
  testing_support::TempDir temp_;
  fs::path dir_ = temp_.path();
  int scripts_ = 0;
};

TEST_F(CliTest, HelpAndVersionPrintToStandardOutput) {
  Result help = RunApp("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--script"), std::string::npos);
  Result version = RunApp("--version");
  EXPECT_EQ(version.status, 0);
  // An exact comparison, so an additional line on the output would fail it too.
  EXPECT_EQ(version.out, std::string(CT_PRODUCT_NAME) + " " + CT_VERSION + "\n");
}

TEST_F(CliTest, AHeadlessRunPrintsOneStampedLinePerEvent) {
  Result r = RunApp("--headless --script " + Script("at 1 call PopMessage.Show 'Hi there'\nat 2 back\nat 2.5 quit\n"));
  EXPECT_EQ(r.status, 0) << r.out;
  // A stamp with four decimals, a level and the text. regex_match demands that the whole line
  // fits, not just a part of it.
  const std::regex line(R"(\d+\.\d{4} (info|warning|error|trace) .*)");
  std::size_t start = 0;
  int lines = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    const std::string l = r.out.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(l, line)) << l;
    ++lines;
    // A last piece without a newline is still checked, and moving start to the end of the output
    // then stops the loop.
    start = end == std::string::npos ? r.out.size() : end + 1;
  }
  // Keeps the loop above from passing on empty or nearly empty output.
  EXPECT_GT(lines, 3);
  EXPECT_NE(r.out.find("1.0000 trace toast Hi there\n"), std::string::npos) << r.out;
  // Two seconds in, the app is still on its splash, and "back" there logs the current state as a
  // warning.
  EXPECT_NE(r.out.find("2.0000 warning CURRENT STATE: SPLASH\n"), std::string::npos) << r.out;
}

TEST_F(CliTest, TheSameScenarioPrintsTheSameLines) {
  const std::string script = Script("at 1 call PopMessage.Show a\nat 3 dump prefs\n");
  const Result a = RunApp("--headless --seed 7 --script " + script);
  const Result b = RunApp("--headless --seed 7 --script " + script);
  EXPECT_EQ(a.status, 0);
  // The comparison includes the time stamps, so they have to follow the scenario's clock and not
  // the speed of the machine.
  EXPECT_EQ(a.out, b.out);
}

// Assets that are the real ones except for the file a case replaces.
fs::path AssetsWith(const fs::path& root, const std::string& relative, const std::string& text) {
  // Takes the real assets from beside the test folder, so the copy follows whatever they hold at
  // the moment.
  const fs::path real = fs::path(CT_TEST_DIR).parent_path() / "assets";
  for (const auto& entry : fs::directory_iterator(real)) {
    // The folder that holds the replaced file becomes a real folder with its entries linked one by
    // one; other entries are linked whole. For "config/bellwick.json" the entry "config" matches.
    // The added slash stops a shorter name that merely begins the same way from matching.
    if (relative.starts_with(entry.path().filename().string() + "/")) {
      fs::create_directories(root / entry.path().filename());
      for (const auto& inner : fs::directory_iterator(entry.path()))
        fs::create_symlink(inner.path(), root / entry.path().filename() / inner.path().filename());
    } else {
      fs::create_symlink(entry.path(), root / entry.path().filename());
    }
  }
  // The link has to go first: writing through it would overwrite the real asset in the source
  // tree.
  fs::remove(root / relative);
  std::ofstream(root / relative, std::ios::binary) << text;
  return root;
}

TEST_F(CliTest, BadInputIsAClearErrorAndTheAppDoesNotStart) {
  // Gives a variable assignment ending in a space, ready to stand between "env " and the command.
  // Each name gets its own asset folder, so the records do not disturb each other.
  const auto config_record = [this](const std::string& name, const std::string& text) {
    return "CATTRANSLATOR_ASSETS=" + AssetsWith(dir_ / name, "config/bellwick.json", text).string() + " ";
  };
  const std::string quit = Script("at 1 quit\n");
  // The expected positions count from 1: in the record with the bad byte, two spaces, the quoted
  // key, a colon, a space, a quote and an x fill 16 columns, so the byte is column 17. In the cut
  // record the bracket is column 13 and the end of input column 14. The seed ending in 616 is 2 to
  // the power 64, one more than an unsigned 64-bit number can hold.
  struct Case {
    std::string env;
    std::string args;
    std::string says;
  } cases[] = {
      {"", "--headless --script " + Script("at 1 back\nat x back\n"), ".scn:2: \"x\" is not a time in seconds"},
      {"", "--headless --script " + quit + " --set nosuchkey=1", "nosuchkey"},
      {"", "--headless --script " + Script("set network wifi\nat 1 back\n"), "network"},
      {"", "--headless --script " + quit + " --dt 0", "bad frame step \"0\""},
      {"", "--headless --script " + quit + " --dt 1/0", "bad frame step \"1/0\": division by zero"},
      {"", "--headless", "--headless needs --script FILE"},
      {"", "--headless --script /no/such/file.scn", "/no/such/file.scn"},
      {"", "--frobnicate", "frobnicate"},
      {"", "--seed x --script " + quit, "--seed"},
      // Values of the wrong kind are said at start, not met later.
      {"", "--seed -1 --script " + quit, "--seed: expected a whole number from 0 up, not \"-1\""},
      {"", "--seed 18446744073709551616 --script " + quit,
       "--seed: expected a whole number up to 18446744073709551615, not \"18446744073709551616\""},
      {"", "--headless --script " + quit + " --set language=French",
       "setting language: expected English, Portuguese, Spanish or empty (the device's), not \"French\""},
      {"", "--headless --script " + quit + " --set mail_port=abc",
       "setting mail_port: expected an integer from 1 to 65535, not \"abc\""},
      // An endless file in place of the script.
      {"", "--headless --script /dev/zero", "/dev/zero: cannot read /dev/zero: not a regular file"},
      {config_record("record-syntax", "{\n  \"app_icon\": \"x\xff\",\n}"), "--script " + quit,
       "bellwick.json: line 2, column 17: malformed JSON: syntax error while parsing value - invalid string: ill-formed "
       "UTF-8 byte"},
      {config_record("record-cut", "{\n  \"sounds\": ["), "--script " + quit,
       "bellwick.json: line 2, column 14: malformed JSON: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"", "--headless --script " + Script("set device_time \"2026-13-01 10:00:00\"\nat 1 back\n"),
       "setting device_time: expected YYYY-MM-DD HH:MM:SS, not \"2026-13-01 10:00:00\""},
      {"", "--headless --script " + quit + " --set mail_quit_wait=-1",
       "setting mail_quit_wait: expected a number from 0 to 600, not \"-1\""},
      {"", "--headless --script " + quit + " --set ads_fill=maybe", "setting ads_fill: expected true or false, not \"maybe\""},
      // Every declared value is checked at start, not only the ones a list named.
      {"", "--headless --script " + quit + " --set ads_decision_max_bytes=lots",
       "setting ads_decision_max_bytes: expected an integer from 1 to 1000000000000, not \"lots\""},
      {"", "--headless --script " + quit + " --set ads_server=ftp://x",
       "setting ads_server: expected an http:// or https:// address or empty, not \"ftp://x\""},
      {"", "--window", "--window needs --script FILE"},
      {"", "--window --script " + Script("at 1 back\nat x back\n"), ".scn:2: \"x\" is not a time in seconds"},
  };
  for (const Case& c : cases) {
    // The "env" command is added just for the cases that set a variable; for the others the prefix
    // stays empty and the shell runs the binary directly.
    const Result r = RunApp(c.args, c.env.empty() ? "" : "env " + c.env);
    EXPECT_EQ(r.status, 2) << c.env << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.env << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.find("trace state"), std::string::npos) << c.args;  // never started
    // The JSON library puts this tag in its own exception texts, so its absence shows that the
    // message was reworded for the user.
    EXPECT_EQ(r.out.find("json.exception"), std::string::npos) << c.args << "\n" << r.out;
  }
  // Both variables are removed so that a desktop on the test machine, under X11 or Wayland, cannot
  // provide the display.
  const Result no_display = RunApp("--window --script " + Script("at 1 back\n"), "env -u DISPLAY -u WAYLAND_DISPLAY ");
  EXPECT_EQ(no_display.status, 2);
  EXPECT_NE(no_display.out.find("--window needs a display"), std::string::npos) << no_display.out;
  // With no display the app would play its tour: a bad command line is
  // said before anything about a tour, which never starts.
  const std::string no_screen = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME=" + (dir_ / "tour-state").string() + " ";
  // Naming std::pair in each entry gives them all one type, a pair of const char pointers, which
  // the loop needs to deduce its list.
  for (const auto& [args, says] : {std::pair{"--set foo", "--set expects key=value"},
                                   std::pair{"--set nosuchkey=1", "nosuchkey"},
                                   std::pair{"--set network=wifi", "setting network: expected"},
                                   std::pair{"--set ads_fill=maybe", "setting ads_fill: expected"},
                                   std::pair{"--dt 0", "bad frame step \"0\""}}) {
    const Result r = RunApp(args, no_screen);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
    EXPECT_NE(r.out.find(says), std::string::npos) << args << "\n" << r.out;
    EXPECT_EQ(r.out.find("tour"), std::string::npos) << args << "\n" << r.out;
  }
}

// The user's settings file is theirs: a broken one is ignored, said once
// with its reason, and left as it was; the app starts on the shipped
// settings.
TEST_F(CliTest, ABrokenUserSettingsFileIsIgnoredSaidOnceAndKept) {
  // Each case builds its own kind of broken file through make. Columns count from 1: in
  // {"network": } the closing brace is column 13. The NUL case passes its length of 20 because a
  // plain C string would end at the NUL, which is column 19. The ASSERT in the pipe case leaves
  // just its lambda, not the test.
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string says;
  } cases[] = {
      {"syntax", [](const fs::path& p) { std::ofstream(p) << "{\"network\": }"; }, "settings.json: line 1, column 13"},
      {"nul", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string("{\"network\": \"none\"\0}", 20); },
       "settings.json: line 1, column 19: a NUL byte"},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "settings.json: a folder, not a file"},
      {"dangling", [](const fs::path& p) { fs::create_symlink("/no/such/settings.json", p); },
       "settings.json: a link to /no/such/settings.json, which cannot be read"},
      // Endless or blocking files: refused without reading or waiting.
      {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "settings.json: a link to /dev/zero, which cannot be read"},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "settings.json: not a regular file"},
  };
  const std::string ignored = "Your settings file was ignored and the app uses its shipped settings: ";
  // Counts occurrences, resuming one character after each hit; the text searched for must not be
  // empty.
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    const fs::path file = dir / "config" / "cattranslator" / "settings.json";
    fs::create_directories(file.parent_path());
    c.make(file);
    // Looks at the entry itself and does not follow a link, so a dangling link is recorded as a
    // link and not as a missing file.
    const auto before = fs::symlink_status(file).type();
    const std::string env = "env XDG_CONFIG_HOME=" + (dir / "config").string() + " ";
    // Headless: the warning is a line of the run's output.
    const Result headless = RunApp("--headless --script " + Script("at 1 call PopMessage.Show started\n"), env);
    // A bad settings file from the user costs a warning, not the start: the status stays 0, unlike
    // the 2 given for a bad command line.
    EXPECT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(count(headless.out, ignored), 1) << headless.out;
    EXPECT_NE(headless.out.find(c.says), std::string::npos) << headless.out;
    EXPECT_NE(headless.out.find("trace toast started"), std::string::npos) << headless.out;
    // The window app: once on standard error and once in its log file (the
    // message box has no display to show on here).
    const std::string window_env = "env -u WAYLAND_DISPLAY DISPLAY=" + DeadDisplay() +
                                   " SDL_VIDEODRIVER=offscreen XDG_STATE_HOME=" + (dir / "state").string() + " " +
                                   env.substr(4);
    // The window run's prefix takes env without its first four characters, "env ", because it
    // already begins with an env command and needs just the assignment.
    const Result window = RunApp("--data-dir " + (dir / "data").string() + " --quit-after-frames 3", window_env);
    EXPECT_EQ(window.status, 0) << window.out;
    EXPECT_EQ(count(window.out, ignored), 1) << window.out;
    std::ifstream in(dir / "state" / "cattranslator" / "cattranslator.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log must hold the message once as well, so writing it to both places may not double it
    // in either.
    EXPECT_EQ(count(log, ignored), 1) << log;
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    // Never rewritten.
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    // Just this case has contents that can be read back: opening the pipe would block, the endless
    // device would not end, and the folder and the dangling link hold no text.
    if (c.name == "syntax") {
      std::ifstream kept(file);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "{\"network\": }");
    }
  }
}

TEST_F(CliTest, AFileSizeLimitIsAReportedWriteErrorNotASilentDeath) {
  const std::string data = (dir_ / "data").string();
  const Result r = RunApp("--headless --data-dir " + data + " --script " + Script("at 1 call APPManager.UnlockSound 3\n"),
                          "ulimit -f 4; ");
  // Going over the limit raises a signal that by default kills the process, so a plain exit status
  // is itself part of the check. Either status fits, depending on whether the limit strikes while
  // the store is being opened (2) or at a later write (3).
  EXPECT_TRUE(r.status == 2 || r.status == 3) << r.status << "\n" << r.out;
  EXPECT_NE(r.out.find("preference store " + data + "/prefs.sqlite"), std::string::npos) << r.out;
}

TEST_F(CliTest, AScenarioMayStartWithAByteOrderMark) {
  // The three bytes before the # are the UTF-8 byte order mark. The # also ends the last hex
  // escape, which would swallow any hex digit placed directly after it.
  const Result r = RunApp("--headless --script " + Script("\xEF\xBB\xBF# saved by an editor\nat 1 call PopMessage.Show hi\n"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1.0000 trace toast hi\n"), std::string::npos) << r.out;
}

TEST_F(CliTest, HelpListsEverySettingWithItsDefault) {
  const Result help = RunApp("--help");
  ASSERT_EQ(help.status, 0);
  // The newline added in the search pins the end of the line, so a default with anything after it
  // does not match.
  for (const char* line : {"  network = \"auto\"", "  language = \"\"", "  log_file = \"\"",
                           "  privacy_url = \"https://bellwick.example/site/privacy.html\""})
    EXPECT_NE(help.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos) << help.out;
}

TEST_F(CliTest, AFailingEventIsReportedAndTheRunGoesOn) {
  Result r = RunApp("--headless --script " + Script("at 1 tap Canvas/Nowhere\nat 2 call PopMessage.Show later\n"));
  // Status 1 means that the app ran but an event failed. It differs from 2, for an app that did
  // not start, and from 3, which the read-only test expects when the store cannot be written.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error scenario line 1: no object at Canvas/Nowhere"), std::string::npos) << r.out;
  // The second event comes a second after the failed one, so its toast proves that the scenario
  // went on.
  EXPECT_NE(r.out.find("trace toast later"), std::string::npos);
}

TEST_F(CliTest, PreferencesLastInTheDataFolderBetweenRuns) {
  const std::string data = (dir_ / "data").string();
  Result first = RunApp("--headless --data-dir " + data + " --script " + Script("at 1 dump prefs\n"));
  EXPECT_EQ(first.status, 0) << first.out;
  // Looks for the store by name directly in the folder given with --data-dir, after the run has
  // ended.
  EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.sqlite"));
}

// Root writes to read-only files, so the read-only cases run as an ordinary
// user: this hands `dir` to that user and gives the command prefix.
std::string AsOrdinaryUser(const fs::path& dir) {
  // An ordinary user needs neither a new owner nor a prefix, so the command then runs unchanged.
  if (::geteuid() != 0) return "";
  // The parent holds the scenario files and the way to dir, so the other user must be able to
  // enter it.
  fs::permissions(dir.parent_path(), fs::perms::all, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  // The recursive walk yields what is inside the folder but not the folder itself, which therefore
  // changes owner separately. Without this the other user could not create the store in it.
  EXPECT_EQ(::chown(dir.c_str(), 65534, 65534), 0) << dir;
  // Clearing the groups matters as well: otherwise the command would keep root's supplementary
  // groups and the access they give.
  return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

TEST_F(CliTest, AReadOnlyStoreIsToldOnceAndTheStoreRecoversOnceWritable) {
  const fs::path data = dir_ / "data";
  const fs::path store = data / "prefs.sqlite";
  fs::create_directories(data);
  const std::string args = "--headless --set system_language=Portuguese --data-dir " + data.string() + " --script " +
                           Script("at 1 call APPManager.UnlockSound 3\nat 2 call APPManager.UnlockMusic music1\n"
                                  "at 3 dump prefs\n");
  const std::string user = AsOrdinaryUser(data);
  // Runs as the same user as the later runs, so that user owns the store and the permission change
  // below decides whether it can be written.
  EXPECT_EQ(RunApp(args, user).status, 0);  // the store exists
  // Replaces the whole set of permissions, which leaves the file readable and writable by nobody.
  fs::permissions(store, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const Result read_only = RunApp(args, user);
  EXPECT_EQ(read_only.status, 3) << read_only.out;
  EXPECT_NE(read_only.out.find("warning preference store " + store.string() + " is read-only"), std::string::npos)
      << read_only.out;
  EXPECT_NE(read_only.out.find("error preference store " + store.string() + ": set 3 failed"), std::string::npos)
      << read_only.out;
  // A write that failed must not be traced as if it had been stored.
  EXPECT_EQ(read_only.out.find("trace pref set 3"), std::string::npos) << read_only.out;
  const std::string told = "trace toast Seu progresso não pode ser salvo\n";
  const std::size_t first = read_only.out.find(told);
  EXPECT_NE(first, std::string::npos) << read_only.out;
  // The scenario makes two writes, at 1 and at 2, and both fail; searching again from just past
  // the first toast shows that the user is told once.
  EXPECT_EQ(read_only.out.find(told, first + 1), std::string::npos) << "told more than once\n" << read_only.out;

  // Gives back the owner's write permission and leaves the read permissions as they are.
  fs::permissions(store, fs::perms::owner_write, fs::perm_options::add);
  const Result writable = RunApp(args, user);
  EXPECT_EQ(writable.status, 0) << writable.out;
  // With the store writable again, the same scenario has to run without a single error line.
  EXPECT_EQ(writable.out.find(" error "), std::string::npos) << writable.out;
  EXPECT_NE(writable.out.find("trace pref 3 \"1\"\n"), std::string::npos) << writable.out;
  EXPECT_NE(writable.out.find("trace pref music1 \"1\"\n"), std::string::npos) << writable.out;
}

TEST_F(CliTest, AnUnwritableDataFolderIsAClearStartErrorAndLosesNothing) {
  const fs::path data = dir_ / "locked";
  fs::create_directories(data);
  const std::string user = AsOrdinaryUser(data);
  // The folder can still be listed and entered, but no file can be created in it.
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
  const Result r = RunApp("--headless --data-dir " + data.string() + " --script " + Script("at 1 quit\n"), user);
  // The store cannot even be opened here, so the app refuses to start with 2. The read-only store
  // above does open, and that run ends with 3.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("cannot open preference store " + (data / "prefs.sqlite").string()), std::string::npos) << r.out;
  // This advice belongs to a damaged store and would mislead a user whose folder is merely locked.
  EXPECT_EQ(r.out.find("moving it aside"), std::string::npos) << "nothing is corrupt\n" << r.out;
  EXPECT_TRUE(fs::is_empty(data));
  fs::permissions(data, fs::perms::owner_all);
}

TEST_F(CliTest, ASecondInstanceOnOneDataFolderSaysTheFirstIsRunning) {
  const fs::path data = dir_ / "data";
  fs::create_directories(data);
  const std::string lock_file = (data / "instance.lock").string();
  const std::string args = "--headless --data-dir " + data.string() + " --script " + Script("at 1 quit\n");
  // Held as a running instance holds it.
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // An flock lock belongs to the open file, so the one held here keeps the app's process out.
  // Close-on-exec keeps the descriptor from being passed on to the programs the test runs, and
  // LOCK_NB makes a taken lock fail here instead of hanging.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const Result second = RunApp(args);
  EXPECT_EQ(second.status, 2) << second.out;
  EXPECT_NE(second.out.find(std::string(CT_PRODUCT_NAME) + " is already open on the data folder " + data.string() +
                            ". Switch to its window, or close it first."),
            std::string::npos)
      << second.out;
  // Shows that the lock is tested before the store is created.
  EXPECT_FALSE(fs::exists(data / "prefs.sqlite")) << "the second touched nothing";
  ::close(fd);
  // Closing the descriptor released the lock but left instance.lock in place, so the file's mere
  // presence must not stop a start.
  const Result alone = RunApp(args);
  EXPECT_EQ(alone.status, 0) << alone.out;
}


TEST_F(CliTest, AnUnreachableDisplayIsRefusedRatherThanRunningWithNoWindow) {
  // SDL_VIDEODRIVER is removed so that the video library chooses a driver by itself, which is how
  // it can end up with the one that shows nothing.
  const std::string env = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=" + DeadDisplay() +
                          " XDG_STATE_HOME=" + (dir_ / "state").string() + " ";
  const Result r = RunApp("--data-dir " + (dir_ / "data").string() + " --quit-after-frames 30", env);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("cattranslator: cannot show a window: the video system fell back to its \"offscreen\" driver, "
                       "which shows nothing"),
            std::string::npos)
      << r.out;
  // Asked for by name, the off-screen driver is still there for measurements.
  const Result asked = RunApp("--data-dir " + (dir_ / "data").string() + " --quit-after-frames 3",
                              env + "SDL_VIDEODRIVER=offscreen ");
  // The appended assignment takes effect after the -u options, so it sets the variable that env
  // had just removed.
  EXPECT_EQ(asked.status, 0) << asked.out;
}

// The app in its window (the off-screen driver, asked for by name) on a
// machine without sound: it runs, silent, and says so once on standard
// error and in the log file; ALSA's own probe lines stay out of sight. The
// sound comes in on a worker thread after the first frame, so the app runs
// until the worker has said it, then is closed as a desktop closes it
// (SIGTERM).
TEST_F(CliTest, WithoutAnAudioDeviceTheWindowAppRunsSilentAndSaysSo) {
  struct Case {
    const char* name;
    std::vector<std::string> env;  // how the device is missing
    const char* reason;            // the driver's reason, in the warning
  } cases[] = {
      {"no-driver", {"SDL_AUDIODRIVER=no-such-driver"}, "Audio target 'no-such-driver' not available"},
      {"no-card", {"SDL_AUDIODRIVER=alsa", "AUDIODEV=hw:99,0"}, "ALSA: Couldn't open audio device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    std::vector<std::string> env{"DISPLAY=" + DeadDisplay(), "SDL_VIDEODRIVER=offscreen",
                                 "XDG_STATE_HOME=" + (dir / "state").string()};
    env.insert(env.end(), c.env.begin(), c.env.end());
    // Started as a child process, not through RunApp, because the test has to wait for a line and
    // send a signal while the app is still running. Standard error is merged in so that the
    // warnings appear in the transcript.
    testing_support::ChildProcess app({CT_BINARY, "--data-dir", (dir / "data").string()},
                                      {.environment = testing_support::SandboxedEnvironment(env), .merge_stderr = true});
    ASSERT_TRUE(app.ok()) << app.why_not();
    const std::string silent = "warning No sound card: the app runs silent\n";
    // The result is kept and not asserted at once: the app is first stopped and its transcript
    // collected, so a missing warning fails with the full output and leaves no process behind.
    const bool said = app.WaitForText("warning No sound card: the app runs silent", 120s).has_value();
    app.Signal(SIGTERM);
    const std::optional<int> status = app.Wait(120s);
    const std::string out = app.transcript();
    ASSERT_TRUE(said) << "no warning within 120 s\n" << out;
    // An empty status, from a process that did not end in time, differs from 0 and fails here too.
    EXPECT_EQ(status, 0) << out;
    const std::string device = std::string("warning audio: no audio device (") + c.reason;
    EXPECT_NE(out.find(device), std::string::npos) << out;
    EXPECT_NE(out.find("); continuing silently\n"), std::string::npos) << out;
    // The driver's reason must come before the plain message that the app runs silent.
    EXPECT_LT(out.find(device), out.find(silent)) << out;
    // The first and last occurrence are at the same place just when the line appears once; the
    // assertion on said has already ruled out its being absent.
    EXPECT_EQ(out.find(silent), out.rfind(silent)) << "said more than once\n" << out;
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    std::ifstream in(dir / "state" / "cattranslator" / "cattranslator.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(device), std::string::npos) << log;
    EXPECT_NE(log.find(silent), std::string::npos) << log;
  }
}

// The window app's log file keeps its messages and none of the trace,
// which carries what the user types and what became of each mail.
TEST_F(CliTest, TheWindowAppsLogFileKeepsItsMessagesAndNoTrace) {
  const fs::path dir = dir_ / "log";
  // A driver name that does not exist makes the run independent of the test machine's sound card,
  // and the state folder puts the log where it is read below.
  const std::string env = "env -u WAYLAND_DISPLAY DISPLAY=" + DeadDisplay() +
                          " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver XDG_STATE_HOME=" +
                          (dir / "state").string() + " ";
  const Result r = RunApp("--data-dir " + (dir / "data").string() + " --set network=none --quit-after-frames 30", env);
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(dir / "state" / "cattranslator" / "cattranslator.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(" info window: "), std::string::npos) << log;
  // The spaces around the word match it as the level of a line, as in " info " above, so a longer
  // word that contains it does not count.
  EXPECT_EQ(log.find(" trace "), std::string::npos) << log;
}

TEST_F(CliTest, StartUpFailuresOfTheWindowAppGoToTheLogFileToo) {
  // In each case prepare sets up the fault inside dir and returns any assignment the command
  // needs. The corrupt store is 4096 letters, which lack the header every SQLite file starts with.
  struct Case {
    std::string name;
    std::function<std::string(const fs::path& dir)> prepare;  // extra environment
    std::string says;
  } cases[] = {
      {"corrupt store",
       [](const fs::path& dir) {
         fs::create_directories(dir / "data");
         std::ofstream(dir / "data" / "prefs.sqlite") << std::string(4096, 'x');
         return std::string();
       },
       "moving it aside (renaming it) lets the app start afresh"},
      {"bad configuration record",
       [](const fs::path& dir) {
         return "CATTRANSLATOR_ASSETS=" + AssetsWith(dir / "assets", "config/bellwick.json", "{\"sounds\": [").string() + " ";
       },
       "bellwick.json"},
  };
  for (const Case& c : cases) {
    std::string folder = c.name;
    // The folder name goes unquoted into a shell command, where a space would split the path in
    // two.
    std::replace(folder.begin(), folder.end(), ' ', '-');
    const fs::path dir = dir_ / folder;
    fs::create_directories(dir);
    // Building this string also runs prepare, so the broken file is in place before the app
    // starts. The configuration folder is one of its own, which keeps the real user's settings
    // out. No display can be reached either, so the expected message must come out without a
    // window.
    const std::string env = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=" + DeadDisplay() + " XDG_CONFIG_HOME=" +
                            (dir / "config").string() + " XDG_STATE_HOME=" + (dir / "state").string() + " " +
                            c.prepare(dir);
    const Result r = RunApp("--data-dir " + (dir / "data").string() + " --quit-after-frames 3", env);
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    std::ifstream log(dir / "state" / "cattranslator" / "cattranslator.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The zero stamp marks an error from before the app's clock has moved.
    EXPECT_NE(logged.find("0.0000 error "), std::string::npos) << c.name << "\n" << logged;
    EXPECT_NE(logged.find(c.says), std::string::npos) << c.name << "\n" << logged;
    if (c.name == "corrupt store") {
      // An unchanged size shows that the app neither replaced nor emptied the damaged store;
      // moving it aside is left to the user.
      EXPECT_EQ(fs::file_size(dir / "data" / "prefs.sqlite"), 4096u) << "the store was touched";
    }
  }
}

}  // namespace

// The network, sound and picture libraries are opened at run time: one that
// is there but broken (here a file of text under its name, found first)
// leaves its part failing with a line that names it, and the run goes on.
TEST_F(CliTest, ABrokenLibraryIsNamedAndTheRestOfTheAppRunsOn) {
  // Network and sound can fail while the run still ends with 0. The picture library is needed by a
  // scenario event, the screenshot, and a failed event turns the status to 1.
  struct Case {
    const char* soname;
    const char* says;
    int status;
  };
  const Case cases[] = {
      {"libcurl.so.4", "connection error: libcurl.so.4 cannot be loaded: ", 0},
      {"libopenal.so.1", "OpenAL loopback device cannot be opened (libopenal.so.1 cannot be loaded: ", 0},
      // The screenshot cannot be written: that event fails, and says why.
      {"libSDL2_image-2.0.so.0", "libSDL2_image-2.0.so.0 cannot be loaded: ", 1},
  };
  const std::string shot = (dir_ / "shot.png").string();
  const std::string script =
      Script("at 0.5 screenshot " + shot + "\nat 1 call PopMessage.Show still-running\nat 1.5 quit\n");
  for (const Case& c : cases) {
    const fs::path libs = dir_ / c.soname;  // a folder of its own for each
    fs::create_directories(libs);
    // The loader searches LD_LIBRARY_PATH before the system folders, so it meets this text file
    // before the real library of that name.
    std::ofstream(libs / c.soname) << "not a library\n";
    const Result r = RunApp("--headless --script " + script, "env LD_LIBRARY_PATH=" + libs.string() + " ");
    EXPECT_EQ(r.status, c.status) << c.soname << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.soname << "\n" << r.out;
    // The toast comes half a second after the screenshot, so it shows that the scenario continued
    // even where that event failed.
    EXPECT_NE(r.out.find("still-running"), std::string::npos) << c.soname << "\n" << r.out;
  }
}
