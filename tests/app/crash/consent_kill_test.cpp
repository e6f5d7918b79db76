// The app is killed with SIGKILL while it writes the user's consent answer,
// round after round: the answer file is always whole, either as it was
// before (no file: the user had not answered) or holding the new answer,
// and the app starts on it and takes the answer as given.
//
// The test run does CT_CRASH_ROUNDS rounds (default 20); tools/crash.sh
// does hundreds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app_run.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasTemporaries(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".ct-tmp-")) return true;
  return false;
}

TEST(ConsentKillTest, TheAnswerFileIsWholeAfterAKillAndTheAppStartsOnIt) {
  const char* env_rounds = std::getenv("CT_CRASH_ROUNDS");
  const int rounds = env_rounds && *env_rounds ? std::atoi(env_rounds) : 20;
  const fs::path dir = fs::temp_directory_path() / ("ct-consent-kill-" + std::to_string(::getpid()));
  const fs::path data = dir / "data";
  const fs::path answer_file = data / "consent.json";
  fs::create_directories(data);
  const fs::path answer_script = dir / "answer.scn";
  const fs::path start_script = dir / "start.scn";
  const std::vector<std::string> asked{"--set", "consent_required=true"};
  std::mt19937 random(20261224);
  // The kill comes 0 to 1000 us after the answer's temporary file appears:
  // before, during and after its write, sync and rename.
  std::uniform_int_distribution<int> delay_us(0, 1000);
  int kept = 0, not_yet = 0;

  for (int r = 0; r < rounds; ++r) {
    const bool accept = r % 2 == 0;
    const std::string word = accept ? "accepted" : "declined";
    {
      std::ofstream s(answer_script);
      s << "at 0.5 consent " << (accept ? "accept" : "decline") << "\nat 30 quit\n";
    }
    fs::remove(answer_file);  // the form is shown only to a user who has not answered
    const crash_test::AppRun run = crash_test::RunApp(
        answer_script.string(), data.string(), asked,
        [](const std::string& what) { return what.starts_with("create .ct-tmp-"); },
        delay_us(random));
    ASSERT_TRUE(run.killed) << "round " << r << ": the app ended before the kill; last line: " << run.tail;

    if (fs::exists(answer_file)) {
      ASSERT_EQ(Slurp(answer_file), "{\n    \"answer\": \"" + word + "\"\n}\n") << "round " << r;
      ++kept;
    } else {
      ++not_yet;
    }
    // The app starts on what the kill left: the answer, if it was saved, is
    // taken as given (the form is not shown again), and the kill's
    // temporary file is cleared away.
    {
      std::ofstream s(start_script);
      s << "at 0.5 quit\n";
    }
    const crash_test::AppRun start = crash_test::RunApp(start_script.string(), data.string(), asked, nullptr);
    ASSERT_EQ(start.exit_status, 0) << "round " << r << ": " << start.tail;
    bool obtained = false, shown = false, warned = false;
    for (const std::string& line : start.lines) {
      obtained |= line.find(" trace consent status obtained") != std::string::npos;
      shown |= line.find(" trace consent form show") != std::string::npos;
      warned |= line.find(" warning ") != std::string::npos && line.find("consent") != std::string::npos;
    }
    EXPECT_EQ(obtained, !shown) << "round " << r;
    EXPECT_EQ(obtained, fs::exists(answer_file)) << "round " << r;
    EXPECT_FALSE(warned) << "round " << r << ": a consent warning at start";
    EXPECT_FALSE(HasTemporaries(data)) << "round " << r;
  }
  std::printf("consent kills: %d rounds, the answer saved in %d, not yet in %d, never torn\n", rounds, kept,
              not_yet);
  fs::remove_all(dir);
}

}  // namespace
