// A start-up failure of the window app, as a user who started it from the
// desktop menu meets it: a message box on the display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/sandbox.h"
#include "support/x_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FindOnPath;
using testing_support::XServer;

// The window titles on the display.
std::string WindowTitles(const std::string& xwininfo, const std::string& display) {
  const std::string command = xwininfo + " -root -tree -display " + display + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

TEST(StartupErrorBoxTest, ABadSettingsFileIsShownInAMessageBox) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  const std::string xwininfo = FindOnPath("xwininfo");
  if (xwininfo.empty()) GTEST_SKIP() << "xwininfo (x11-utils) is not installed";

  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  fs::create_directories(dir / "config" / "cattranslator");
  std::ofstream(dir / "config" / "cattranslator" / "settings.json") << "{\"network\": \"wifi\"}";

  std::vector<std::string> env_text = testing_support::SandboxedEnvironment(
      {"-SDL_VIDEODRIVER", "DISPLAY=" + x.display(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
       "XDG_STATE_HOME=" + (dir / "state").string()});
  std::vector<char*> envp;
  for (std::string& v : env_text) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string binary = CT_BINARY;
  std::string data_flag = "--data-dir";
  std::string data = (dir / "data").string();
  char* argv[] = {binary.data(), data_flag.data(), data.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // The box waits for the user; the test looks for it, bounded, then ends
  // the app itself (the log file was written before the box came up).
  bool shown = false;
  bool exited = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!shown && !exited && std::chrono::steady_clock::now() < deadline) {
    shown = WindowTitles(xwininfo, x.display()).find("\"Cat Translator cannot start\"") != std::string::npos;
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(shown) << (exited ? "the app ended without showing a message box" : "no message box within 120 s");

  std::ifstream log(dir / "state" / "cattranslator" / "cattranslator.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("setting network: expected auto, none, lan or carrier"), std::string::npos) << logged;
}

}  // namespace
