#pragma once
// The persistent key-value preference store: string and integer values under
// string keys, kept in one SQLite database file.
//
// Every write is durable when the setter returns (WAL journal, full sync on
// each commit), so a crash or a kill right after a setter keeps the value.
// Setters never throw: a failed write (disk full, database busy, read-only
// file) is logged at error level, reported to the write-failure listener and
// leaves every value already stored untouched. A store opened while its file
// was read-only says so once (a warning) and recovers by itself: each write
// it refuses is tried again on a fresh connection, and opening makes the
// -wal and -shm files that a read-only run left behind writable again once
// the database file is.
//
// Each write and delete that is committed emits one trace line, after the
// commit (a failed write emits none):
//   pref set KEY "VALUE"   (string)
//   pref set KEY N         (integer)
//   pref delete KEY
//   pref delete all
// Values and keys are shown as written; a backslash, a double quote (in
// values) and control characters are escaped (\\, \", \n, \t, \xNN) so a
// line always stays one line.
//
// One store is used from one thread (the main thread).
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A storage failure that leaves an object unusable (a store that cannot be
// opened). The message names the file and the reason.
class StorageError : public std::runtime_error {
public:
  explicit StorageError(const std::string& message, bool corrupt = false)
      : std::runtime_error(message), corrupt_(corrupt) {}
  // The file is there but is not a sound preference store database.
  bool corrupt() const { return corrupt_; }

private:
  bool corrupt_;
};

class PreferenceStore {
public:
  // Opens or creates the database at path; the folder must exist.
  // busy_timeout_ms: how long a write waits for another connection's lock
  // before it fails (and is logged).
  // Throws StorageError when the file cannot be opened or is not a
  // preference store database.
  explicit PreferenceStore(const std::string& path, int busy_timeout_ms = 1000);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  const std::string& path() const;

  bool HasKey(std::string_view key) const;
  // The stored string; def when the key is missing or holds an integer.
  std::string GetString(std::string_view key, std::string_view def = "") const;
  // The stored integer; def when the key is missing or holds a string.
  int GetInt(std::string_view key, int def = 0) const;

  // True when the write is committed.
  bool SetString(std::string_view key, std::string_view value);
  bool SetInt(std::string_view key, int value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Writes that failed since the store was opened.
  int failed_writes() const;
  // Called after each failed write (after its error line), on the writing
  // thread.
  void SetWriteFailureListener(std::function<void()> listener);

  // Every key with its display form (strings quoted and escaped as in the
  // trace, integers bare), sorted by key (byte order).
  std::vector<std::pair<std::string, std::string>> Dump() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Display forms used by the trace and Dump().
std::string QuotePrefString(std::string_view value);
std::string EscapePrefKey(std::string_view key);

}  // namespace engine
