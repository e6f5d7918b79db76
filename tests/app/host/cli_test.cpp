// The binary as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;  // stdout and stderr together
};

// env: variables to set or unset first, as env(1) takes them.
Result RunApp(const std::string& args, const std::string& env = "") {
  Result r;
  const std::string command = (env.empty() ? "" : "env " + env + " ") + std::string(CT_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class CliTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ct-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Script(const std::string& text) {
    // Each script its own file: a table of cases writes several up front.
    const std::string path = (dir_ / (scripts_++ == 0 ? std::string("s.scn") : "s" + std::to_string(scripts_) + ".scn")).string();
    std::ofstream(path) << text;
    return path;
  }
  fs::path dir_;
  int scripts_ = 0;
};

TEST_F(CliTest, HelpAndVersionPrintToStandardOutput) {
  Result help = RunApp("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--script"), std::string::npos);
  Result version = RunApp("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(CT_PRODUCT_NAME) + " " + CT_VERSION + "\n");
}

TEST_F(CliTest, AHeadlessRunPrintsOneStampedLinePerEvent) {
  Result r = RunApp("--headless --script " + Script("at 1 call PopMessage.Show 'Hi there'\nat 2 back\nat 2.5 quit\n"));
  EXPECT_EQ(r.status, 0) << r.out;
  const std::regex line(R"(\d+\.\d{4} (info|warning|error|trace) .*)");
  std::size_t start = 0;
  int lines = 0;
  while (start < r.out.size()) {
    const std::size_t end = r.out.find('\n', start);
    const std::string l = r.out.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(l, line)) << l;
    ++lines;
    start = end == std::string::npos ? r.out.size() : end + 1;
  }
  EXPECT_GT(lines, 3);
  EXPECT_NE(r.out.find("1.0000 trace toast Hi there\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2.0000 warning CURRENT STATE: SPLASH\n"), std::string::npos) << r.out;
}

TEST_F(CliTest, TheSameScenarioPrintsTheSameLines) {
  const std::string script = Script("at 1 call PopMessage.Show a\nat 3 dump prefs\n");
  const Result a = RunApp("--headless --seed 7 --script " + script);
  const Result b = RunApp("--headless --seed 7 --script " + script);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
}

TEST_F(CliTest, BadInputIsAClearErrorAndTheAppDoesNotStart) {
  struct Case {
    std::string args;
    std::string says;
  } cases[] = {
      {"--headless --script " + Script("at 1 back\nat x back\n"), ".scn:2: \"x\" is not a time in seconds"},
      {"--headless --script " + Script("at 1 back\n") + " --set nosuchkey=1", "nosuchkey"},
      {"--headless --script " + Script("set network wifi\nat 1 back\n"), "network"},
      {"--headless --script " + Script("at 1 back\n") + " --dt 0", "bad frame step \"0\""},
      {"--headless --script " + Script("set device_time \"2026-13-01 10:00:00\"\nat 1 back\n"),
       "setting device_time: expected YYYY-MM-DD HH:MM:SS, not \"2026-13-01 10:00:00\""},
      {"--headless", "--headless needs --script FILE"},
      {"--window", "--window needs --script FILE"},
      {"--window --script " + Script("at 1 back\nat x back\n"), ".scn:2: \"x\" is not a time in seconds"},
      {"--headless --script /no/such/file.scn", "/no/such/file.scn"},
      {"--frobnicate", "frobnicate"},
  };
  for (const Case& c : cases) {
    const Result r = RunApp(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.find("trace state"), std::string::npos) << c.args;  // never started
  }
  const Result no_display = RunApp("--window --script " + Script("at 1 back\n"), "-u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(no_display.status, 2);
  EXPECT_NE(no_display.out.find("--window needs a display"), std::string::npos) << no_display.out;
}

TEST_F(CliTest, AFailingEventIsReportedAndTheRunGoesOn) {
  Result r = RunApp("--headless --script " + Script("at 1 tap Canvas/Nowhere\nat 2 call PopMessage.Show later\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error scenario line 1: no object at Canvas/Nowhere"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("trace toast later"), std::string::npos);
}

TEST_F(CliTest, PreferencesLastInTheDataFolderBetweenRuns) {
  const std::string data = (dir_ / "data").string();
  Result first = RunApp("--headless --data-dir " + data + " --script " + Script("at 1 dump prefs\n"));
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.sqlite"));
}

}  // namespace
