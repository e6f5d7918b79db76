#include "engine/storage/preference_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/log_text.h"

namespace engine {
namespace {

// ANY keeps each value with its own type in a STRICT table; the CHECK keeps
// the two types the store writes, so a getter can tell them apart.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value ANY NOT NULL CHECK (typeof(value) IN ('text', 'integer'))"
    ") STRICT, WITHOUT ROWID";

constexpr const char* kHasSql = "SELECT 1 FROM preferences WHERE key = ?1";
constexpr const char* kGetSql = "SELECT value FROM preferences WHERE key = ?1";
constexpr const char* kSetSql =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kDeleteAllSql = "DELETE FROM preferences";
constexpr const char* kDumpSql = "SELECT key, value FROM preferences ORDER BY key";

// Binds text without copying: the view outlives the step, and the binding is
// cleared by Reset() before the view goes away.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), nullptr, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  // The text is fetched before its size: the call may convert the value, and the byte count is
  // then that of the UTF-8 text. Building from the size keeps embedded NUL characters.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  const int size = sqlite3_column_bytes(stmt, column);
  return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// Resets a cached statement and drops its bindings when the scope ends.
class StatementScope {
public:
  explicit StatementScope(sqlite3_stmt* stmt) : stmt_(stmt) {}
  // The reset also ends the read transaction of a SELECT that stopped at its first row. Left open,
  // it would hold an old snapshot and keep the WAL from being fully checkpointed.
  ~StatementScope() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

private:
  sqlite3_stmt* stmt_;
};

}  // namespace

std::string QuotePrefString(std::string_view value) { return QuoteForTrace(value); }

std::string EscapePrefKey(std::string_view key) { return EscapeForTrace(key); }

struct PreferenceStore::Impl {
  std::string path;
  int busy_timeout_ms = 0;
  sqlite3* db = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* del_all = nullptr;
  sqlite3_stmt* dump = nullptr;
  int failed_writes = 0;
  std::function<void()> on_write_failed;

  ~Impl() { Close(); }

  // Statements go first, since they belong to the connection. Finalizing or closing null does
  // nothing, so this can run on a half-opened store and can run twice; the nulls left behind tell
  // the getters that the store is closed.
  void Close() {
    for (sqlite3_stmt** stmt : {&has, &get, &set, &del, &del_all, &dump}) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
  }

  // The message is taken from db before the throw, because a failed open ends with db closed, both
  // in the constructor and in Reopen().
  [[noreturn]] void Fail(std::string_view what) const {
    std::string message = "cannot open preference store " + path + ": ";
    message += what;
    bool corrupt = false;
    if (db) {
      message += ": ";
      message += sqlite3_errmsg(db);
      // Extended codes carry the primary code in their low byte: 779 & 0xff is 11, SQLITE_CORRUPT,
      // so the finer kinds of corruption set the flag too.
      const int code = sqlite3_errcode(db) & 0xff;
      corrupt = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    }
    throw StorageError(message, corrupt);
  }

