/*
 * Exercises the process-wide Application settings (identity, language, folders, frame rate, quit
 * flag), the reachability rules, and above all the way URLs are handed to an external opener
 * program. The opener tests write small shell scripts into a scratch directory, name one as the
 * open command, call OpenURL, and then call WaitForOpenersForTest before reading what the script
 * left on disk. Results are judged from those files, from the lines a LogCapture collects by
 * channel, and from the failures passed to a listener. Because Application is static, what one
 * test sets would reach the next, so the fixture resets it on both sides of a test. The last test
 * records one opening and replays it, expecting identical output without a process being started.
 */
#include "engine/platform/application.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "../storage/test_files.h"
#include "engine/base/log.h"
#include "engine/storage/files.h"

namespace {

using engine::Application;
using engine::Channel;
using engine::InterfaceAddress;
using engine::LogCapture;
using engine::NetworkReachability;

// Reset runs in the constructor so a test starts from defaults, and in the destructor body, which
// C++ runs before dir_ is destroyed. Application is therefore reset while the scratch directory
// and the scripts in it still belong to the test.
class ApplicationTest : public ::testing::Test {
protected:
  ApplicationTest() { Application::Reset(); }
  ~ApplicationTest() override { Application::Reset(); }

  // A stand-in opener that writes its argument count and arguments, one per
  // line, to <script>.out, then waits for <script>.fifo to be written when
  // wait is set.
  std::string MakeOpener(bool wait) {
    const std::string script = dir_ / "opener.sh";
    std::ofstream out(script);
    // The braces group both commands so that one redirection collects the count and the arguments.
    // $0 is the path the script was started by, which puts the output beside it, and printf '%s\n'
    // keeps backslashes in an argument as they are, which echo may not.
    out << "#!/bin/sh\n"
           "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.out\"\n";
    // Opening a fifo for reading blocks until some process opens it for writing, so the script
    // stays alive exactly as long as the test wants.
    if (wait) out << "read line < \"$0.fifo\"\n";
    // Closing flushes the text and gives up the write handle before anyone runs the script; Linux
    // can refuse to execute a file that is still open for writing.
    out.close();
    ::chmod(script.c_str(), 0755);
    if (wait) ::mkfifo((script + ".fifo").c_str(), 0600);
    return script;
  }

