/*
 * Checks that a lock file admits one holder at a time, and that the lock is free again once its
 * holder is destroyed or its process is killed.
 */
#include "engine/storage/folder_lock.h"

#include <gtest/gtest.h>

#include "kill_harness.h"
#include "test_files.h"

namespace {

using engine::FolderLock;

TEST(FolderLock, OneHolderAtATimeUntilItEndsOrIsKilled) {
  ct_test::ScratchDir dir;
  const std::string file = dir / "instance.lock";
  std::string error;
  std::unique_ptr<FolderLock> first, second;
  ASSERT_EQ(FolderLock::Acquire(file, &first, &error), FolderLock::Outcome::Held) << error;
  // The same process asks twice, so a lock owned by the process, as classic fcntl locks are, would
  // not be refused here.
  EXPECT_EQ(FolderLock::Acquire(file, &second, &error), FolderLock::Outcome::HeldByAnother);
  EXPECT_FALSE(second);
  first.reset();
  ASSERT_EQ(FolderLock::Acquire(file, &second, &error), FolderLock::Outcome::Held) << error;
  // Released before the fork, or the child could not acquire it.
  second.reset();

  // A holder killed while it holds the lock leaves it free: the lock file
  // that stays behind keeps nobody out.
  const ct_test::KillRound round = ct_test::RunAndKill(
      [&](ct_test::Reporter& reporter) {
        std::unique_ptr<FolderLock> held;
        std::string e;
        // The report follows the attempt and the kill waits for one report, so the child dies
        // while holding the lock.
        reporter.Report(FolderLock::Acquire(file, &held, &e) == FolderLock::Outcome::Held ? 1 : 0);
        for (;;) ::pause();
      },
      1);
  ASSERT_EQ(round.reports, std::vector<std::int64_t>{1});
  EXPECT_EQ(FolderLock::Acquire(file, &first, &error), FolderLock::Outcome::Held) << error;

  EXPECT_EQ(FolderLock::Acquire(dir / "none/instance.lock", &second, &error), FolderLock::Outcome::Failed);
  EXPECT_NE(error.find("none/instance.lock"), std::string::npos) << error;
}

}  // namespace