  void Exec(const char* sql) {
    char* errmsg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &errmsg) != SQLITE_OK) {
      const std::string reason = errmsg ? errmsg : "unknown error";
      sqlite3_free(errmsg);
      const int code = sqlite3_errcode(db) & 0xff;
      throw StorageError("cannot open preference store " + path + ": " + reason,
                         code == SQLITE_NOTADB || code == SQLITE_CORRUPT);
    }
  }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      Fail("cannot prepare statement");
    return stmt;
  }

  // A run on a read-only database leaves its -wal and -shm files with the
  // database's read-only mode, and SQLite opens a database whose -shm it
  // cannot write read-only. Once the database itself is writable again,
  // its companions follow its mode.
  void RepairCompanionModes() const {
    // This has to run before SQLite opens the files, as the mode it finds then decides how it
    // opens them. Masking with 0666 below drops the file type and execute bits: a database of mode
    // 0100644 gives its companions 0644. A failed chmod is passed over and opening goes on.
    struct stat db_stat {};
    if (::stat(path.c_str(), &db_stat) != 0 || ::access(path.c_str(), W_OK) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
      const std::string companion = path + suffix;
      struct stat st {};
      if (::stat(companion.c_str(), &st) != 0 || ::access(companion.c_str(), W_OK) == 0) continue;
      if (::chmod(companion.c_str(), db_stat.st_mode & 0666) == 0)
        Log::Info("preference store " + path + ": " + companion + " was read-only; made writable again");
    }
  }

  // The tables the file holds. This is the first read of the file, so a
  // file that is not a database fails here, before anything is written.
  std::vector<std::string> Tables() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &stmt,
                           nullptr) != SQLITE_OK)
      Fail("cannot read it");
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) names.push_back(ColumnText(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Fail("cannot read it");
    return names;
  }

  void PrepareAll() {
    has = Prepare(kHasSql);
    get = Prepare(kGetSql);
    set = Prepare(kSetSql);
    del = Prepare(kDeleteSql);
    del_all = Prepare(kDeleteAllSql);
    dump = Prepare(kDumpSql);
  }

  void Open() {
    RepairCompanionModes();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) Fail("open failed");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);

    // Whether the file is ours is settled before anything changes it: a
    // database of another program (no preferences table, or one our
    // statements do not fit) is refused as it was, byte for byte.
    const std::vector<std::string> tables = Tables();
    const bool ours = std::find(tables.begin(), tables.end(), "preferences") != tables.end();
    if (!ours && !tables.empty()) {
      std::string names;
      for (const std::string& name : tables) names += (names.empty() ? "" : ", ") + EscapeForLog(name);
      throw StorageError("cannot open preference store " + path +
                             ": it is another program's database (its tables: " + names + "), not a preference store",
                         true);
    }
    if (ours) {
      try {
        PrepareAll();
      } catch (const StorageError& e) {
        throw StorageError(e.what(), true);  // a table of that name, not of our shape
      }
    }

    // The journal mode persists in the file, synchronous does not: both are
    // set on every open.
    {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &stmt, nullptr) != SQLITE_OK)
        Fail("cannot set the journal mode");
      const int rc = sqlite3_step(stmt);
      const std::string mode = rc == SQLITE_ROW ? ColumnText(stmt, 0) : std::string();
      sqlite3_finalize(stmt);
      if (rc != SQLITE_ROW) Fail("cannot set the journal mode");
      if (mode != "wal") Log::Warning("preference store " + path + ": journal mode is " + mode + ", not wal");
    }
    Exec("PRAGMA synchronous = FULL");
    if (sqlite3_db_readonly(db, "main") == 1) {
      Log::Warning("preference store " + path + " is read-only: changes cannot be saved");
    } else {
      Exec(kSchema);
    }
    if (!ours) PrepareAll();
  }

  void LogFailure(std::string_view operation, std::string_view key) const {
    std::string message = "preference store ";
    message += path;
    message += ": ";
    message += operation;
    if (!key.empty()) {
      message += ' ';
      message += EscapePrefKey(key);
    }
    message += " failed: ";
    // SQLite holds only the message of the latest failed call, so this must run before db is used
    // for anything else.
    message += db ? sqlite3_errmsg(db) : "the store is closed";
    Log::Error(message);
  }

  // Runs one write statement (bound by `bind`); traces `trace` only once the
  // write is committed. A write refused because the connection is read-only
  // is tried once more on a fresh connection, which sees a database that
  // has become writable meanwhile.
  bool Write(sqlite3_stmt* Impl::*which, const std::function<void(sqlite3_stmt*)>& bind,
             std::string_view operation, std::string_view key, std::string_view trace) {
    for (int attempt = 0;; ++attempt) {
      int rc = SQLITE_MISUSE;
      // The statement is read through the member pointer on each attempt, because Reopen()
      // replaces it. The scope must end before the reopen: its destructor would otherwise reset a
      // statement that is already finalized.
      if (sqlite3_stmt* stmt = this->*which) {
        StatementScope scope(stmt);
        bind(stmt);
        rc = sqlite3_step(stmt);
      }
      // No transaction is opened around the statement, so SQLITE_DONE means that it has committed
      // by itself.
      if (rc == SQLITE_DONE) {
        Log::Trace(trace);
        return true;
      }
      // A connection that a failed reopen left closed is tried again too.
      if (attempt == 0 && ((rc & 0xff) == SQLITE_READONLY || !db) && Reopen()) continue;
      // Other errors, such as a full disk or a lock held beyond the timeout, come here without a
      // retry; a refused write comes here when the reopen or the second attempt fails. The count
      // goes up before the listener runs, so the listener can read the new value.
      LogFailure(operation, key);
      ++failed_writes;
      if (on_write_failed) on_write_failed();
      return false;
    }
  }

  // Turns a StorageError from Open() into false, so it does not leave a setter. The Close() in the
  // handler removes what a half-done Open() left; until a later write reopens the store, getters
  // give their defaults.
  bool Reopen() {
    Close();
    try {
      Open();
      return true;
    } catch (const StorageError& e) {
      Log::Error(e.what());
      Close();
      return false;
    }
  }
};

