// A writer process is killed with SIGKILL at arbitrary moments; every write
// it saw return must be in the store afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "engine/storage/preference_store.h"
#include "kill_harness.h"
#include "test_files.h"

namespace {

using engine::PreferenceStore;

// The database is kept across rounds, so the round number keeps keys apart: round 3, write 12
// gives "r3.12".
std::string RoundKey(int round, std::int64_t i) {
  return "r" + std::to_string(round) + "." + std::to_string(i);
}

// Uses its own connection. SQLite answers "ok" when it finds no damage; finalizing a null
// statement and closing after a failed open are both allowed.
std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

TEST(PreferenceStoreKill, EveryWriteThatReturnedSurvivesAKillAtAnyMoment) {
  ct_test::ScratchDir dir;
  const std::string path = dir / "prefs.db";
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> kill_after(0, 40);
  constexpr int kRounds = 50;
  std::size_t total_reported = 0;

  for (int round = 0; round < kRounds; ++round) {
    const std::size_t n = kill_after(rng);
    const ct_test::KillRound result = ct_test::RunAndKill(
        [&](ct_test::Reporter& reporter) {
          // Opened inside the child because a SQLite connection must not be carried across a fork.
          PreferenceStore store(path);
          for (std::int64_t i = 1;; ++i) {
            store.SetString(RoundKey(round, i), std::to_string(i));
            store.SetInt("counter", static_cast<int>(i));
            // Reported after both writes returned, so a number in the pipe vouches for the key and
            // the counter.
            reporter.Report(i);
          }
        },
        n);
    ASSERT_TRUE(result.killed) << "round " << round << ": writer exited with " << result.exit_code;
    total_reported += result.reports.size();

    PreferenceStore store(path);
    std::int64_t last = 0;
    for (const std::int64_t i : result.reports) {
      ASSERT_EQ(i, last + 1) << "round " << round;
      last = i;
      ASSERT_EQ(store.GetString(RoundKey(round, i)), std::to_string(i)) << "round " << round;
    }
    // The write in flight when the kill came may or may not have landed;
    // nothing after it was ever started.
    if (last > 0) {
      // Skipped without reports, since the counter may then still hold an earlier round's value.
      // After last = 7 it must be 7 or 8.
      const int counter = store.GetInt("counter", -1);
      EXPECT_TRUE(counter == last || counter == last + 1) << "round " << round << ": " << counter;
    }
    EXPECT_FALSE(store.HasKey(RoundKey(round, last + 2))) << "round " << round;
  }
  // Guards against a run in which no write was reported and the survival checks had nothing to
  // check.
  EXPECT_GT(total_reported, 0u);
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

}  // namespace