  // A missing file gives an empty vector, the same as an empty file. The newline at the end of the
  // last line adds no extra element, so "1\nurl\n" reads as two lines.
  static std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ct_test::ScratchDir dir_;
};

TEST_F(ApplicationTest, BuildIdentityIsWellFormed) {
  // The values come from the build; what the app shows and sends must
  // still have these shapes (store links, mail subjects, user agents).
  EXPECT_FALSE(Application::ProductName().empty());
  // regex_match must consume the whole string: "1.2" and "1.2.3" pass, while "1" and "1.2b" do
  // not.
  EXPECT_TRUE(std::regex_match(Application::Version(), std::regex(R"(\d+\.\d+(\.\d+)?)"))) << Application::Version();
  // At least two dot-separated parts, each starting with a lowercase letter: "com.example" passes,
  // "example" and "com.2x" do not.
  EXPECT_TRUE(std::regex_match(Application::PackageId(), std::regex(R"([a-z][a-z0-9_]*(\.[a-z][a-z0-9_]*)+)")))
      << Application::PackageId();
  EXPECT_EQ(Application::PlatformName(), "LinuxPlayer");
}

TEST_F(ApplicationTest, SystemLanguageFollowsTheLocaleUnlessOverridden) {
  // LC_ALL and LC_MESSAGES take precedence over LANG in the usual locale lookup, so both are
  // cleared first; otherwise the settings of the machine running the test could decide the result.
  ct_test::ScopedEnv all("LC_ALL", std::nullopt);
  ct_test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
  ct_test::ScopedEnv lang("LANG", "pt_BR.UTF-8");
  EXPECT_EQ(Application::SystemLanguage(), "Portuguese");
  Application::SetSystemLanguage("Spanish");
  EXPECT_EQ(Application::SystemLanguage(), "Spanish");
  // An empty name removes the override instead of becoming the language, so the answer comes from
  // LANG again.
  Application::SetSystemLanguage("");
  EXPECT_EQ(Application::SystemLanguage(), "Portuguese");
}

TEST_F(ApplicationTest, HostSetFoldersAndFrameRateAreKept) {
  // The empty path and the frame rate of -1 below are the values that hold before a host sets
  // anything.
  EXPECT_EQ(Application::PersistentDataPath(), "");
  Application::SetPersistentDataPath("/data/run");
  EXPECT_EQ(Application::PersistentDataPath(), "/data/run");
  EXPECT_EQ(Application::TargetFrameRate(), -1);
  Application::SetTargetFrameRate(60);
  EXPECT_EQ(Application::TargetFrameRate(), 60);
}

TEST_F(ApplicationTest, AssetsDirIsTheHostsChoiceThenTheEnvironmentThenTheSourceTree) {
  {
    // The inner scope ends this variable's override before the next one begins. The source tree is
    // expected only while neither the environment nor the host names a folder.
    ct_test::ScopedEnv env("CATTRANSLATOR_ASSETS", std::nullopt);
    ASSERT_TRUE(engine::DirectoryExists(CT_SOURCE_ASSETS));
    EXPECT_EQ(Application::AssetsDir(), CT_SOURCE_ASSETS);
  }
  // The variable changes after AssetsDir has already answered once, so the first answer must not
  // be cached.
  ct_test::ScopedEnv env("CATTRANSLATOR_ASSETS", "/opt/assets");
  EXPECT_EQ(Application::AssetsDir(), "/opt/assets");
  // The environment variable is still set here, which is what shows that the host's choice
  // outranks it.
  Application::SetAssetsDir("/chosen");
  EXPECT_EQ(Application::AssetsDir(), "/chosen");
}

TEST_F(ApplicationTest, QuitRaisesTheFlagAndTracesIt) {
  LogCapture log;
  EXPECT_FALSE(Application::QuitRequested());
  Application::Quit();
  EXPECT_TRUE(Application::QuitRequested());
  EXPECT_TRUE(log.Contains(Channel::Trace, "quit"));
}

TEST_F(ApplicationTest, ReachabilityNamesParseBack) {
  // Round trip: the name of each value listed must parse back to that same value.
  for (const auto r : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                       NetworkReachability::ReachableViaLocalAreaNetwork})
    EXPECT_EQ(engine::ParseReachability(engine::ReachabilityName(r)), r);
  EXPECT_EQ(engine::ParseReachability("lan"), NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(engine::ParseReachability("carrier"), NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(engine::ParseReachability("none"), NetworkReachability::NotReachable);
  // Matching is case-sensitive, and an unknown or empty name gives nullopt, which stays distinct
  // from the valid answer NotReachable.
  EXPECT_EQ(engine::ParseReachability("LAN"), std::nullopt);
  EXPECT_EQ(engine::ParseReachability("wifi"), std::nullopt);
  EXPECT_EQ(engine::ParseReachability(""), std::nullopt);
}

TEST_F(ApplicationTest, TheOverrideDecidesReachabilityUntilCleared) {
  Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  EXPECT_EQ(Application::InternetReachability(), NetworkReachability::NotReachable);
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
  // The real answer depends on the machine, so after clearing the override the test compares with
  // live detection instead of a fixed value.
  Application::SetReachabilityOverride(std::nullopt);
  EXPECT_EQ(Application::InternetReachability(), engine::DetectReachability());
}

TEST(Reachability, InterfacesAreClassifiedByStateAddressAndName) {
  using R = NetworkReachability;
  // Going by the cases below, the flags after the name are: interface is up, is loopback, and has
  // an address beyond link-local. An interface counts only with true, false, true; lo, down_eth
  // and link_local_only each break one of these.
  auto up = [](std::string name) { return InterfaceAddress{std::move(name), true, false, true}; };
  InterfaceAddress lo{"lo", true, true, true};
  InterfaceAddress down_eth{"eth0", false, false, true};
  InterfaceAddress link_local_only{"wlan0", true, false, false};
  struct Case {
    const char* what;
    std::vector<InterfaceAddress> addresses;
    R expected;
  };
  // A modem together with wifi is listed in both orders because the local network must win
  // wherever it stands: wwan0 then wlan0 and wlan0 then wwan0 both give
  // ReachableViaLocalAreaNetwork. Taking the first usable interface would get one of them wrong.
  const Case cases[] = {
      {"nothing", {}, R::NotReachable},
      {"loopback only", {lo}, R::NotReachable},
      {"interface down", {lo, down_eth}, R::NotReachable},
      {"IPv6 link-local only", {lo, link_local_only}, R::NotReachable},
      {"ethernet", {lo, up("eth0")}, R::ReachableViaLocalAreaNetwork},
      {"wifi", {up("wlp3s0")}, R::ReachableViaLocalAreaNetwork},
      {"wwan modem", {lo, up("wwan0")}, R::ReachableViaCarrierDataNetwork},
      {"rmnet modem", {up("rmnet_data0")}, R::ReachableViaCarrierDataNetwork},
      {"ppp link", {up("ppp0")}, R::ReachableViaCarrierDataNetwork},
      {"modem and wifi", {up("wwan0"), up("wlan0")}, R::ReachableViaLocalAreaNetwork},
      {"wifi and modem", {up("wlan0"), up("wwan0")}, R::ReachableViaLocalAreaNetwork},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::ClassifyInterfaces(c.addresses), c.expected) << c.what;
}

TEST(Reachability, AMachineWithOnlyLoopbackIsNotReachable) {
  // A fresh network namespace has nothing but a loopback interface.
  const pid_t pid = ::fork();
  // The namespace change happens in a child so that the test process keeps its own network. The
  // child leaves through _exit, which skips the exit handlers and stdio buffers it inherited and
  // would otherwise run or flush a second time.
  if (pid == 0) {
    // Status 77 means the namespace could not be made; it is kept apart from 0 and 1, which carry
    // the verdict on detection.
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
    ::_exit(engine::DetectReachability() == NetworkReachability::NotReachable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // WEXITSTATUS has a meaning only after a normal exit, so this check must come before the status
  // is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no permission to make a network namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ApplicationTest, OpenUrlTracesTheAddressAndStartsNothingWhileDisabled) {
  const std::string script = MakeOpener(false);
  // Opening is never enabled in this test, so it runs with the state Reset leaves: OpenURL still
  // returns true and traces the address, but launches nothing.
  Application::SetOpenUrlCommand(script);
  LogCapture log;
  EXPECT_TRUE(Application::OpenURL("market://details?id=com.example"));
  EXPECT_TRUE(log.Contains(Channel::Trace, "open URL market://details?id=com.example"));
  // ReapOpeners returns how many openers are still running after collecting those that have ended.
  EXPECT_EQ(Application::ReapOpeners(), 0);
  Application::WaitForOpenersForTest();
  // Checked after the wait, so a script started by mistake would have had time to write its
  // output.
  EXPECT_FALSE(engine::FileExists(script + ".out"));
}

TEST_F(ApplicationTest, TheOpenerGetsTheUrlAsOneArgumentWithNoShell) {
  const std::string script = MakeOpener(false);
  Application::SetOpenUrlCommand(script);
  Application::SetOpenUrlEnabled(true);
  const std::string marker = dir_ / "pwned";
  // The address mixes a space, command substitution, a separator, backticks, both kinds of quote
  // and a glob. A shell on the way would split or expand it, or run touch and create the marker
  // file.
  const std::string url = "https://example.com/a b?x=1&y=$(touch " + marker + ");touch " + marker + " `id` 'q' \"d\" *";
  LogCapture log;
  ASSERT_TRUE(Application::OpenURL(url));
  Application::WaitForOpenersForTest();
  // The first line is the argument count and the second the argument itself, so this demands one
  // argument that matches the address byte for byte.
  EXPECT_EQ(Lines(script + ".out"), (std::vector<std::string>{"1", url}));
  EXPECT_FALSE(engine::FileExists(marker));
  EXPECT_TRUE(log.Contains(Channel::Trace, "open URL " + url));
}

TEST_F(ApplicationTest, ReapingDoesNotWaitForARunningOpener) {
  const std::string script = MakeOpener(true);
  Application::SetOpenUrlCommand(script);
  Application::SetOpenUrlEnabled(true);
  ASSERT_TRUE(Application::OpenURL("https://example.com/"));
  // The opener is blocked on its fifo, so a reap that waited would hang here. The second call
  // shows that reaping does not drop an opener that is still running.
  EXPECT_EQ(Application::ReapOpeners(), 1);
  EXPECT_EQ(Application::ReapOpeners(), 1);

  // Release the opener: opening the fifo waits for the script to open it.
  const int fd = ::open((script + ".fifo").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // The newline is needed to complete the script's read. This must come before
  // WaitForOpenersForTest, which would otherwise wait for a script that cannot finish.
  ASSERT_EQ(::write(fd, "go\n", 3), 3);
  ::close(fd);
  Application::WaitForOpenersForTest();
  EXPECT_EQ(Application::ReapOpeners(), 0);
  EXPECT_EQ(Lines(script + ".out"), (std::vector<std::string>{"1", "https://example.com/"}));
}

TEST_F(ApplicationTest, UnsafeUrlsAreRefusedWithAWarningAndNoTrace) {
  const std::string script = MakeOpener(false);
  Application::SetOpenUrlCommand(script);
  Application::SetOpenUrlEnabled(true);
  for (const std::string& url : {std::string("--help"), std::string("-a http://x"), std::string("http://x/\nsecond"),
                                std::string("http://x/\tz"), std::string("http://x/\x7f"), std::string(""),
                                std::string("http://x/\0y", 11)}) {
    SCOPED_TRACE(url);
    LogCapture log;
    EXPECT_FALSE(Application::OpenURL(url));
    // An ASSERT, because front() below needs at least one warning to look at.
    ASSERT_EQ(log.Count(Channel::Warning), 1);
    EXPECT_EQ(log.Count(Channel::Trace), 0);
    // The warning shows the url on one line.
    EXPECT_EQ(log.Find(Channel::Warning).front().text.find('\n'), std::string::npos);
    EXPECT_EQ(Application::ReapOpeners(), 0);
  }
  Application::WaitForOpenersForTest();
  EXPECT_FALSE(engine::FileExists(script + ".out"));
}

// How an opening ends: an opener that cannot start, or that fails soon
// after its start, is an error line and one call of the failure listener;
// one that succeeds is neither; one that fails after its verdict time (it
// waited for the browser it started) is a warning line only.
TEST_F(ApplicationTest, AFailedOpeningIsAnErrorAndToldToTheListener) {
  // In reason, OPENER holds the place of the script's path, which is known only at run time; a
  // null reason means neither an error line nor a listener call is expected. An empty body differs
  // from a null one: the file exists but is not made executable, so the start fails with
  // "Permission denied" instead of "No such file or directory".
  struct Case {
    const char* name;
    const char* body;  // the opener's script; nullptr: there is no such program
    bool late;         // it ends after its verdict time
    const char* reason;
  } cases[] = {
      {"no such program", nullptr, false, "cannot start OPENER: No such file or directory"},
      {"not executable", "", false, "cannot start OPENER: Permission denied"},
      {"exits 3", "exit 3", false, "OPENER exited with status 3"},
      {"ended by a signal", "kill -TERM $$", false, "OPENER was ended by signal 15"},
      {"succeeds", "exit 0", false, nullptr},
      {"fails late", "exit 4", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own reset: the previous listener refers to a told vector that has gone
    // out of scope, and a verdict time set by a late case must not carry over.
    Application::Reset();
    const std::string opener = dir_ / "opener-of-test";
    // Removing the file also discards its mode. Writing over an existing executable script would
    // keep its execute bits and spoil the "not executable" case.
    std::filesystem::remove(opener);
    if (c.body) {
      std::ofstream(opener) << "#!/bin/sh\n" << c.body << "\n";
      if (*c.body) ::chmod(opener.c_str(), 0755);
    }
    Application::SetOpenUrlCommand(opener);
    Application::SetOpenUrlEnabled(true);
    // With a verdict time of zero, even an opener that exits at once ends too late to count as a
    // failed opening.
    if (c.late) Application::SetOpenerVerdictTime(std::chrono::milliseconds(0));
    std::vector<Application::OpenUrlFailure> told;
    Application::SetOpenUrlFailureListener([&told](const Application::OpenUrlFailure& f) { told.push_back(f); });
    LogCapture log;
    const std::string url = "https://example.com/app?id=1";
    const bool started = Application::OpenURL(url);
    // A null body and an empty one both mean the program cannot start, so OpenURL returns false;
    // "exit 3" starts properly, so it returns true and the failure shows up only later.
    EXPECT_EQ(started, c.body && *c.body);
    EXPECT_EQ(Application::OpenerVerdictPending(), started && !c.late);
    Application::WaitForOpenersForTest();
    EXPECT_FALSE(Application::OpenerVerdictPending());
    if (c.reason) {
      std::string reason = c.reason;
      // 6 is the length of "OPENER".
      reason.replace(reason.find("OPENER"), 6, opener);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].url, url);
      EXPECT_EQ(told[0].reason, reason);
      EXPECT_TRUE(log.Contains(Channel::Error, "cannot open " + url + ": " + reason));
    } else {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(log.Count(Channel::Error), 0);
    }
    // For "fails late" this warning is the only report; the branch above has already required no
    // error line and no listener call.
    EXPECT_EQ(log.Count(Channel::Warning), c.late ? 1 : 0);
  }
}

TEST_F(ApplicationTest, ResetTellsTheOldListenerNothing) {
  const std::string opener = dir_ / "failing-opener";
  std::ofstream(opener) << "#!/bin/sh\nexit 1\n";
  ::chmod(opener.c_str(), 0755);
  Application::SetOpenUrlCommand(opener);
  Application::SetOpenUrlEnabled(true);
  int told = 0;
  Application::SetOpenUrlFailureListener([&told](const Application::OpenUrlFailure&) { ++told; });
  ASSERT_TRUE(Application::OpenURL("https://example.com/"));
  // The opener may be running or already finished here, but its exit has not been collected. Reset
  // must let go of it without reporting, so told stays 0 and nothing is left to reap.
  Application::Reset();
  EXPECT_EQ(told, 0);
  EXPECT_EQ(Application::ReapOpeners(), 0);
}

// Store links on a desktop: a market: address that nothing on the system
// opens goes out as its stand-in; one something opens, or any other
// address, goes out as it is. The handler query is bounded in time.
TEST_F(ApplicationTest, AMarketLinkNothingOpensGoesToItsStandIn) {
  struct Case {
    const char* name;
    const char* query;  // the query program's body; nullptr: there is none
    const char* url;
    const char* opened;
    bool said;  // the info line about the stand-in
  } cases[] = {
      {"handled", "echo store.desktop", "market://details?id=com.example", "market://details?id=com.example", false},
      {"no handler", "exit 0", "market://details?id=com.example", "https://store.test/app?id=com.example", true},
      {"query fails", "echo store.desktop; exit 3", "market://details?id=x", "https://store.test/app?id=x", true},
      {"no query program", nullptr, "market://details?id=x", "https://store.test/app?id=x", true},
      {"query hangs", "exec sleep 30", "market://details?id=x", "https://store.test/app?id=x", true},
      {"not a details link", "exit 0", "market://search?q=cats", "market://search?q=cats", false},
      {"another scheme", "exit 0", "https://example.com/", "https://example.com/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string opener = MakeOpener(false);
    Application::SetOpenUrlCommand(opener);
    const std::string query = dir_ / "query.sh";
    std::filesystem::remove(query);
    // A leftover argument file would let a case pass on what the previous case's query recorded.
    std::filesystem::remove(query + ".args");
    if (c.query) {
      // "$*" joins the arguments into one line, and they are written before the case's body runs,
      // so they are on disk even when the query fails or hangs.
      std::ofstream(query) << "#!/bin/sh\necho \"$*\" > \"$0.args\"\n" << c.query << "\n";
      ::chmod(query.c_str(), 0755);
    }
    Application::SetHandlerQueryCommand(query);
    Application::SetOpenUrlEnabled(true);
    Application::SetSchemeFallback("market", [](const std::string& url) {
      const std::string details = "market://details?id=";
      return url.starts_with(details) ? "https://store.test/app?id=" + url.substr(details.size()) : std::string();
    });
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Application::OpenURL(c.url));
    // The hanging query sleeps for 30 seconds, so returning within 10 shows that it was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    Application::WaitForOpenersForTest();
    EXPECT_EQ(Lines(opener + ".out"), (std::vector<std::string>{"1", c.opened}));
    EXPECT_TRUE(log.Contains(Channel::Trace, std::string("open URL ") + c.url));
    EXPECT_EQ(log.Count(Channel::Info), c.said ? 1 : 0);
    // A case without a query program has no argument file to read, so it is left out.
    if (c.query && std::string(c.url).starts_with("market:")) {
      EXPECT_EQ(Lines(query + ".args"), std::vector<std::string>{"query default x-scheme-handler/market"});
    }
    // The opener's path is the same in each case, so its old output must go before the next one
    // runs.
    std::filesystem::remove(opener + ".out");
    Application::Reset();
  }
}

// A recording keeps each opening's start and failures; a replay given them
// starts no program and writes the same lines, and tells the listener the
// same, whichever way the opening went.
TEST_F(ApplicationTest, ARecordedOpeningReplaysToTheSameLinesWithNoOpener) {
  using Event = Application::OpenerEvent;
  struct Case {
    const char* name;
    const char* body;  // the opener's script; nullptr: there is no such program
    bool late;
    const char* url;
  } cases[] = {
      {"no such program", nullptr, false, "https://example.com/privacy.html"},
      {"exits 3", "exit 3", false, "https://example.com/privacy.html"},
      {"fails late", "exit 4", true, "https://example.com/privacy.html"},
      {"succeeds", "exit 0", false, "https://example.com/privacy.html"},
      {"a stand-in that fails", "exit 3", false, "market://details?id=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string opener = dir_ / "opener-of-test";
    const auto set_up = [&](std::vector<std::string>* told) {
      Application::Reset();
      Application::SetOpenUrlCommand(opener);
      Application::SetHandlerQueryCommand(dir_ / "no-query");
      Application::SetSchemeFallback("market", [](const std::string& url) { return "https://store.test/" + url.substr(9); });
      Application::SetOpenUrlFailureListener([told](const Application::OpenUrlFailure& f) { told->push_back(f.url + " " + f.reason); });
    };
    // Puts the channel number before the text, so that a line moved from the error to the warning
    // channel counts as a difference even if its words match.
    const auto lines = [](const LogCapture& log) {
      std::vector<std::string> out;
      for (const auto& l : log.lines()) out.push_back(std::to_string(static_cast<int>(l.channel)) + " " + l.text);
      return out;
    };
    std::filesystem::remove(opener);
    if (c.body) {
      // The .ran file shows that the script really ran, whatever its exit status.
      std::ofstream(opener) << "#!/bin/sh\necho ran > \"$0.ran\"\n" << c.body << "\n";
      ::chmod(opener.c_str(), 0755);
    }
    std::vector<std::string> told_then, told_now;
    std::vector<Event> starts, ends;
    std::vector<std::string> then, now;
    {
      set_up(&told_then);
      Application::SetOpenUrlEnabled(true);
      if (c.late) Application::SetOpenerVerdictTime(std::chrono::milliseconds(0));
      // Start events and the rest are kept apart because a replay takes them at different moments:
      // starts before OpenURL, ends after it.
      Application::SetOpenerRecorder([&](const Event& e) { (e.kind == Event::Kind::Start ? starts : ends).push_back(e); });
      LogCapture log;
      Application::OpenURL(c.url);
      Application::WaitForOpenersForTest();
      then = lines(log);
    }
    // A program that cannot start still yields one start event, so the replay has an entry for
    // that opening too.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].url, c.url);
    // The recording run leaves this file behind, and the final check must see only what the replay
    // does.
    std::filesystem::remove(opener + ".ran");
    {
      set_up(&told_now);
      // The starts must be in place before OpenURL, which takes its outcome from them. Opening is
      // not enabled and no verdict time is set in this run, so the late case can get its warning
      // only from what was recorded.
      Application::ReplayOpeners(starts);
      LogCapture log;
      Application::OpenURL(c.url);
      // An end refers to an opening that has been made, so the ends follow OpenURL, in the order
      // they were recorded.
      for (const Event& e : ends) Application::ReplayOpenerEnd(e);
      EXPECT_EQ(Application::ReapOpeners(), 0);
      now = lines(log);
    }
    EXPECT_EQ(now, then);
    EXPECT_EQ(told_now, told_then);
    EXPECT_FALSE(engine::FileExists(opener + ".ran")) << "the replay started the opener";
  }
}

}  // namespace
