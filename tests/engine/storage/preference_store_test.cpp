/*
 * Exercises a SQLite-backed key-value store on real files. Each test opens stores at one path in
 * its own scratch folder and checks them through the getters, a reopened store or a raw sqlite3
 * connection, while captured log lines show what was traced or reported. Failures are provoked
 * from outside the store: foreign files, a lock held by another connection, a file size limit and
 * removed write permission. The last tests go through the static Preferences calls, which forward
 * to whichever store is installed. Inner blocks matter here: they close a store before the next
 * one opens the same file.
 */
#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/base/log.h"
#include "test_files.h"

namespace {

using engine::Channel;
using engine::LogCapture;
using engine::Preferences;
using engine::PreferenceStore;
using engine::StorageError;

// Reads in binary so the comparison covers the file's exact bytes. A file that cannot be opened
// gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A new fixture object is built for each test, so no database carries over from one to the next.
class PreferenceStoreTest : public ::testing::Test {
protected:
  // Names the file without creating it; only the folder exists until a store or a test writes
  // there.
  std::string DbPath() const { return dir_ / "prefs.db"; }
  // Stores are locals of the test body, so they are closed before this member is destroyed and
  // removes the folder.
  ct_test::ScratchDir dir_;
};

TEST_F(PreferenceStoreTest, ValuesSurviveClosingAndReopeningTheStore) {
  {
    // This block ends the first store's life, so the reads below have to come from the file and
    // not from memory.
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
  // A stored empty string counts as a value: the getter returns it and ignores the default, unlike
  // for "missing" two lines down.
  EXPECT_EQ(store.GetString("empty", "default"), "");
  EXPECT_FALSE(store.HasKey("missing"));
  EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
  EXPECT_EQ(store.GetInt("missing", 7), 7);
}

TEST_F(PreferenceStoreTest, GettersOfTheOtherTypeGiveTheirDefault) {
  PreferenceStore store(DbPath());
  store.SetString("text", "12");
  store.SetInt("number", 12);
  // The text "12" would parse as a number, yet the integer getter gives -1: the stored type
  // decides, with no conversion in either direction. HasKey ignores the type and finds both.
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
  // The two ends of the int range would show a value being narrowed or losing its sign on the way
  // through the database.
  store.SetInt("max", std::numeric_limits<int>::max());
  store.SetInt("min", std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int>::min());
}

TEST_F(PreferenceStoreTest, UnicodeKeysAndValuesAreKeptByteForByte) {
  // The bytes are spelled as escapes so the test does not depend on the source file's encoding.
  // The key mixes ASCII with three-byte and four-byte UTF-8 characters.
  const std::string key = "gato_\xE7\x8C\xAB_\xF0\x9F\x90\xB1";          // 猫 🐱
  const std::string value = "Vibra\xC3\xA7\xC3\xA3o LIGADA \xE2\x9C\x93";  // Vibração LIGADA ✓
  {
    PreferenceStore store(DbPath());
    store.SetString(key, value);
  }
  PreferenceStore store(DbPath());
  EXPECT_TRUE(store.HasKey(key));
  EXPECT_EQ(store.GetString(key), value);
  // "gato_" is a prefix of the stored key, so finding it would mean the lookup matches less than
  // the whole key.
  EXPECT_FALSE(store.HasKey("gato_"));
}

TEST_F(PreferenceStoreTest, KeysAndValuesWithQuotesAreDataNotSql) {
  PreferenceStore store(DbPath());
  store.SetString("keep", "1");
  // Pasted into a quoted SQL literal, this key would close the quote and start a second statement.
  // It has to come back as an ordinary key, with the table and the "keep" row intact.
  const std::string evil_key = "x'); DROP TABLE preferences; --";
  const std::string evil_value = "' OR '1'='1\"; DELETE FROM preferences; --";
  store.SetString(evil_key, evil_value);
  store.SetString("it's", "\"quoted\"");

  EXPECT_EQ(store.GetString(evil_key), evil_value);
  EXPECT_EQ(store.GetString("it's"), "\"quoted\"");
  EXPECT_EQ(store.GetString("keep"), "1");
  EXPECT_FALSE(store.HasKey("' OR '1'='1"));

  // As spliced SQL this condition would match every row. As data it names a key that was not set,
  // so all three rows stay: "keep", the hostile key and "it's".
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
    // Deleting a key that does not exist is allowed and leaves the other rows alone.
    store.DeleteKey("never-set");
  }
  {
    PreferenceStore store(DbPath());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    // The second store empties the table and a third one checks it, so both kinds of delete are
    // proved across a reopen.
    store.DeleteAll();
  }
  PreferenceStore store(DbPath());
  EXPECT_TRUE(store.Dump().empty());
}

TEST_F(PreferenceStoreTest, EveryWriteAndDeleteEmitsItsTraceLine) {
  PreferenceStore store(DbPath());
  // The capture starts after the store is open, so lines logged while opening stay out of the
  // counts.
  LogCapture log;
  store.SetString("music1", "1");
  store.SetInt("UserRated", 1);
  store.SetString("crossdate", "say \"hi\"\nback\\slash");
  store.DeleteKey("music1");
  store.DeleteAll();

  std::vector<std::string> traces;
  for (const auto& line : log.Find(Channel::Trace)) traces.push_back(line.text);
  // Strings are traced in quotes with quote, newline and backslash escaped, which keeps the value
  // of "crossdate" on one line although it contains a line break. Integers are bare, so the two
  // types can be told apart in the trace.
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
  // Looks at every captured line and not just the trace channel, so a read that logged a warning
  // or an error would fail here too. GetInt on the string "a" is part of that: a type mismatch is
  // silent.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PreferenceStoreTest, DumpQuotesStringsShowsIntegersBareAndSortsByKey) {
  PreferenceStore store(DbPath());
  store.SetString("version", "1.0.0");
  store.SetInt("Happy", 1);
  store.SetString("Zebra", "a \"b\"");
  store.SetInt("apple", -3);
  using Row = std::pair<std::string, std::string>;
  // The order is by byte value, so capitals come before small letters: "Happy", "Zebra", then
  // "apple", "version". A case-blind sort would put "apple" first.
  EXPECT_EQ(store.Dump(), (std::vector<Row>{
                              {"Happy", "1"},
                              {"Zebra", "\"a \\\"b\\\"\""},
                              {"apple", "-3"},
                              {"version", "\"1.0.0\""},
                          }));
}

TEST_F(PreferenceStoreTest, OpeningInAMissingFolderThrowsAnErrorNamingThePath) {
  // SQLite creates a missing file but not missing folders, so the open itself has to fail.
  const std::string path = dir_ / "no/such/folder/prefs.db";
  try {
    PreferenceStore store(path);
    // Reached when the constructor did not throw; without it a store that opened would let the
    // test pass.
    FAIL() << "expected StorageError";
  } catch (const StorageError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

TEST_F(PreferenceStoreTest, OpeningAFileThatIsNotADatabaseThrows) {
  {
    // The stream is closed at the end of this block, so all 4096 bytes are on disk before the
    // store opens them. They do not begin with SQLite's file header.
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

// Another program's database where the store should be is refused before
// anything writes to it: its bytes stay as they were, and no journal is
// left beside it.
TEST_F(PreferenceStoreTest, AForeignDatabaseIsRefusedAndLeftAsItWas) {
  // The cases come closer to a real store one by one: no preferences table at all, a table of that
  // name without a "key" column, and one with the right columns but no unique constraint on "key",
  // which SQLite requires for an ON CONFLICT clause naming that column.
  struct Case {
    const char* what;
    const char* sql;  // what makes the file
    const char* says;
  } cases[] = {
      {"tables of its own", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'x')",
       "it is another program's database (its tables: notes), not a preference store"},
      {"a preferences table of another shape", "CREATE TABLE preferences (id INTEGER PRIMARY KEY, name TEXT)",
       "no such column: key"},
      {"a preferences table without a key", "CREATE TABLE preferences (key TEXT, value TEXT)",
       "ON CONFLICT clause does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its file from nothing; removing a file that is not there is no error.
    std::filesystem::remove(DbPath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the bytes are read, so the snapshot is the finished file and no other
    // connection is open while the store tries it.
    sqlite3_close(db);
    const std::string before = Bytes(DbPath());
    try {
      PreferenceStore store(DbPath());
      // Records the failure without leaving the test, so the byte comparison and the remaining
      // cases still run.
      ADD_FAILURE() << "opened";
    } catch (const StorageError& error) {
      EXPECT_TRUE(error.corrupt());
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    EXPECT_EQ(Bytes(DbPath()), before) << "the file changed";
    for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(std::filesystem::exists(DbPath() + suffix)) << suffix;
  }
}

TEST_F(PreferenceStoreTest, TheDatabaseUsesAWalJournal) {
  { PreferenceStore store(DbPath()); }
  // WAL mode is stored in the database file, so a plain connection that sets no mode itself still
  // reports what the store chose.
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
  // With a timeout of 0 a locked write fails at once instead of waiting for the other connection.
  PreferenceStore store(DbPath(), /*busy_timeout_ms=*/0);
  store.SetString("kept", "old");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock without changing anything, so the three writes below are
  // refused while reads go on.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  LogCapture log;
  EXPECT_NO_THROW(store.SetString("kept", "new"));
  EXPECT_NO_THROW(store.SetInt("added", 1));
  EXPECT_NO_THROW(store.DeleteAll());
  // One error for each of the three refused calls. The first belongs to the "kept" write, so its
  // text has to name the file, that key and the lock.
  EXPECT_EQ(log.Count(Channel::Error), 3);
  ASSERT_FALSE(log.Find(Channel::Error).empty());
  const std::string message = log.Find(Channel::Error).front().text;
  EXPECT_NE(message.find(DbPath()), std::string::npos) << message;
  EXPECT_NE(message.find("kept"), std::string::npos) << message;
  EXPECT_NE(message.find("locked"), std::string::npos) << message;

  // Readers are not blocked in WAL mode.
  EXPECT_EQ(store.GetString("kept"), "old");
  EXPECT_FALSE(store.HasKey("added"));

  // Ends the other transaction and frees the lock; the same store object then writes without being
  // reopened.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.SetString("kept", "new");
  EXPECT_EQ(store.GetString("kept"), "new");
}

// Makes writes past the current end of every file fail (EFBIG), as a full
// disk would, until the scope ends.
class FileSizeLimit {
public:
  // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
  // process, while an ignored one lets the write return EFBIG. The soft limit alone is lowered, so
  // an ordinary user may raise it again afterwards.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps with the limit first, so the old handler is not back while writes can still
  // hit the low limit.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the process-wide settings a second time, at the wrong moment.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit old_{};
  sighandler_t old_handler_;
};

// A missing file counts as size 0, which suits a -wal file that may not exist.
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
      // The limit holds for each file separately, so it starts from the larger of the two. The
      // 8192 bytes on top leave a little room, but far less than the 1048576 bytes (1 << 20) of
      // each value below.
      const off_t largest = std::max(FileSize(DbPath()), FileSize(DbPath() + "-wal"));
      FileSizeLimit limit(static_cast<rlim_t>(largest) + 8192);
      EXPECT_NO_THROW(store.SetString("big", std::string(1 << 20, 'x')));
      // The second failing write replaces an existing key, which tests that the old value survives
      // as well as that a new key stays absent.
      EXPECT_NO_THROW(store.SetString("unlocked", std::string(1 << 20, 'y')));
    }
    EXPECT_EQ(log.Count(Channel::Error), 2);
    EXPECT_FALSE(store.HasKey("big"));
    EXPECT_EQ(store.GetString("unlocked"), "1");
    EXPECT_EQ(store.GetInt("Happy"), 1);

    // Once there is room again the store works as before.
    store.SetString("after", "ok");
    // The count is still 2, so the write made once the limit was lifted added no error.
    EXPECT_EQ(log.Count(Channel::Error), 2);
  }
  // Reopening shows that the failed writes left nothing in the files that a later open would pick
  // up.
  PreferenceStore store(DbPath());
  EXPECT_EQ(store.GetString("unlocked"), "1");
  EXPECT_EQ(store.GetInt("Happy"), 1);
  EXPECT_EQ(store.GetString("after"), "ok");
  EXPECT_FALSE(store.HasKey("big"));
}

// Runs `body` in a child process without privileges (root writes to
// read-only files, so the read-only cases need an ordinary user); `dir` is
// handed to that user first. The body returns what went wrong, or nothing.
std::string AsOrdinaryUser(const std::string& dir, const std::function<std::string()>& body) {
  // The child works on a copy of this process's memory, so a gtest failure recorded there would be
  // lost. Its verdict comes back as text through this pipe.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string failure;
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The order is forced: the folder is handed over and the groups are dropped while the
      // process is still root, and the user id goes last because after it the other calls would be
      // refused. When the tests already run as an ordinary user, none of this is needed.
      if (::chown(dir.c_str(), kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
          ::setuid(kNobody) != 0)
        failure = "cannot drop privileges";
    }
    if (failure.empty()) failure = body();
    // _exit leaves without running the exit handlers or flushing the buffers inherited from the
    // test process.
    if (!failure.empty() && ::write(fds[1], failure.data(), failure.size()) < 0) ::_exit(2);
    ::_exit(failure.empty() ? 0 : 1);
  }
  ::close(fds[1]);
  std::string failure;
  char buf[512];
  // Reading goes on until the child's end of the pipe closes, and the wait comes after it. Waiting
  // first could hang if the child filled the pipe.
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) failure.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Catches a child that died without a word, for example by a signal.
  if (failure.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failure = "the child failed";
  return failure;
}

// Gives the permission bits without the file type. A missing file gives 0, which cannot be
// mistaken for 0444.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(PreferenceStoreTest, AReadOnlyRunLosesItsWritesLoudlyAndTheStoreRecoversOnceWritable) {
  const std::string path = DbPath();
  // The body reports through its return value, and the first string returned ends the run, so each
  // step may rely on those before it.
  const std::string failure = AsOrdinaryUser(dir_.path(), [&]() -> std::string {
    { PreferenceStore(path).SetString("kept", "1"); }
    ::chmod(path.c_str(), 0444);
    {
      // Opened before the store, since the warning expected below comes from the constructor.
      LogCapture log;
      int told = 0;
      PreferenceStore store(path);
      store.SetWriteFailureListener([&told] { ++told; });
      if (log.Count(Channel::Warning) != 1) return "no warning that the store is read-only";
      if (store.SetString("3", "1")) return "a write to a read-only store reported success";
      if (store.SetInt("Happy", 1)) return "a second write to a read-only store reported success";
      if (log.Count(Channel::Error) != 2) return "not one error line per failed write";
      if (!log.Find(Channel::Trace).empty()) return "a failed write was traced: " + log.Find(Channel::Trace)[0].text;
      // The listener and the store's own counter must agree: two refused writes, two calls, a
      // count of 2.
      if (told != 2 || store.failed_writes() != 2) return "the listener did not hear of each failed write";
      if (store.GetString("kept") != "1") return "a read-only store cannot be read";
    }
    // What the read-only run leaves behind.
    if (ModeOf(path + "-shm") != 0444) return "the read-only run left no read-only -shm; the case does not arise";
    ::chmod(path.c_str(), 0644);
    {
      // Only the database file was made writable again; the -shm file from the read-only run is
      // still 0444, so this open has to cope with that leftover.
      LogCapture log;
      PreferenceStore store(path);
      if (!store.SetString("3", "1")) return "the store stayed read-only once its file was writable";
      if (log.Count(Channel::Error) != 0) return "errors after recovery: " + log.Find(Channel::Error)[0].text;
    }
    if (PreferenceStore(path).GetString("3") != "1") return "the write after recovery was lost";

    // A store opened read-only recovers in the same run once its file is
    // writable again.
    ::chmod(path.c_str(), 0444);
    // Unlike above, this store stays open while the permissions change, so the recovery has to
    // happen inside the same object.
    PreferenceStore store(path);
    if (store.SetString("music0", "1")) return "a write to a read-only store reported success";
    ::chmod(path.c_str(), 0644);
    if (!store.SetString("music1", "1")) return "the open store did not recover";
    if (PreferenceStore(path).GetString("music1") != "1") return "the write after recovery was lost";
    return {};
  });
  EXPECT_EQ(failure, "");
}

TEST_F(PreferenceStoreTest, AWriteIsTracedOnlyOnceItIsCommitted) {
  // A sink that reads the database through a second connection the moment
  // the trace line arrives: the traced value must already be there.
  class Checker final : public engine::LogSink {
  public:
    explicit Checker(std::string path) : path_(std::move(path)) {}
    // Runs while the store's call is still in progress. It records what it saw and leaves the
    // judging to the test.
    void Write(std::int64_t, Channel channel, std::string_view text) override {
      if (channel != Channel::Trace) return;
      sqlite3* db = nullptr;
      // A separate connection sees committed data alone, so a trace line sent before the commit
      // would find the old state.
      sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT count(*) FROM preferences WHERE key = 'unlocked'", -1, &stmt, nullptr);
      // A query that cannot run also counts as absent.
      const bool present = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
      sqlite3_finalize(stmt);
      sqlite3_close(db);
      seen.push_back(std::string(text) + (present ? " [present]" : " [absent]"));
    }
    std::vector<std::string> seen;

  private:
    std::string path_;
  };
  PreferenceStore store(DbPath());
  Checker checker(DbPath());
  engine::Log::AddSink(&checker);
  store.SetString("unlocked", "1");
  store.DeleteKey("unlocked");
  // The log was given a plain pointer to a local, so it is taken back before that local goes away.
  engine::Log::RemoveSink(&checker);
  // For the delete, "absent" is the proof: the row was already gone when its line arrived.
  EXPECT_EQ(checker.seen, (std::vector<std::string>{"pref set unlocked \"1\" [present]",
                                                     "pref delete unlocked [absent]"}));
}

class PreferencesTest : public PreferenceStoreTest {
protected:
  // The installed store is a local of the test body and is dead by now. Clearing the pointer keeps
  // the next test from reaching it.
  ~PreferencesTest() override { Preferences::Install(nullptr); }
};

TEST_F(PreferencesTest, WithoutAStoreGettersGiveDefaultsAndSettersLogOneError) {
  Preferences::Install(nullptr);
  LogCapture log;
  EXPECT_FALSE(Preferences::HasKey("a"));
  EXPECT_EQ(Preferences::GetString("a", "def"), "def");
  EXPECT_EQ(Preferences::GetInt("a", 9), 9);
  Preferences::SetString("a", "1");
  Preferences::SetInt("b", 1);
  Preferences::DeleteKey("a");
  Preferences::DeleteAll();
  // Four changing calls but one error: the missing store is reported once and not per call. The
  // reads add nothing.
  EXPECT_EQ(log.Count(Channel::Error), 1);
  EXPECT_EQ(log.Count(Channel::Trace), 0);
}

TEST_F(PreferencesTest, CallsGoToTheInstalledStore) {
  PreferenceStore store(DbPath());
  Preferences::Install(&store);
  // From here each value is written on one side and read on both, so the static calls and the
  // store are shown to share one database.
  EXPECT_EQ(Preferences::Installed(), &store);
  Preferences::SetString("Meow", "1");
  Preferences::SetInt("UserRated", 1);
  EXPECT_TRUE(store.HasKey("Meow"));
  EXPECT_EQ(store.GetInt("UserRated"), 1);
  EXPECT_TRUE(Preferences::HasKey("Meow"));
  EXPECT_EQ(Preferences::GetString("Meow"), "1");
  EXPECT_EQ(Preferences::GetInt("UserRated"), 1);
  Preferences::DeleteKey("Meow");
  EXPECT_FALSE(store.HasKey("Meow"));
  Preferences::DeleteAll();
  EXPECT_TRUE(store.Dump().empty());
}

TEST_F(PreferencesTest, UninstallingAndReinstallingReportsTheMissingStoreAgain) {
  PreferenceStore store(DbPath());
  LogCapture log;
  Preferences::Install(nullptr);
  Preferences::SetInt("x", 1);
  Preferences::Install(&store);
  Preferences::SetInt("x", 2);
  Preferences::Install(nullptr);
  Preferences::SetInt("x", 3);
  // The calls with 1 and 3 find no store and log one error each. Installing a store in between
  // re-arms the report; without that the count would be 1.
  EXPECT_EQ(log.Count(Channel::Error), 2);
  EXPECT_EQ(store.GetInt("x"), 2);
}

}  // namespace
