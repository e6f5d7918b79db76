#pragma once
// A consistent copy of an SQLite database that may be open and written
// (by this process or another): SQLite's own backup, which takes what the
// write-ahead log holds and no half-done transaction, into one file that
// needs no -wal or -shm beside it. A file copy of a live database would
// take the log's pages or not, as it happens.
#include <string>

namespace engine {

// Whether path starts as an SQLite database file does.
bool IsDatabaseFile(const std::string& path);

// Copies the database at from to to (replaced); false with a message.
bool CopyDatabase(const std::string& from, const std::string& to, std::string* error);

}  // namespace engine
