// The window app's log file against a server that answers with long error
// texts, and a log file named in a folder that is not there.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/app_binary.h"
#include "support/child_process.h"
#include "support/http_server.h"
#include "support/sandbox.h"

namespace {

using testing_support::DeadDisplay;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// An ad server whose every decision is "no fill" with a reason of 60,000
// bytes (inside the decision's limit): each failed load used to write all of
// it to the log file.
TEST(LogFileTest, AnAdServersLongNoFillReasonIsCutInTheLogFile) {
  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const std::string reason(60'000, 'r');
  testing_support::HttpServer server;
  server.Get("/ads/decision", [&reason](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"fill": false, "reason": ")" + reason + R"("})", "application/json");
  });
  ASSERT_TRUE(server.Start()) << server.why_not();
  const fs::path log = dir / "logs" / "app.log";
  testing_support::ChildProcess app(
      {CT_BINARY, "--data-dir", (dir / "data").string(), "--set", "ads_server=" + server.Url(""), "--set",
       "log_file=" + log.string()},
      {.environment = testing_support::SandboxedEnvironment(
           {"-WAYLAND_DISPLAY", "DISPLAY=" + DeadDisplay(), "SDL_VIDEODRIVER=offscreen",
            "XDG_STATE_HOME=" + (dir / "state").string()}),
       .merge_stderr = true});
  ASSERT_TRUE(app.ok()) << app.why_not();
  // Standard error has each line whole; two failed loads are enough.
  int failed = 0;
  while (failed < 2 && app.WaitForText(reason.substr(0, 100), 120s)) ++failed;
  app.Signal(SIGTERM);
  EXPECT_EQ(app.Wait(120s), 0);
  ASSERT_EQ(failed, 2) << app.transcript().substr(0, 4000);

  const std::vector<std::string> lines = Lines(log);
  int cut = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 2200u) << line.substr(0, 200);
    if (line.find(std::string(100, 'r')) != std::string::npos) {
      EXPECT_TRUE(line.ends_with(" more bytes cut)")) << line.substr(0, 200);
      ++cut;
    }
  }
  EXPECT_GE(cut, 1);
  EXPECT_LT(fs::file_size(log), 20'000u);
}

// log_file may name a folder that is not there yet: it is made. One that
// cannot be made is said on standard error; the app runs all the same.
TEST(LogFileTest, ALogFileInAFolderThatIsNotThereIsWrittenOrSaidToBeUnwritable) {
  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  std::ofstream(dir / "a-file") << "not a folder";
  struct Case {
    const char* what;
    fs::path log;
    bool written;
  } cases[] = {
      {"a folder to make", dir / "new" / "logs" / "app.log", true},
      {"below a file", dir / "a-file" / "logs" / "app.log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string env = "env -u WAYLAND_DISPLAY DISPLAY=" + DeadDisplay() + " SDL_VIDEODRIVER=offscreen XDG_STATE_HOME=" +
                            (dir / "state").string() + " ";
    const testing_support::BinaryRun r = testing_support::RunBinary(
        "--data-dir " + (dir / "data").string() + " --set network=none --set log_file=" + c.log.string() +
            " --quit-after-frames 3",
        env);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string said = "cattranslator: cannot write the log file " + c.log.string() + ": Not a directory\n";
    if (c.written) {
      std::ifstream in(c.log);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find(" info window: "), std::string::npos) << text;
      EXPECT_EQ(r.out.find("cannot write the log file"), std::string::npos) << r.out;
    } else {
      EXPECT_FALSE(fs::exists(c.log));
      EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    }
  }
}

}  // namespace
