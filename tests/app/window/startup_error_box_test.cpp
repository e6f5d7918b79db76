// A start-up failure of the window app, as a user who started it from the
// desktop menu meets it: a message box on the display; and a second copy
// started while the app is open, which brings the first one's window to the
// front or, where it cannot reach it, says in a box that the app is open.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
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

// The app started on `display` with a user settings file of `settings`,
// under `dir`, standard error into `dir`/`err_name` when given and the
// environment's `more`; its process id.
pid_t StartWithSettings(const fs::path& dir, const std::string& display, const std::string& settings,
                        const std::vector<std::string>& more = {}, const std::string& err_name = {}) {
  fs::create_directories(dir / "config" / "cattranslator");
  std::ofstream(dir / "config" / "cattranslator" / "settings.json") << settings;
  // The software renderer: no GL driver is loaded (and unloaded) to be
  // tried, which the sanitized build would count as leaks at exit.
  std::vector<std::string> overrides = {"-SDL_VIDEODRIVER", "DISPLAY=" + display, "CATTRANSLATOR_RENDERER=software",
                                        "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                        "XDG_STATE_HOME=" + (dir / "state").string()};
  overrides.insert(overrides.end(), more.begin(), more.end());
  std::vector<std::string> env_text = testing_support::SandboxedEnvironment(overrides);
  std::vector<char*> envp;
  for (std::string& v : env_text) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string binary = CT_BINARY;
  std::string data_flag = "--data-dir";
  std::string data = (dir / "data").string();
  char* argv[] = {binary.data(), data_flag.data(), data.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string err_path = (dir / err_name).string();
  if (!err_name.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits (bounded) for the process to end; its exit status, or -1 when it
// had to be killed.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(10'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// The box waits for the user; the test looks for a window titled `title`,
// bounded, then ends the app itself. The window's line of the tree, or ""
// when none came (*exited_first: the app ended without one).
std::string WaitForWindow(const std::string& xwininfo, const std::string& display, pid_t pid,
                          const std::string& title, bool* exited_first) {
  std::string line;
  bool exited = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (line.empty() && !exited && std::chrono::steady_clock::now() < deadline) {
    const std::string tree = WindowTitles(xwininfo, display);
    if (const std::size_t at = tree.find("\"" + title + "\""); at != std::string::npos)
      line = tree.substr(at, tree.find('\n', at) - at);
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  *exited_first = exited && line.empty();
  return line;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(StartupErrorBoxTest, ABadSettingsFileIsShownInAMessageBox) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  const std::string xwininfo = FindOnPath("xwininfo");
  if (xwininfo.empty()) GTEST_SKIP() << "xwininfo (x11-utils) is not installed";

  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const pid_t pid = StartWithSettings(dir, x.display(), "{\"network\": \"wifi\"}");
  bool exited = false;
  const std::string shown = WaitForWindow(xwininfo, x.display(), pid, "Cat Translator cannot start", &exited);
  EXPECT_FALSE(shown.empty()) << (exited ? "the app ended without showing a message box" : "no message box within 120 s");
  // The log file was written before the box came up.
  const std::string logged = ReadAll(dir / "state" / "cattranslator" / "cattranslator.log");
  EXPECT_NE(logged.find("setting network: expected auto, none, lan or carrier"), std::string::npos) << logged;
}

// A broken user settings file stops nothing: a box says which file was
// ignored, no wider than a small screen, and the file stays as it was.
TEST(StartupErrorBoxTest, AnIgnoredSettingsFileIsToldInABoxThatFitsTheScreen) {
  constexpr int kScreenWidth = 800;
  XServer x(kScreenWidth, 600, 96);
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  const std::string xwininfo = FindOnPath("xwininfo");
  if (xwininfo.empty()) GTEST_SKIP() << "xwininfo (x11-utils) is not installed";

  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const pid_t pid = StartWithSettings(dir, x.display(), "{\"network\": }");
  bool exited = false;
  const std::string shown = WaitForWindow(xwininfo, x.display(), pid, "Cat Translator: settings ignored", &exited);
  ASSERT_FALSE(shown.empty()) << (exited ? "the app ended without showing a message box" : "no message box within 120 s");
  // "...": ("..." "...")  WxH+X+Y  +X+Y
  std::smatch size;
  ASSERT_TRUE(std::regex_search(shown, size, std::regex(R"(\s(\d+)x(\d+)[+-]\d+[+-]\d+)"))) << shown;
  EXPECT_LE(std::stoi(size[1]), kScreenWidth) << shown;
  EXPECT_EQ(ReadAll(dir / "config" / "cattranslator" / "settings.json"), "{\"network\": }");
}

// Waits (bounded) until `pred` holds; whether it did.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    ::usleep(20'000);
  }
  return pred();
}

bool HasSocket(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_socket()) return true;
  return false;
}

TEST(SecondCopyTest, ASecondCopyBringsTheOpenWindowToTheFrontAndEndsWithoutAWord) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const fs::path runtime = dir / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string()};
  const pid_t first = StartWithSettings(dir, x.display(), "{}", env, "first.err");
  ASSERT_TRUE(WaitFor([&] { return HasSocket(runtime / "cattranslator"); })) << "the first copy never listened";

  const pid_t second = StartWithSettings(dir, x.display(), "{}", env, "second.err");
  EXPECT_EQ(WaitForExit(second, std::chrono::seconds(120)), 0);
  EXPECT_EQ(ReadAll(dir / "second.err"), "") << "a second copy that reached the first says nothing";
  const fs::path log = dir / "state" / "cattranslator" / "cattranslator.log";
  EXPECT_TRUE(WaitFor([&] {
    return ReadAll(log).find("window: brought to the front for a second copy of the app") != std::string::npos;
  })) << ReadAll(log);

  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first, std::chrono::seconds(120)), 0);
  EXPECT_FALSE(HasSocket(runtime / "cattranslator")) << "the socket goes with the copy that listened";
}

TEST(SecondCopyTest, WithoutARuntimeFolderTheSecondCopySaysInABoxThatTheAppIsOpen) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  const std::string xwininfo = FindOnPath("xwininfo");
  if (xwininfo.empty()) GTEST_SKIP() << "xwininfo (x11-utils) is not installed";
  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const pid_t first = StartWithSettings(dir, x.display(), "{}", {"-XDG_RUNTIME_DIR"});
  const fs::path log = dir / "state" / "cattranslator" / "cattranslator.log";
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("no runtime folder") != std::string::npos; })) << ReadAll(log);

  const pid_t second = StartWithSettings(dir, x.display(), "{}", {"-XDG_RUNTIME_DIR"}, "second.err");
  bool exited = false;
  const std::string shown = WaitForWindow(xwininfo, x.display(), second, "Cat Translator is already open", &exited);
  EXPECT_FALSE(shown.empty()) << (exited ? "the second copy ended without a box" : "no box within 120 s");
  const std::string said = ReadAll(dir / "second.err");
  EXPECT_NE(said.find("Cat Translator is already open on the data folder " + (dir / "data").string() +
                      ". Switch to its window, or close it first."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("instance.lock"), std::string::npos) << said;
  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first, std::chrono::seconds(120)), 0);
}

}  // namespace
