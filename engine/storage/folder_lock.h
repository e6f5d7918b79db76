#pragma once
// One holder at a time for a folder, across processes: an exclusive lock on
// a lock file inside it, held while the FolderLock lives and dropped by the
// system when the holder ends in any way (also when it is killed), so a
// stale lock file never keeps the next start out.
#include <memory>
#include <string>

namespace engine {

// The lock file's name in the data folder an app instance holds: a file of
// the instance, not of the data (a copy of the folder leaves it out).
inline constexpr char kInstanceLockName[] = "instance.lock";

class FolderLock {
public:
  enum class Outcome { Held, HeldByAnother, Failed };

  // Takes the lock on lock_file (created when missing) without waiting.
  // Held: *lock is set. HeldByAnother: another holder has it. Failed: the
  // file cannot be made or locked; *error says why.
  static Outcome Acquire(const std::string& lock_file, std::unique_ptr<FolderLock>* lock, std::string* error);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace engine
