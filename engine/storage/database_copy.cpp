#include "engine/storage/database_copy.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {
namespace {

constexpr char kDatabaseHeader[] = "SQLite format 3";  // and its NUL: 16 bytes

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() {
    if (db) sqlite3_close(db);
  }
};

}  // namespace

bool IsDatabaseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[sizeof kDatabaseHeader] = {};
  return in.read(head, sizeof head) && std::memcmp(head, kDatabaseHeader, sizeof head) == 0;
}

bool CopyDatabase(const std::string& from, const std::string& to, std::string* error) {
  auto fail = [&](const char* what, sqlite3* db) {
    if (error) *error = "cannot copy the database " + from + " (" + what + "): " + (db ? sqlite3_errmsg(db) : "out of memory");
    return false;
  };
  Connection source, copy;
  if (sqlite3_open_v2(from.c_str(), &source.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return fail("open", source.db);
  // Another connection writing right now holds its lock a moment only.
  sqlite3_busy_timeout(source.db, 5000);
  std::remove(to.c_str());
  if (sqlite3_open_v2(to.c_str(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return fail("create the copy", copy.db);
  sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
  if (!backup) return fail("start", copy.db);
  // All pages in one step: a read transaction of its own, so no writer's
  // change lands half in the copy.
  int rc = SQLITE_OK;
  for (int tries = 0; tries < 50; ++tries) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(100);
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return fail("copy", copy.db);
  return true;
}

}  // namespace engine
