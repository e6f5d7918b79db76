// The app itself, unlocking item after item, is killed with SIGKILL at a
// random moment, round after round on one data folder: the store always
// opens and passes its integrity check, and every unlock whose trace line
// came out (the trace follows the commit) is there.
//
// The test run does CT_CRASH_ROUNDS rounds (default 40); tools/crash.sh
// does hundreds.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/preference_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

struct Round {
  std::vector<std::string> committed;  // keys whose "pref set" line came out
  bool killed = false;
  std::string tail;  // the last line, or why there is none, for a failure message
};

// Runs the app on `script` and kills it once `kill_after` lines of unlocks
// (keys starting with `prefix`) have come out (or at the first line when 0).
Round RunAndKill(const std::string& data, const std::string& script, const std::string& prefix, int kill_after) {
  Round round;
  int fds[2];
  if (::pipe(fds) != 0) {
    round.tail = "no pipe";
    return round;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string binary = CT_BINARY, headless = "--headless", script_flag = "--script", data_flag = "--data-dir";
  std::string script_path = script, data_path = data;
  char* argv[] = {binary.data(), headless.data(), script_flag.data(), script_path.data(),
                  data_flag.data(), data_path.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    round.tail = std::string("cannot start the app: ") + std::strerror(spawned);
    return round;
  }
  FILE* out = ::fdopen(fds[0], "r");
  char line[4096];
  int seen = 0;
  bool sent = false;
  while (std::fgets(line, sizeof line, out)) {
    const std::string text = line;
    round.tail = text;
    // "<time> trace pref set r<round>_<i> "1"": the unlocks (the app's own
    // writes at start are not counted).
    const std::size_t at = text.find(" trace pref set ");
    if (at != std::string::npos && text.compare(at + 16, prefix.size(), prefix) == 0) {
      const std::string rest = text.substr(at + 16);
      round.committed.push_back(rest.substr(0, rest.find(' ')));
      ++seen;
    }
    if (!sent && (seen >= kill_after)) {
      ::kill(pid, SIGKILL);
      sent = true;
    }
  }
  std::fclose(out);
  int status = 0;
  ::waitpid(pid, &status, 0);
  round.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!round.killed)
    round.tail += " (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  return round;
}

TEST(UnlockKillTest, EveryUnlockWhoseTraceCameOutSurvivesAKillAndTheStoreAlwaysOpens) {
  const char* env_rounds = std::getenv("CT_CRASH_ROUNDS");
  const int rounds = env_rounds && *env_rounds ? std::atoi(env_rounds) : 40;
  const fs::path dir = fs::temp_directory_path() / ("ct-unlock-kill-" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  const std::string store_path = (dir / "data" / "prefs.sqlite").string();
  std::mt19937 random(424242);
  std::uniform_int_distribution<int> kill_after(0, 60);
  std::size_t total = 0;
  int killed_before_any = 0;

  for (int r = 0; r < rounds; ++r) {
    // Unlocks as fast as the virtual clock runs: one a frame.
    const fs::path script = dir / "unlock.scn";
    {
      std::ofstream s(script);
      for (int i = 0; i < 600; ++i)
        s << "at " << 0.5 + i / 300.0 << " call APPManager.UnlockSound r" << r << "_" << i << "\n";
    }
    const Round round =
        RunAndKill((dir / "data").string(), script.string(), "r" + std::to_string(r) + "_", kill_after(random));
    ASSERT_TRUE(round.killed) << "round " << r << ": the app ended before the kill; last line: " << round.tail;
    if (round.committed.empty()) ++killed_before_any;
    total += round.committed.size();

    ASSERT_EQ(IntegrityCheck(store_path), "ok") << "round " << r;
    engine::PreferenceStore store(store_path);  // throws, failing the test, if it cannot open
    for (const std::string& key : round.committed)
      ASSERT_EQ(store.GetString(key), "1") << "round " << r << ": the traced unlock " << key << " is lost";
  }
  std::printf("unlock kills: %d rounds, %zu unlocks seen committed, all kept; %d kills before the first\n", rounds,
              total, killed_before_any);
  fs::remove_all(dir);
}

}  // namespace