PreferenceStore::PreferenceStore(const std::string& path, int busy_timeout_ms)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->busy_timeout_ms = busy_timeout_ms;
  impl_->Open();
}

PreferenceStore::~PreferenceStore() = default;

const std::string& PreferenceStore::path() const { return impl_->path; }

int PreferenceStore::failed_writes() const { return impl_->failed_writes; }

void PreferenceStore::SetWriteFailureListener(std::function<void()> listener) {
  impl_->on_write_failed = std::move(listener);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  sqlite3_stmt* stmt = impl_->has;
  if (!stmt) return false;
  StatementScope scope(stmt);
  BindText(stmt, 1, key);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) impl_->LogFailure("read", key);
  return false;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  sqlite3_stmt* stmt = impl_->get;
  if (!stmt) return std::string(def);
  StatementScope scope(stmt);
  BindText(stmt, 1, key);
  const int rc = sqlite3_step(stmt);
  // The type is asked before the text is read, since reading may convert the value. A stored
  // integer 5 gives def, not "5".
  if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_TEXT) return ColumnText(stmt, 0);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) impl_->LogFailure("read", key);
  return std::string(def);
}

int PreferenceStore::GetInt(std::string_view key, int def) const {
  sqlite3_stmt* stmt = impl_->get;
  if (!stmt) return def;
  StatementScope scope(stmt);
  BindText(stmt, 1, key);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_INTEGER) {
    // Read at 64 bits so that the range can be checked: 3000000000 gives def, where a cast to a
    // 32-bit int would give -1294967296.
    const sqlite3_int64 value = sqlite3_column_int64(stmt, 0);
    // Only SetInt writes integers; a wider one came from elsewhere.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
      return static_cast<int>(value);
    return def;
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) impl_->LogFailure("read", key);
  return def;
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  return impl_->Write(
      &Impl::set,
      [&](sqlite3_stmt* stmt) {
        BindText(stmt, 1, key);
        BindText(stmt, 2, value);
      },
      "set", key, "pref set " + EscapePrefKey(key) + " " + QuotePrefString(value));
}

bool PreferenceStore::SetInt(std::string_view key, int value) {
  return impl_->Write(
      &Impl::set,
      [&](sqlite3_stmt* stmt) {
        BindText(stmt, 1, key);
        sqlite3_bind_int64(stmt, 2, value);
      },
      "set", key, "pref set " + EscapePrefKey(key) + " " + std::to_string(value));
}

// Deleting a missing key succeeds too: the statement finishes with no row changed, and the trace
// line is still written.
bool PreferenceStore::DeleteKey(std::string_view key) {
  return impl_->Write(
      &Impl::del, [&](sqlite3_stmt* stmt) { BindText(stmt, 1, key); }, "delete", key,
      "pref delete " + EscapePrefKey(key));
}

bool PreferenceStore::DeleteAll() {
  return impl_->Write(&Impl::del_all, [](sqlite3_stmt*) {}, "delete all", {}, "pref delete all");
}

std::vector<std::pair<std::string, std::string>> PreferenceStore::Dump() const {
  std::vector<std::pair<std::string, std::string>> out;
  sqlite3_stmt* stmt = impl_->dump;
  if (!stmt) return out;
  StatementScope scope(stmt);
  int rc;
  // An error in the middle ends the loop; the rows read so far are still returned after the error
  // is logged, so the result can be partial.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string key = ColumnText(stmt, 0);
    // Quoting keeps the two types apart: the integer 7 shows as 7 and the string as "7". The key
    // is returned unescaped.
    std::string display = sqlite3_column_type(stmt, 1) == SQLITE_INTEGER
                              ? std::to_string(sqlite3_column_int64(stmt, 1))
                              : QuotePrefString(ColumnText(stmt, 1));
    out.emplace_back(std::move(key), std::move(display));
  }
  if (rc != SQLITE_DONE) impl_->LogFailure("dump", {});
  return out;
}

}  // namespace engine
