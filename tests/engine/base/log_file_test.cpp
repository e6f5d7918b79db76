// The log file stays bounded however much is logged: long lines are cut,
// the file is rotated with a few old files kept, and a line said again and
// again is written once with its count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using engine::Channel;
using engine::FileSink;
using engine::LogFileLimits;

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

constexpr std::int64_t kSecond = 1'000'000'000;

class LogFileTest : public ::testing::Test {
protected:
  testing_support::TempDir temp_;
  fs::path path_ = fs::path(temp_.path()) / "app.log";
};

TEST_F(LogFileTest, ALongLineIsCutAndSaysHowMuchWasCut) {
  struct Case {
    const char* what;
    std::string text;
    std::string written;
  } cases[] = {
      {"at the limit", std::string(16, 'a'), std::string(16, 'a')},
      {"past it", std::string(60'000, 'b'), std::string(16, 'b') + " ... (59984 more bytes cut)"},
      // "é" is two bytes; the cut falls inside the third one, which goes whole.
      {"inside a character", "x" + std::string(10, ' ') + "\xc3\xa9\xc3\xa9\xc3\xa9",
       "x" + std::string(10, ' ') + "\xc3\xa9\xc3\xa9 ... (2 more bytes cut)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path_);
    {
      FileSink file(path_.string(), LogFileLimits{.line_bytes = 16});
      file.Write(kSecond, Channel::Warning, c.text);
    }
    EXPECT_EQ(Lines(path_), std::vector<std::string>{"1.0000 warning " + c.written});
  }
}

TEST_F(LogFileTest, TheFileIsRotatedAtItsSizeKeepingTwoOldFiles) {
  const LogFileLimits limits{.line_bytes = 100, .file_bytes = 1000, .kept_files = 2};
  {
    FileSink file(path_.string(), limits);
    for (int i = 0; i < 200; ++i) file.Write(i * kSecond, Channel::Error, "message " + std::to_string(i) + std::string(40, '.'));
  }
  // Another run appends to what is there and rotates it too.
  {
    FileSink file(path_.string(), limits);
    for (int i = 200; i < 230; ++i) file.Write(i * kSecond, Channel::Error, "message " + std::to_string(i) + std::string(40, '.'));
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp_.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"app.log", "app.log.1", "app.log.2"}));
  for (const auto& name : names) EXPECT_LE(fs::file_size(fs::path(temp_.path()) / name), 1000u) << name;
  // The newest lines are in the file itself, the ones before in .1, with none
  // missing between them.
  const std::vector<std::string> now = Lines(path_), before = Lines(path_.string() + ".1");
  ASSERT_FALSE(now.empty());
  ASSERT_FALSE(before.empty());
  EXPECT_NE(now.back().find("message 229."), std::string::npos) << now.back();
  const int first_now = std::stoi(now.front().substr(now.front().find("message ") + 8));
  const int last_before = std::stoi(before.back().substr(before.back().find("message ") + 8));
  EXPECT_EQ(last_before + 1, first_now);
}

TEST_F(LogFileTest, ARunOfTheSameLineIsWrittenOnceWithItsCount) {
  {
    FileSink file(path_.string());
    file.Write(1 * kSecond, Channel::Error, "Banner view failed to load an ad with error : No fill.");
    for (int i = 2; i <= 40; ++i) {
      file.Write(i * kSecond, Channel::Error, "Banner view failed to load an ad with error : No fill.");
      file.Write(i * kSecond, Channel::Trace, "ads request banner");  // the trace is not in the file: no break
    }
    file.Write(41 * kSecond, Channel::Warning, "Banner view failed to load an ad with error : No fill.");  // another level
    file.Write(42 * kSecond, Channel::Info, "once");
    file.Write(43 * kSecond, Channel::Info, "twice");
    file.Write(44 * kSecond, Channel::Info, "twice");
    // Still running when the file closes: said then.
  }
  EXPECT_EQ(Lines(path_), (std::vector<std::string>{
                              "1.0000 error Banner view failed to load an ad with error : No fill.",
                              "40.0000 error (the line above 39 more times, the last at 40.0000)",
                              "41.0000 warning Banner view failed to load an ad with error : No fill.",
                              "42.0000 info once",
                              "43.0000 info twice",
                              "44.0000 info (the line above 1 more time, the last at 44.0000)",
                          }));
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedSaysWhy) {
  FileSink file((fs::path(temp_.path()) / "no-such-folder" / "app.log").string());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.error(), "No such file or directory");
  file.Write(0, Channel::Error, "goes nowhere, and nothing breaks");
}

}  // namespace
