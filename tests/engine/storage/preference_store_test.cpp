#include "engine/storage/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/base/log.h"
#include "test_files.h"

namespace {

using engine::Channel;
using engine::LogCapture;
using engine::PlayerPrefs;
using engine::PreferenceStore;
using engine::StorageError;

class PreferenceStoreTest : public ::testing::Test {
protected:
  std::string DbPath() const { return dir_ / "prefs.db"; }
  ct_test::ScratchDir dir_;
};

TEST_F(PreferenceStoreTest, ValuesSurviveClosingAndReopeningTheStore) {
  {
    PreferenceStore store(DbPath());
    store.SetString("version", "1.0.0");
    store.SetInt("Happy", 1);
    store.SetInt("negative", -42);
    store.SetString("empty", "");
  }
  PreferenceStore store(DbPath());
  EXPECT_EQ(store.GetString("version"), "1.0.0");
  EXPECT_EQ(store.GetInt("Happy"), 1);
  EXPECT_EQ(store.GetInt("negative"), -42);
  EXPECT_TRUE(store.HasKey("empty"));
  EXPECT_EQ(store.GetString("empty", "default"), "");
  EXPECT_FALSE(store.HasKey("missing"));
  EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
  EXPECT_EQ(store.GetInt("missing", 7), 7);
}

TEST_F(PreferenceStoreTest, GettersOfTheOtherTypeGiveTheirDefault) {
  PreferenceStore store(DbPath());
  store.SetString("text", "12");
  store.SetInt("number", 12);
  EXPECT_EQ(store.GetInt("text", -1), -1);
  EXPECT_EQ(store.GetString("number", "none"), "none");
  EXPECT_TRUE(store.HasKey("text"));
  EXPECT_TRUE(store.HasKey("number"));

  // A later write of the other type replaces the value and its type.
  store.SetInt("text", 5);
  EXPECT_EQ(store.GetInt("text"), 5);
  EXPECT_EQ(store.GetString("text", "none"), "none");
}

TEST_F(PreferenceStoreTest, IntegerExtremesRoundTrip) {
  PreferenceStore store(DbPath());
  store.SetInt("max", std::numeric_limits<int>::max());
  store.SetInt("min", std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int>::min());
}

TEST_F(PreferenceStoreTest, UnicodeKeysAndValuesAreKeptByteForByte) {
  const std::string key = "gato_\xE7\x8C\xAB_\xF0\x9F\x90\xB1";          // 猫 🐱
  const std::string value = "Vibra\xC3\xA7\xC3\xA3o LIGADA \xE2\x9C\x93";  // Vibração LIGADA ✓
  {
    PreferenceStore store(DbPath());
    store.SetString(key, value);
  }
  PreferenceStore store(DbPath());
  EXPECT_TRUE(store.HasKey(key));
  EXPECT_EQ(store.GetString(key), value);
  EXPECT_FALSE(store.HasKey("gato_"));
}

TEST_F(PreferenceStoreTest, KeysAndValuesWithQuotesAreDataNotSql) {
  PreferenceStore store(DbPath());
  store.SetString("keep", "1");
  const std::string evil_key = "x'); DROP TABLE preferences; --";
  const std::string evil_value = "' OR '1'='1\"; DELETE FROM preferences; --";
  store.SetString(evil_key, evil_value);
  store.SetString("it's", "\"quoted\"");

  EXPECT_EQ(store.GetString(evil_key), evil_value);
  EXPECT_EQ(store.GetString("it's"), "\"quoted\"");
  EXPECT_EQ(store.GetString("keep"), "1");
  EXPECT_FALSE(store.HasKey("' OR '1'='1"));

  store.DeleteKey("' OR '1'='1");
  EXPECT_EQ(store.Dump().size(), 3u);
  store.DeleteKey(evil_key);
  EXPECT_FALSE(store.HasKey(evil_key));
  EXPECT_TRUE(store.HasKey("keep"));
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllRemoveValuesDurably) {
  {
    PreferenceStore store(DbPath());
    store.SetString("a", "1");
    store.SetString("b", "2");
    store.SetInt("c", 3);
    store.DeleteKey("a");
    store.DeleteKey("never-set");
  }
  {
    PreferenceStore store(DbPath());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    store.DeleteAll();
  }
  PreferenceStore store(DbPath());
  EXPECT_TRUE(store.Dump().empty());
}

TEST_F(PreferenceStoreTest, EveryWriteAndDeleteEmitsItsTraceLine) {
  PreferenceStore store(DbPath());
  LogCapture log;
  store.SetString("music1", "1");
  store.SetInt("UserRated", 1);
  store.SetString("crossdate", "say \"hi\"\nback\\slash");
  store.DeleteKey("music1");
  store.DeleteAll();

  std::vector<std::string> traces;
  for (const auto& line : log.Find(Channel::Trace)) traces.push_back(line.text);
  EXPECT_EQ(traces, (std::vector<std::string>{
                        "pref set music1 \"1\"",
                        "pref set UserRated 1",
                        "pref set crossdate \"say \\\"hi\\\"\\nback\\\\slash\"",
                        "pref delete music1",
                        "pref delete all",
                    }));
  EXPECT_EQ(log.Count(Channel::Error), 0);
}

TEST_F(PreferenceStoreTest, ReadsEmitNoTraceLines) {
  PreferenceStore store(DbPath());
  store.SetString("a", "1");
  LogCapture log;
  store.HasKey("a");
  store.GetString("a");
  store.GetInt("a");
  store.Dump();
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PreferenceStoreTest, DumpQuotesStringsShowsIntegersBareAndSortsByKey) {
  PreferenceStore store(DbPath());
  store.SetString("version", "1.0.0");
  store.SetInt("Happy", 1);
  store.SetString("Zebra", "a \"b\"");
  store.SetInt("apple", -3);
  using Row = std::pair<std::string, std::string>;
  EXPECT_EQ(store.Dump(), (std::vector<Row>{
                              {"Happy", "1"},
                              {"Zebra", "\"a \\\"b\\\"\""},
                              {"apple", "-3"},
                              {"version", "\"1.0.0\""},
                          }));
}

TEST_F(PreferenceStoreTest, OpeningInAMissingFolderThrowsAnErrorNamingThePath) {
  const std::string path = dir_ / "no/such/folder/prefs.db";
  try {
    PreferenceStore store(path);
    FAIL() << "expected StorageError";
  } catch (const StorageError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

TEST_F(PreferenceStoreTest, OpeningAFileThatIsNotADatabaseThrows) {
  {
    std::ofstream out(DbPath());
    out << std::string(4096, 'x');
  }
  try {
    PreferenceStore store(DbPath());
    FAIL() << "expected StorageError";
  } catch (const StorageError& error) {
    const std::string what = error.what();
    EXPECT_NE(what.find(DbPath()), std::string::npos) << what;
    EXPECT_NE(what.find("not a database"), std::string::npos) << what;
  }
}

TEST_F(PreferenceStoreTest, TheDatabaseUsesAWalJournal) {
  { PreferenceStore store(DbPath()); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(PreferenceStoreTest, AWriteBlockedByAnotherConnectionIsLoggedAndLosesNothing) {
  PreferenceStore store(DbPath(), /*busy_timeout_ms=*/0);
  store.SetString("kept", "old");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  LogCapture log;
  EXPECT_NO_THROW(store.SetString("kept", "new"));
  EXPECT_NO_THROW(store.SetInt("added", 1));
  EXPECT_NO_THROW(store.DeleteAll());
  EXPECT_EQ(log.Count(Channel::Error), 3);
  ASSERT_FALSE(log.Find(Channel::Error).empty());
  const std::string message = log.Find(Channel::Error).front().text;
  EXPECT_NE(message.find(DbPath()), std::string::npos) << message;
  EXPECT_NE(message.find("kept"), std::string::npos) << message;
  EXPECT_NE(message.find("locked"), std::string::npos) << message;

  // Readers are not blocked in WAL mode.
  EXPECT_EQ(store.GetString("kept"), "old");
  EXPECT_FALSE(store.HasKey("added"));

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.SetString("kept", "new");
  EXPECT_EQ(store.GetString("kept"), "new");
}

// Makes writes past the current end of every file fail (EFBIG), as a full
// disk would, until the scope ends.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  sighandler_t old_handler_;
};

off_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

TEST_F(PreferenceStoreTest, AWriteThatCannotGrowTheFilesIsLoggedAndLosesNothing) {
  {
    PreferenceStore store(DbPath());
    store.SetString("unlocked", "1");
    store.SetInt("Happy", 1);
    LogCapture log;
    {
      const off_t largest = std::max(FileSize(DbPath()), FileSize(DbPath() + "-wal"));
      FileSizeLimit limit(static_cast<rlim_t>(largest) + 8192);
      EXPECT_NO_THROW(store.SetString("big", std::string(1 << 20, 'x')));
      EXPECT_NO_THROW(store.SetString("unlocked", std::string(1 << 20, 'y')));
    }
    EXPECT_EQ(log.Count(Channel::Error), 2);
    EXPECT_FALSE(store.HasKey("big"));
    EXPECT_EQ(store.GetString("unlocked"), "1");
    EXPECT_EQ(store.GetInt("Happy"), 1);

    // Once there is room again the store works as before.
    store.SetString("after", "ok");
    EXPECT_EQ(log.Count(Channel::Error), 2);
  }
  PreferenceStore store(DbPath());
  EXPECT_EQ(store.GetString("unlocked"), "1");
  EXPECT_EQ(store.GetInt("Happy"), 1);
  EXPECT_EQ(store.GetString("after"), "ok");
  EXPECT_FALSE(store.HasKey("big"));
}

class PlayerPrefsTest : public PreferenceStoreTest {
protected:
  ~PlayerPrefsTest() override { PlayerPrefs::Install(nullptr); }
};

TEST_F(PlayerPrefsTest, WithoutAStoreGettersGiveDefaultsAndSettersLogOneError) {
  PlayerPrefs::Install(nullptr);
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetString("a", "def"), "def");
  EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
  PlayerPrefs::SetString("a", "1");
  PlayerPrefs::SetInt("b", 1);
  PlayerPrefs::DeleteKey("a");
  PlayerPrefs::DeleteAll();
  EXPECT_EQ(log.Count(Channel::Error), 1);
  EXPECT_EQ(log.Count(Channel::Trace), 0);
}

TEST_F(PlayerPrefsTest, CallsGoToTheInstalledStore) {
  PreferenceStore store(DbPath());
  PlayerPrefs::Install(&store);
  EXPECT_EQ(PlayerPrefs::Installed(), &store);
  PlayerPrefs::SetString("Meow", "1");
  PlayerPrefs::SetInt("UserRated", 1);
  EXPECT_TRUE(store.HasKey("Meow"));
  EXPECT_EQ(store.GetInt("UserRated"), 1);
  EXPECT_TRUE(PlayerPrefs::HasKey("Meow"));
  EXPECT_EQ(PlayerPrefs::GetString("Meow"), "1");
  EXPECT_EQ(PlayerPrefs::GetInt("UserRated"), 1);
  PlayerPrefs::DeleteKey("Meow");
  EXPECT_FALSE(store.HasKey("Meow"));
  PlayerPrefs::DeleteAll();
  EXPECT_TRUE(store.Dump().empty());
}

TEST_F(PlayerPrefsTest, UninstallingAndReinstallingReportsTheMissingStoreAgain) {
  PreferenceStore store(DbPath());
  LogCapture log;
  PlayerPrefs::Install(nullptr);
  PlayerPrefs::SetInt("x", 1);
  PlayerPrefs::Install(&store);
  PlayerPrefs::SetInt("x", 2);
  PlayerPrefs::Install(nullptr);
  PlayerPrefs::SetInt("x", 3);
  EXPECT_EQ(log.Count(Channel::Error), 2);
  EXPECT_EQ(store.GetInt("x"), 2);
}

}  // namespace
