#include "engine/storage/database_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/preference_store.h"
#include "test_files.h"

namespace {

using engine::CopyDatabase;
using engine::IsDatabaseFile;
using engine::PreferenceStore;

// The store open and written, its last writes still in the write-ahead log
// only: the copy, alone in its folder with no -wal beside it, holds them.
TEST(DatabaseCopyTest, ACopyOfALiveStoreHoldsWhatItsLogHolds) {
  ct_test::ScratchDir dir;
  const std::string live = dir / "prefs.sqlite";
  std::filesystem::create_directories(dir / "copy");
  const std::string copy = dir / "copy/prefs.sqlite";
  PreferenceStore store(live);
  store.SetInt("Purr", 1);
  store.SetString("consent", "yes");
  ASSERT_TRUE(std::filesystem::exists(live + "-wal"));
  ASSERT_GT(std::filesystem::file_size(live + "-wal"), 0u) << "the writes are in the log";
  std::string error;
  ASSERT_TRUE(CopyDatabase(live, copy, &error)) << error;
  store.SetInt("Purr", 2);  // after the copy: not in it
  EXPECT_TRUE(IsDatabaseFile(copy));
  EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
  PreferenceStore copied(copy);
  EXPECT_EQ(copied.GetInt("Purr", 0), 1);
  EXPECT_EQ(copied.GetString("consent", ""), "yes");
}

TEST(DatabaseCopyTest, WhatIsNoDatabaseIsToldApart) {
  ct_test::ScratchDir dir;
  std::ofstream(dir / "catalogue.json") << "{\"Items\": []}";
  std::ofstream(dir / "short") << "SQLite";
  EXPECT_FALSE(IsDatabaseFile(dir / "catalogue.json"));
  EXPECT_FALSE(IsDatabaseFile(dir / "short"));
  EXPECT_FALSE(IsDatabaseFile(dir / "missing"));
  std::string error;
  EXPECT_FALSE(CopyDatabase(dir / "missing", dir / "copy", &error));
  EXPECT_NE(error.find("cannot copy the database " + (dir / "missing")), std::string::npos) << error;
}

}  // namespace
